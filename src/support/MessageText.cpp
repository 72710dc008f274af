#include "support/MessageText.h"

CString Loaded(HINSTANCE module, UINT id) {
    CString text;
    text.LoadString(module, id);
    return text;
}

CString NumberText(long number) {
    CString text;
    text.Format("%ld", number);
    return text;
}

CString FillIn(const CString& frame, std::initializer_list<CString> inserts) {
    CString filled;
    const CString* next = inserts.begin();
    const char* text = frame;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && next != inserts.end()) {
            filled += *next++;
            ++p;
        } else {
            const char one[2] = {*p, '\0'};
            filled += one;
        }
    }
    return filled;
}

CString SystemReason(DWORD error) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  text, sizeof text, nullptr);
    // The system's messages end with a line break, which the sentences they go into do not.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    text[length] = '\0';
    return CString(text);
}
