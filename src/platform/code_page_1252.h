// The Windows-1252 tables of the code-page conversions.
#ifndef DORVNET_STANDIN_CODEPAGE1252_H
#define DORVNET_STANDIN_CODEPAGE1252_H

#include <windows.h>

namespace standin::cp1252 {

// The wide character a byte stands for; every byte has one.
WCHAR ToWide(unsigned char byte);

// The byte that stands for a wide character exactly, or -1.
int FromWide(WCHAR wide);

// The byte that the platform's best-fit conversion gives for a wide character that has no exact
// byte, or -1.
int BestFit(WCHAR wide);

} // namespace standin::cp1252

#endif
