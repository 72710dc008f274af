// Stand-in for the SDK's commdlg.h (and the error codes of cderr.h): the common save-file dialog.
//
// Without the stand-in's desktop (winuser_dialogs.h) the dialog cannot be shown: GetSaveFileNameA
// gives FALSE, and CommDlgExtendedError CDERR_DIALOGFAILURE (CDERR_STRUCTSIZE for a structure of
// another size). With it, GetSaveFileNameA records what it was given and is answered by the scripted
// user (testcontrols/scripted_user.h): a chosen path or a cancellation. As the real dialog does, it resolves
// a name typed without a folder against the folder of the initial file name, adds the default
// extension (its first three characters) to a name typed without an extension, and, with
// OFN_OVERWRITEPROMPT, asks before replacing an existing file (a message box the scripted user
// answers; No returns to the dialog for the next answer). With OFN_ENABLEHOOK the hook procedure is
// called with WM_INITDIALOG and the OPENFILENAMEA as its lParam.
#ifndef DORVNET_STANDIN_COMMDLG_H
#define DORVNET_STANDIN_COMMDLG_H

#include <windef.h>

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

// Failures CommDlgExtendedError gives.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_DIALOGFAILURE 0xFFFF

EXTERN_C_START

// TRUE when the user chose a file: its full path is then in lpstrFile, its name in lpstrFileTitle
// (when given), with nFileOffset and nFileExtension set. FALSE when the user cancelled
// (CommDlgExtendedError gives 0) or the dialog failed: a structure size other than
// sizeof(OPENFILENAMEA) (CDERR_STRUCTSIZE), or a chosen path that does not fit nMaxFile
// (FNERR_BUFFERTOOSMALL).
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn);
DWORD WINAPI CommDlgExtendedError(void);

EXTERN_C_END

#define OPENFILENAME OPENFILENAMEA
#define GetSaveFileName GetSaveFileNameA

#endif
