// Stand-in for the SDK's cguid.h: the null identifier.
#ifndef DORVNET_STANDIN_CGUID_H
#define DORVNET_STANDIN_CGUID_H

#include <guiddef.h>

EXTERN_C const GUID GUID_NULL;
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

#endif
