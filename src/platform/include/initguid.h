// Stand-in for the SDK's initguid.h: makes the DEFINE_GUID lines that follow define their
// identifiers instead of only declaring them.
#ifndef INITGUID
#define INITGUID
#endif
#include <guiddef.h>
