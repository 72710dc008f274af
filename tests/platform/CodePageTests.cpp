// Code-page conversions: Windows-1252 (the ANSI code page of the component's users) and UTF-8.
// The code page is named by number, so that the tests do not depend on the machine's own.
#include "PlatformTestHelpers.h"

#include <cstring>
#include <string>

namespace {

using platformtest::Units;

constexpr UINT kWindows1252 = 1252;

// With the default length of -1 the terminator is converted too and counted in the result.
// Expected strings therefore carry an explicit size, such as 7 for the six letters of "Lukasz". A
// failed conversion records a test failure and returns an empty string. Results must fit the
// 64-byte buffer.
std::string Narrow(const OLECHAR* text, int length = -1, DWORD flags = 0, const char* defaultChar = nullptr,
                   BOOL* usedDefault = nullptr, UINT codePage = kWindows1252) {
    char buffer[64] = {};
    int written =
        WideCharToMultiByte(codePage, flags, text, length, buffer, sizeof buffer, defaultChar, usedDefault);
    EXPECT_GT(written, 0) << "error " << GetLastError();
    return std::string(buffer, written > 0 ? static_cast<size_t>(written) : 0);
}

TEST(CodePage1252, TheBytesFrom80To9FAreTheWindowsCharacters) {
    // Entry i is the code unit for byte 0x80 + i. Entries 1, 13, 15, 16 and 29 equal the byte
    // itself, as with 0x81 at index 1; these are the undefined bytes that must still survive the
    // way back.
    const unsigned expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    char bytes[32];
    for (int i = 0; i < 32; ++i) {
        bytes[i] = static_cast<char>(0x80 + i);
    }
    OLECHAR wide[32];
    ASSERT_EQ(MultiByteToWideChar(kWindows1252, 0, bytes, 32, wide, 32), 32);
    EXPECT_EQ(Units(wide, 32), std::vector<unsigned>(expected, expected + 32));

    char back[32];
    // Starts as TRUE, so the FALSE expected below shows that the call wrote it.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(kWindows1252, 0, wide, 32, back, 32, nullptr, &usedDefault), 32);
    EXPECT_EQ(std::memcmp(back, bytes, 32), 0) << "the undefined bytes come back too";
    EXPECT_FALSE(usedDefault);
}

TEST(CodePage1252, EveryByteRoundTripsAndTheRestIsLatin1) {
    // Byte 0 is left out, so byte i sits at index i - 1 in all three arrays.
    char bytes[255];
    for (int i = 1; i < 256; ++i) {
        bytes[i - 1] = static_cast<char>(i);
    }
    OLECHAR wide[255];
    ASSERT_EQ(MultiByteToWideChar(kWindows1252, 0, bytes, 255, wide, 255), 255);
    for (int i = 1; i < 256; ++i) {
        // Bytes 0x80 to 0x9F do not map to their own values throughout and have their own table in
        // the test above; here they only take part in the round trip.
        if (i < 0x80 || i >= 0xA0) {
            EXPECT_EQ(static_cast<unsigned>(wide[i - 1]), static_cast<unsigned>(i)) << "byte " << i;
        }
    }
    char back[255];
    ASSERT_EQ(WideCharToMultiByte(kWindows1252, 0, wide, 255, back, 255, nullptr, nullptr), 255);
    EXPECT_EQ(std::memcmp(back, bytes, 255), 0);
}

TEST(CodePage1252, CharactersOutsideTheCodePageTakeTheirBestFitOrTheDefault) {
    struct Case {
        unsigned wide;
        char expected;
        BOOL usedDefault;
    } cases[] = {
        {0x0100, 'A', FALSE}, {0x0131, 'i', FALSE}, {0x0141, 'L', FALSE},  {0x03A9, 'O', FALSE},
        {0x2000, ' ', FALSE}, {0x2010, '-', FALSE}, {0x2032, '\'', FALSE}, {0x2212, '-', FALSE},
        {0x221E, '8', FALSE}, {0xFF21, 'A', FALSE}, {0x4E2D, '?', TRUE},   {0x0416, '?', TRUE},
        {0xFFFD, '?', TRUE},
    };
    for (const Case& c : cases) {
        const OLECHAR text[] = {static_cast<OLECHAR>(c.wide)};
        // The value 7 is neither TRUE nor FALSE, so a call that left the flag alone would fail the
        // comparison in either kind of row.
        BOOL usedDefault = 7;
        EXPECT_EQ(Narrow(text, 1, 0, nullptr, &usedDefault), std::string(1, c.expected))
            << std::hex << c.wide;
        EXPECT_EQ(usedDefault, c.usedDefault) << std::hex << c.wide;
    }
    const OLECHAR name[] = {0x0141, 'u', 'k', 'a', 's', 'z', 0};
    EXPECT_EQ(Narrow(name), std::string("Lukasz", 7));
}

TEST(CodePage1252, DefaultCharacterSurrogatesAndNoBestFit) {
    // The two halves of a surrogate pair are replaced separately, so the result is two question
    // marks and the terminator, 3 bytes.
    const OLECHAR pair[] = {0xD83D, 0xDE00, 0};
    BOOL usedDefault = FALSE;
    EXPECT_EQ(Narrow(pair, -1, 0, nullptr, &usedDefault), std::string("??", 3))
        << "one default per code unit";
    EXPECT_TRUE(usedDefault);

    const OLECHAR lone[] = {0xD83D, 'a', 0};
    EXPECT_EQ(Narrow(lone), std::string("?a", 3));

    const OLECHAR chinese[] = {0x4E2D, 'a', 0};
    // The caller's default character takes the place of '?', and the flag is still set.
    EXPECT_EQ(Narrow(chinese, -1, 0, "*", &usedDefault), std::string("*a", 3));
    EXPECT_TRUE(usedDefault);

    usedDefault = 7;
    EXPECT_EQ(Narrow(OLESTR("a"), -1, 0, nullptr, &usedDefault), std::string("a", 2));
    EXPECT_FALSE(usedDefault) << "set to FALSE when no default was needed";

    // The same 0x0100 becomes 'A' in the best-fit table above. With the flag it falls to the
    // default and is reported as such.
    const OLECHAR macron[] = {0x0100, 0};
    EXPECT_EQ(Narrow(macron, -1, WC_NO_BEST_FIT_CHARS, nullptr, &usedDefault), std::string("?", 2));
    EXPECT_TRUE(usedDefault);
    // 0x0081 maps exactly to byte 0x81, so forbidding best fits does not affect it.
    const OLECHAR control81[] = {0x0081, 0};
    EXPECT_EQ(Narrow(control81, -1, WC_NO_BEST_FIT_CHARS, nullptr, &usedDefault), std::string("\x81", 2));
    EXPECT_FALSE(usedDefault);
}

TEST(CodePage1252, LengthsSizeQueriesAndShortBuffers) {
    // A buffer size of 0 asks only for the size needed, which is why a null buffer is accepted
    // here.
    EXPECT_EQ(MultiByteToWideChar(kWindows1252, 0, "abc", -1, nullptr, 0), 4) << "-1 counts the terminator";
    EXPECT_EQ(MultiByteToWideChar(kWindows1252, 0, "abc", -5, nullptr, 0), 4) << "any negative length is -1";
    EXPECT_EQ(MultiByteToWideChar(kWindows1252, 0, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(WideCharToMultiByte(kWindows1252, 0, OLESTR("abc"), -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(kWindows1252, 0, OLESTR("abc"), 3, nullptr, 0, nullptr, nullptr), 3);

    OLECHAR wide[8];
    ASSERT_EQ(MultiByteToWideChar(kWindows1252, 0, "a\0b", 3, wide, 8), 3)
        << "an explicit length passes zeros";
    EXPECT_EQ(Units(wide, 3), (std::vector<unsigned>{'a', 0, 'b'}));

    // Clearing the last error first keeps a value from an earlier call from satisfying the check.
    // The text needs 4 units with its terminator and the buffer offers 3, so the call returns 0
    // instead of a shortened count.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(kWindows1252, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char narrow[8];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(kWindows1252, 0, OLESTR("abc"), -1, narrow, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePage1252, BadArgumentsSetTheLastError) {
    OLECHAR wide[8];
    char narrow[8];
    // Each row holds its call as a lambda without captures, since only those convert to a plain
    // function pointer. The output buffers are therefore passed in as arguments, and a row ignores
    // the one it has no use for.
    struct Case {
        const char* name;
        int (*call)(OLECHAR*, char*);
        DWORD error;
    } cases[] = {
        {"empty source",
         [](OLECHAR* w, char*) { return MultiByteToWideChar(kWindows1252, 0, "abc", 0, w, 8); },
         ERROR_INVALID_PARAMETER},
        {"null source",
         [](OLECHAR* w, char*) { return MultiByteToWideChar(kWindows1252, 0, nullptr, 3, w, 8); },
         ERROR_INVALID_PARAMETER},
        {"negative size",
         [](OLECHAR* w, char*) { return MultiByteToWideChar(kWindows1252, 0, "abc", 3, w, -1); },
         ERROR_INVALID_PARAMETER},
        {"null buffer with a size",
         [](OLECHAR*, char*) { return MultiByteToWideChar(kWindows1252, 0, "abc", 3, nullptr, 8); },
         ERROR_INVALID_PARAMETER},
        {"unknown flag",
         [](OLECHAR* w, char*) { return MultiByteToWideChar(kWindows1252, 0x100, "abc", 3, w, 8); },
         ERROR_INVALID_FLAGS},
        {"unknown code page", [](OLECHAR* w, char*) { return MultiByteToWideChar(12345, 0, "abc", 3, w, 8); },
         ERROR_INVALID_PARAMETER},
        {"wide empty source",
         [](OLECHAR*, char* n) {
             return WideCharToMultiByte(kWindows1252, 0, OLESTR("abc"), 0, n, 8, nullptr, nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"wide null source",
         [](OLECHAR*, char* n) {
             return WideCharToMultiByte(kWindows1252, 0, nullptr, 3, n, 8, nullptr, nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"wide negative size",
         [](OLECHAR*, char* n) {
             return WideCharToMultiByte(kWindows1252, 0, OLESTR("abc"), 3, n, -1, nullptr, nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"wide unknown flag",
         [](OLECHAR*, char* n) {
             return WideCharToMultiByte(kWindows1252, 0x1, OLESTR("abc"), 3, n, 8, nullptr, nullptr);
         },
         ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        // Reset for each row, so that one row's error cannot pass for the next one's.
        SetLastError(0);
        EXPECT_EQ(c.call(wide, narrow), 0) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

TEST(CodePageUtf8, ConvertsBothWaysWithReplacementCharacters) {
    OLECHAR wide[40];
    // The sequences of 1, 2, 3 and 4 bytes give 1, 1, 1 and 2 units; with the terminator that
    // makes 6.
    int n = MultiByteToWideChar(CP_UTF8, 0, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", -1, wide, 40);
    // A return of 0 becomes an empty list, so a failed call shows up as a mismatch and the unset
    // buffer is not read.
    EXPECT_EQ(Units(wide, static_cast<size_t>(n > 0 ? n : 0)),
              (std::vector<unsigned>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0}));

    // The literal is split because a hex escape takes in every hex digit that follows: "\xff"
    // joined to "b" would be read as one escape. The lone 0xff and the cut-off 0xc3 give one
    // replacement each, the cut-off pair 0xe2 0x82 gives one for both bytes, and 0xc0 0xaf gives
    // one for each byte.
    const char malformed[] = "a\xff"
                             "b\xc3"
                             "c\xe2\x82"
                             "d\xc0\xaf"
                             "e";
    n = MultiByteToWideChar(CP_UTF8, 0, malformed, -1, wide, 40);
    EXPECT_EQ(Units(wide, static_cast<size_t>(n > 0 ? n : 0)),
              (std::vector<unsigned>{'a', 0xFFFD, 'b', 0xFFFD, 'c', 0xFFFD, 'd', 0xFFFD, 0xFFFD, 'e', 0}));
    SetLastError(0);
    // With the strict flag the same input fails as a whole instead of being repaired.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, malformed, -1, wide, 40), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    // The valid pair 0xD83D 0xDE00 joins into one 4-byte sequence, while the lone 0xD800 and
    // 0xDC00 each become the 3-byte replacement. In bytes: 1 + 2 + 3 + 4 + 3 + 1 + 3 + 1 = 18, the
    // last being the terminator.
    const OLECHAR text[] = {'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 'b', 0xDC00, 0};
    char narrow[40];
    n = WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, 40, nullptr, nullptr);
    EXPECT_EQ(std::string(narrow, static_cast<size_t>(n > 0 ? n : 0)),
              std::string("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd"
                          "b\xef\xbf\xbd",
                          18));
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, narrow, 40, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

} // namespace
