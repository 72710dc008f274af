// Stand-in for the SDK's ole2.h.
#ifndef DORVNET_STANDIN_OLE2_H
#define DORVNET_STANDIN_OLE2_H

#include <winerror.h>
#include <objbase.h>
#include <oleauto.h>

// Puts an object into its running state through IRunnableObject; an object without that
// interface is running already and gives S_OK. Like the platform, it needs an object: a null
// pointer ends the process (with a message on the standard error stream).
WINOLEAPI OleRun(LPUNKNOWN pUnknown);

#endif
