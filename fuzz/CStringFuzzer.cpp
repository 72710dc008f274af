// CString under a sequence of operations read from the input, each applied to a small set of
// strings and to a model of their texts (std::string), so that every result is checked as well as
// every memory access. Operations take their operands from the set itself too (s += s, s = s.Mid(),
// appending a string's own text), where a string reads from the buffer it is changing.
#include <windows.h>
#include <oleauto.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "FuzzSupport.h"
#include "support/CString.h"

namespace {

constexpr size_t kStrings = 4;
// Texts longer than this are left alone by the growing operations, so that doubling stays cheap.
constexpr size_t kLongest = 1 << 16;

// Text as CString holds it: up to the first zero byte.
std::string Held(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

// Runs `operation` and tells whether it raised `status`; any other failure is a finding.
bool Raises(HRESULT status, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const StatusFailure& failure) {
        fuzz::Check(failure.status == status, "the status the operation promises");
        return true;
    }
    return false;
}

struct Strings {
    std::array<CString, kStrings> actual;
    std::array<std::string, kStrings> model;

    void CheckAll() const {
        for (size_t i = 0; i < kStrings; ++i) {
            const char* text = actual[i];
            fuzz::Check(text != nullptr, "the text is never null");
            fuzz::Check(model[i] == text, "the text the model holds");
            fuzz::Check(actual[i].GetLength() == static_cast<LONG>(model[i].size()),
                        "the length of the text");
            fuzz::Check(actual[i].GetAllocLength() >= actual[i].GetLength(),
                        "a capacity that holds the text");
        }
    }
};

LONG ModelFind(const std::string& text, char ch) {
    if (ch == '\0') {
        return -1;
    }
    size_t at = text.find(ch);
    return at == std::string::npos ? -1 : static_cast<LONG>(at);
}

LONG ModelReverseFind(const std::string& text, char ch) {
    if (ch == '\0') {
        return -1;
    }
    size_t at = text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<LONG>(at);
}

LONG ModelFindText(const std::string& text, const std::string& wanted) {
    if (text.empty()) {
        return -1;
    }
    size_t at = text.find(wanted);
    return at == std::string::npos ? -1 : static_cast<LONG>(at);
}

std::string ModelMid(const std::string& text, LONG start, LONG count) {
    if (static_cast<size_t>(start) >= text.size()) {
        return {};
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void Step(fuzz::Input& input, Strings& s) {
    uint8_t op = input.Byte();
    size_t a = input.Byte() % kStrings;
    size_t b = input.Byte() % kStrings;
    CString& target = s.actual[a];
    std::string& model = s.model[a];
    const CString& source = s.actual[b];

    switch (op % 20) {
    case 0: { // assign 8-bit text
        std::string text = Held(input.Text());
        target = text.c_str();
        model = text;
        break;
    }
    case 1: // assign another string (or itself)
        target = source;
        model = s.model[b];
        break;
    case 2: // assign a string's own text pointer, which may be the target's buffer
        target = static_cast<const char*>(source);
        model = s.model[b];
        break;
    case 3: { // append 8-bit text
        std::string text = Held(input.Text());
        target += text.c_str();
        model += text;
        break;
    }
    case 4: // append a string, itself included
        if (model.size() + s.model[b].size() <= kLongest) {
            std::string appended = s.model[b];
            target += source;
            model += appended;
        }
        break;
    case 5: // append a string's text pointer, the target's own buffer included
        if (model.size() + s.model[b].size() <= kLongest) {
            std::string appended = s.model[b];
            target += static_cast<const char*>(source);
            model += appended;
        }
        break;
    case 6: { // the three concatenations
        if (model.size() + s.model[b].size() + 64 <= kLongest) {
            std::string text = Held(input.Text());
            std::string expected = s.model[b] + model;
            CString joined = source + target;
            fuzz::Check(expected == static_cast<const char*>(joined), "string + string");
            fuzz::Check(s.model[b] + text == static_cast<const char*>(source + text.c_str()),
                        "string + text");
            fuzz::Check(text + s.model[b] == static_cast<const char*>(text.c_str() + source),
                        "text + string");
            target = joined;
            model = expected;
        }
        break;
    }
    case 7: { // Left
        LONG count = input.Count();
        if (count < 0) {
            fuzz::Check(Raises(E_INVALIDARG, [&] { target = source.Left(count); }),
                        "Left refuses a negative count");
        } else {
            std::string expected = s.model[b].substr(0, static_cast<size_t>(count));
            target = source.Left(count);
            model = expected;
        }
        break;
    }
    case 8: { // Mid
        LONG start = input.Count();
        LONG count = input.Count();
        if (start < 0 || count < 0) {
            fuzz::Check(Raises(E_INVALIDARG, [&] { target = source.Mid(start, count); }),
                        "Mid refuses a negative start or count");
        } else {
            std::string expected = ModelMid(s.model[b], start, count);
            target = source.Mid(start, count);
            model = expected;
        }
        break;
    }
    case 9: { // Right
        LONG count = input.Count();
        if (count < 0) {
            fuzz::Check(Raises(E_INVALIDARG, [&] { target = source.Right(count); }),
                        "Right refuses a negative count");
        } else {
            const std::string& text = s.model[b];
            size_t taken = std::min(text.size(), static_cast<size_t>(count));
            std::string expected = text.substr(text.size() - taken);
            target = source.Right(count);
            model = expected;
        }
        break;
    }
    case 10: { // Find and ReverseFind of a character
        char ch = static_cast<char>(input.Byte());
        fuzz::Check(target.Find(ch) == ModelFind(model, ch), "Find of a character");
        fuzz::Check(target.ReverseFind(ch) == ModelReverseFind(model, ch), "ReverseFind of a character");
        break;
    }
    case 11: { // Find of a text, another string's included
        std::string wanted = input.Byte() % 2 ? Held(input.Text(8)) : s.model[b];
        fuzz::Check(target.Find(wanted.c_str()) == ModelFindText(model, wanted), "Find of a text");
        fuzz::Check(target.Find(static_cast<const char*>(source)) == ModelFindText(model, s.model[b]),
                    "Find of a string's own text");
        break;
    }
    case 12: // TrimLeft
        target.TrimLeft();
        model.erase(0, std::min(model.find_first_not_of(' '), model.size()));
        break;
    case 13: { // GetAt and the subscript, inside and outside the text
        LONG index = input.Count();
        if (index >= 0 && static_cast<size_t>(index) < model.size()) {
            fuzz::Check(target.GetAt(index) == model[static_cast<size_t>(index)], "GetAt");
            fuzz::Check(target[static_cast<long long>(index)] == model[static_cast<size_t>(index)],
                        "subscript");
        } else {
            fuzz::Check(Raises(E_INVALIDARG, [&] { target.GetAt(index); }), "GetAt refuses an index outside");
        }
        fuzz::Check(Raises(E_INVALIDARG, [&] { (void)target[static_cast<long long>(index) + (1LL << 33)]; }),
                    "the subscript refuses an index beyond 32 bits");
        break;
    }
    case 14: { // Format, cut to 255 characters, with a string as its argument (itself included)
        std::string expected = std::string(s.model[b].substr(0, 250)) + "#" + std::to_string(a);
        expected.resize(std::min<size_t>(expected.size(), 255));
        target.Format("%.250s#%d", static_cast<const char*>(source), static_cast<int>(a));
        model = expected;
        break;
    }
    case 15: { // long Format results are cut
        target.Format("%300s", "x");
        model = std::string(255, ' ');
        break;
    }
    case 16: { // through the platform's wide text and back: every byte of Windows-1252 has its own
               // wide character, so the text comes back unchanged.
        BSTR wide = target.AllocSysString();
        fuzz::Check(wide != nullptr, "AllocSysString gives a text");
        fuzz::Check(SysStringLen(wide) == model.size(), "one wide character per byte");
        CString back(static_cast<const OLECHAR*>(wide));
        CString appended("<");
        appended += static_cast<const OLECHAR*>(wide);
        SysFreeString(wide);
        fuzz::Check(back == target, "8-bit text comes back from wide text unchanged");
        fuzz::Check(CString("<") + back == appended, "appending wide text converts as construction does");
        break;
    }
    case 17: { // wide text from the input
        std::u16string wide;
        std::string_view bytes = input.Text(32);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                  static_cast<uint8_t>(bytes[i + 1]) << 8);
            if (unit == 0) {
                break;
            }
            wide += unit;
        }
        try {
            CString converted(reinterpret_cast<const OLECHAR*>(wide.c_str()));
            target = converted;
            model = static_cast<const char*>(converted);
        } catch (const StatusFailure& failure) {
            fuzz::Check(failure.status == E_INVALIDARG, "a refused conversion gives E_INVALIDARG");
        }
        break;
    }
    case 18: { // comparisons
        fuzz::Check((target == source) == (model == s.model[b]), "equality");
        std::string text = Held(input.Text(8));
        fuzz::Check((target != text.c_str()) == (model != text), "inequality with text");
        break;
    }
    case 19: { // copies and null arguments
        CString copy(target);
        fuzz::Check(copy == target && copy.GetAllocLength() == copy.GetLength(),
                    "a copy holds exactly the text");
        const char* none = nullptr;
        fuzz::Check(Raises(E_INVALIDARG, [&] { target += none; }), "appending null is refused");
        fuzz::Check(Raises(E_INVALIDARG, [&] { target = none; }), "assigning null is refused");
        fuzz::Check(Raises(E_INVALIDARG, [&] { (void)target.Find(none); }), "finding null is refused");
        fuzz::Check(copy == target, "a refused operation leaves the string unchanged");
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    Strings strings;
    while (!input.Empty()) {
        Step(input, strings);
        strings.CheckAll();
    }
    return 0;
}
