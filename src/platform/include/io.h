// Stand-in for the C run-time's io.h, as far as the payment export uses it: a run-time descriptor
// over a file handle of CreateFileA's, and a stream over the descriptor (which the platform's
// run-time declares in stdio.h). The stream writes through WriteFile and closes through
// CloseHandle, so that what the handle's file meets (a full disk, a failed close) the stream meets.
#ifndef DORVNET_STANDIN_IO_H
#define DORVNET_STANDIN_IO_H

#include <windef.h>

#include <cstdint>
#include <cstdio>

#ifndef _O_WRONLY
#define _O_WRONLY 0x0001
#endif
#ifndef _O_BINARY
#define _O_BINARY 0x8000
#endif

// A descriptor that owns the handle from now on: closing the descriptor, or a stream made from it,
// closes the handle. Only _O_WRONLY and _O_BINARY are served; -1 with errno EBADF for a handle
// CreateFileA did not give, or other flags.
int _open_osfhandle(intptr_t osfhandle, int flags);
// A stream over the descriptor, which it owns from now on. Only mode "wb" is served (else null,
// errno EINVAL).
FILE* _fdopen(int fd, const char* mode);
// Closes the descriptor and its handle: 0, or -1.
int _close(int fd);

#endif
