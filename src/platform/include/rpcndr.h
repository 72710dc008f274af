// Stand-in for the SDK's rpcndr.h: the widl-generated identifier files include it; nothing of the
// network data representation is needed off Windows.
#ifndef DORVNET_STANDIN_RPCNDR_H
#define DORVNET_STANDIN_RPCNDR_H

#include <rpc.h>

#ifndef __RPCNDR_H_VERSION__
#define __RPCNDR_H_VERSION__ 475
#endif

#endif
