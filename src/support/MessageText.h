// Texts of the messages the component shows: frames of the string table filled in without the
// length limit of CString::Format, and the system's text for an error code.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "support/CString.h"

// String resource `id` of `module`; empty when it has none.
CString Loaded(HINSTANCE module, UINT id);

// A whole number in decimal.
CString NumberText(long number);

// `frame` with each "%s" in it replaced by the next of `inserts`, in order; a "%s" beyond the
// inserts stays as it is. The texts are joined here rather than through Format, whose area would
// cut a long path.
CString FillIn(const CString& frame, std::initializer_list<CString> inserts);

// The system's text for the error code `error`, without its line end; empty when it has none.
CString SystemReason(DWORD error);
