// Stand-in for the SDK's commctrl.h: registering the common controls' window classes, and the date
// and time picker ("SysDateTimePick32") that the batch identification dialog uses.
//
// The picker holds a SYSTEMTIME and a display format. When the scripted user picks a day, it takes
// the new year, month and day, keeps the time of day it holds, and tells its parent with WM_NOTIFY
// DTN_DATETIMECHANGE. Its window class is registered by InitCommonControlsEx with
// ICC_DATE_CLASSES; a dialog whose template has a picker cannot be created before that. Without the
// stand-in's desktop no picker is ever made, and InitCommonControlsEx only checks its structure.
#ifndef DORVNET_STANDIN_COMMCTRL_H
#define DORVNET_STANDIN_COMMCTRL_H

#include <windef.h>
#include <winbase.h>
#include <winuser.h>

typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);

#define ICC_DATE_CLASSES 0x00000100

#define DATETIMEPICK_CLASSA "SysDateTimePick32"

// Picker styles.
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_LONGDATEFORMAT 0x0004
#define DTS_RIGHTALIGN 0x0020

// Picker messages.
#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_SETFORMATA (DTM_FIRST + 5)

// What a picker's SYSTEMTIME holds.
#define GDT_ERROR -1
#define GDT_VALID 0
#define GDT_NONE 1

// Picker notifications.
#define DTN_FIRST2 (0U - 753U)
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6)

typedef struct tagNMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags;
    SYSTEMTIME st;
} NMDATETIMECHANGE, *LPNMDATETIMECHANGE;

EXTERN_C_START

// Registers the classes of the set dwICC; FALSE for a structure whose dwSize is not 8. On the
// stand-in's desktop every call is recorded (testcontrols/scripted_user.h).
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

EXTERN_C_END

#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSA
#define DTM_SETFORMAT DTM_SETFORMATA

#endif
