// The stand-in's table of raw-data resources, which every module has off Windows (winbase_resources.h).
// The build generates its entries from the module's resource script, src/resources/TarqDORVNet.rc,
// and the files it names.
#pragma once

#include <windef.h>

namespace standin {

struct RawResource {
    const char* type; // a resource type text, such as "REGISTRY"
    WORD id;
    const unsigned char* data;
    DWORD size;
};

extern const RawResource kRawResources[];
extern const size_t kRawResourceCount;

} // namespace standin
