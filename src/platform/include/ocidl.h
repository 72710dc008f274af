// Stand-in for the SDK's ocidl.h. The component uses none of the control interfaces declared
// there; the header exists so that the include lists are the same on both targets.
#ifndef DORVNET_STANDIN_OCIDL_H
#define DORVNET_STANDIN_OCIDL_H

#include <oaidl.h>

#endif
