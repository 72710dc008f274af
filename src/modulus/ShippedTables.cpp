/*
 * Finds table files by name in arrays embedded at build time, and passes that lookup to
 * Tables::Load as its reader.
 */
#include "modulus/ShippedTables.h"

#include <cstddef>

// Made by dorvnet_embed_files (cmake/Embed.cmake) from the folder's manifest and the files it names.
extern const std::size_t kShippedModulusTableCount;
extern const char* const kShippedModulusTableNames[];
extern const unsigned char* const kShippedModulusTableBytes[];
extern const std::size_t kShippedModulusTableSizes[];

namespace modulus {

std::string ShippedTableFile(const std::string& name) {
    for (std::size_t i = 0; i < kShippedModulusTableCount; ++i) {
        // Compares the text exactly, case included; the explicit size means the bytes need no
        // terminator and may hold zeros.
        if (name == kShippedModulusTableNames[i])
            return std::string(reinterpret_cast<const char*>(kShippedModulusTableBytes[i]),
                               kShippedModulusTableSizes[i]);
    }
    throw TableError(name, 0, "is not among the tables built in");
}

Tables LoadShippedTables() {
    return Tables::Load(ShippedTableFile);
}

} // namespace modulus
