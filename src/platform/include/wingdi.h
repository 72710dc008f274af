// Stand-in for the SDK's wingdi.h: the two drawing calls a dialog's colour handler makes. There is
// no drawing off Windows; on the stand-in's desktop each device context of a painting dialog
// remembers its background mode, so that what a window would have painted can be read back
// (testcontrols/scripted_user.h). Without the desktop no device context exists.
#ifndef DORVNET_STANDIN_WINGDI_H
#define DORVNET_STANDIN_WINGDI_H

#include <windef.h>

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Stock objects.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH

EXTERN_C_START

// Sets the background mode of text drawn into hdc; gives the previous mode (OPAQUE to begin with),
// or 0 for a mode other than TRANSPARENT and OPAQUE.
int WINAPI SetBkMode(HDC hdc, int mode);
// The stock brushes above; null for any other object.
HGDIOBJ WINAPI GetStockObject(int i);

EXTERN_C_END

#endif
