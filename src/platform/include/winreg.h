// Stand-in for the SDK's winreg.h: the system registry, as the component's registrar and its
// registration of classes, categories and type libraries use it.
//
// The stand-in's registry is one tree per process with the predefined roots HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS (independent of each other: HKEY_CLASSES_ROOT
// is not a merged view here). It starts empty and lives in memory; the stand-in host may have it
// loaded from and saved to a file (testcontrols/registry.h). Behaviour follows the documented Win32 one
// for what the component does:
//   - Key and value names are compared without regard to case and keep the case they were created
//     with. A null or empty value name is the key's default value. Enumeration gives every subkey
//     and value once, in no order the platform promises (alphabetical subkeys and values in the
//     order first set, here); no caller relies on an order.
//   - Subkey paths are separated by backslashes; an empty path names the key itself; a path that
//     starts with a backslash gives ERROR_BAD_PATHNAME.
//   - Handles carry the access asked for: setting values needs KEY_SET_VALUE, creating a
//     subkey KEY_CREATE_SUB_KEY, reading values KEY_QUERY_VALUE, enumerating subkeys
//     KEY_ENUMERATE_SUB_KEYS; otherwise ERROR_ACCESS_DENIED. The predefined roots allow everything.
//   - RegDeleteKeyA deletes only a key without subkeys (ERROR_ACCESS_DENIED otherwise). A handle to
//     a key deleted since it was opened gives ERROR_KEY_DELETED.
//   - Every function gives ERROR_SUCCESS or a Win32 error code; ERROR_FILE_NOT_FOUND for a missing
//     key or value, ERROR_INVALID_HANDLE for a handle that is not open.
//
// Needed by the module itself (DllRegisterServer and DllUnregisterServer through the registrar),
// the registration and registrar tests, and dorvnet's registration commands.
#ifndef DORVNET_STANDIN_WINREG_H
#define DORVNET_STANDIN_WINREG_H

#include <fileapi.h>
#include <windef.h>
#include <winerror.h>

#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161
#endif
#ifndef ERROR_BADKEY
#define ERROR_BADKEY 1010
#endif
#ifndef ERROR_CANTREAD
#define ERROR_CANTREAD 1012
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018
#endif

typedef LONG LSTATUS;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#ifndef DELETE
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#endif

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ                                                                                             \
    ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                                                       \
    ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS |  \
      KEY_NOTIFY | KEY_CREATE_LINK) &                                                                        \
     ~SYNCHRONIZE)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L

#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

EXTERN_C_START

// Opens the key lpSubKey under hKey, creating it and any missing keys on the way. lpClass and
// lpSecurityAttributes are not used; dwOptions must be REG_OPTION_NON_VOLATILE. lpdwDisposition
// (optional) tells whether the key was created or opened.
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition);
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Closing a predefined root succeeds and does nothing.
LSTATUS WINAPI RegCloseKey(HKEY hKey);
// Deletes the subkey lpSubKey (which must have no subkeys) with its values.
LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// cbData bytes from lpData, kept as given (for REG_SZ the count includes the terminator).
LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
// *lpcbData gives the room in lpData and receives the value's size; a buffer that is too small gives
// ERROR_MORE_DATA with the size needed. A null lpData asks for the size only.
LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);
// The name of subkey number dwIndex. *lpcchName gives the room in characters with the terminator and
// receives the length without it; too little room gives ERROR_MORE_DATA. Past the last subkey:
// ERROR_NO_MORE_ITEMS. Classes are empty and the times zero.
LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
// Value number dwIndex, with the conventions of RegEnumKeyExA for the name and of RegQueryValueExA
// for the data.
LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

EXTERN_C_END

#define RegCreateKeyEx RegCreateKeyExA
#define RegOpenKeyEx RegOpenKeyExA
#define RegDeleteKey RegDeleteKeyA
#define RegSetValueEx RegSetValueExA
#define RegQueryValueEx RegQueryValueExA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumValue RegEnumValueA

#endif
