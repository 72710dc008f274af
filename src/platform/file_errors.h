// The Win32 error code that the stand-in's file functions give for a failed linux call's errno.
#pragma once

#include <windows.h>

#include <cerrno>

namespace standin_files {

inline DWORD ErrorOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    default:
        return ERROR_WRITE_FAULT;
    }
}

} // namespace standin_files
