// Stand-in for the SDK's rpc.h: only what the widl-generated headers and identifier files need
// from it. There is no remote procedure call machinery off Windows.
#ifndef DORVNET_STANDIN_RPC_H
#define DORVNET_STANDIN_RPC_H

#include <windef.h>
#include <basetyps.h>
#include <guiddef.h>

#define __RPC_FAR
#define __RPC_API
#define __RPC_USER
#define __RPC_STUB
#define __RPC_CALLEE
#define RPC_ENTRY

typedef LONG RPC_STATUS;

#endif
