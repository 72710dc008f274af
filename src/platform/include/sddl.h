// Stand-in for the SDK's sddl.h: a security descriptor from its string form, for the security of a
// named mutex. The stand-in has one user and checks no access, so the descriptor is kept as the
// text it was given; LocalFree frees it.
#ifndef DORVNET_STANDIN_SDDL_H
#define DORVNET_STANDIN_SDDL_H

#include <windef.h>
#include <winnt.h>

#define SDDL_REVISION_1 1

typedef void* PSECURITY_DESCRIPTOR;
typedef void* HLOCAL;

EXTERN_C_START

// Gives in *SecurityDescriptor a block for LocalFree and in *SecurityDescriptorSize (when not null)
// its size. FALSE with ERROR_INVALID_PARAMETER for a null text or out-parameter, a revision other
// than SDDL_REVISION_1, or a text that does not start with a part "O:", "G:", "D:" or "S:";
// ERROR_NOT_ENOUGH_MEMORY when the block cannot be had.
BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR StringSecurityDescriptor,
                                                                 DWORD StringSDRevision,
                                                                 PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                 PULONG SecurityDescriptorSize);
// Frees a block the stand-in gave; null gives null.
HLOCAL WINAPI LocalFree(HLOCAL hMem);

EXTERN_C_END

#endif
