// Stand-in for the SDK's olectl.h: the self-registration failure codes.
#ifndef DORVNET_STANDIN_OLECTL_H
#define DORVNET_STANDIN_OLECTL_H

#include <ocidl.h>
#include <oleauto.h>

#define SELFREG_E_FIRST MAKE_SCODE(SEVERITY_ERROR, FACILITY_ITF, 0x0200)
#define SELFREG_E_TYPELIB (SELFREG_E_FIRST + 0)
#define SELFREG_E_CLASS (SELFREG_E_FIRST + 1)

#endif
