#include "support/CString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "common/Status.h"

// Array allocations of the whole test program go through these replacements, so that a test can make
// the string's own (nothrow) allocations fail. All array forms are replaced together and pair
// malloc with free, so every new[] still meets its matching delete[]. The deletes are kept out of
// line: inlined beside a new[], GCC would see the free of a block new[] gave and warn of a mismatch.
namespace {
// A plain flag without locking: it is meant for tests that run one after another on one thread.
bool g_failNothrowArrays = false;
} // namespace

void* operator new[](std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (g_failNothrowArrays) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}
__attribute__((noinline)) void operator delete[](void* block) noexcept {
    std::free(block);
}
__attribute__((noinline)) void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
__attribute__((noinline)) void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

// While alive, every buffer the string asks for is refused.
struct AllocationsFail {
    // Guards do not nest: the destructor clears the flag whatever it was before, so an inner guard
    // would end the refusal for an outer one. Copying is deleted for the same reason.
    AllocationsFail() { g_failNothrowArrays = true; }
    ~AllocationsFail() { g_failNothrowArrays = false; }
    AllocationsFail(const AllocationsFail&) = delete;
    AllocationsFail& operator=(const AllocationsFail&) = delete;
};

using commontest::Hex;

// Runs `action` and checks that it raises `expected` as a status failure.
::testing::AssertionResult Raises(HRESULT expected, const std::function<void()>& action) {
    // Four outcomes are told apart: the expected status, another status, another standard
    // exception, and no exception. Just the first one is a success.
    try {
        action();
    } catch (const StatusFailure& failure) {
        if (failure.status == expected) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "raised " << Hex(failure.status) << ", expected " << Hex(expected);
    } catch (const std::exception& other) {
        return ::testing::AssertionFailure() << "threw " << other.what() << ", expected " << Hex(expected);
    }
    // Reached when the action returned normally, since every handler above returns.
    return ::testing::AssertionFailure() << "raised nothing, expected " << Hex(expected);
}

// Runs `action` and checks that it raises no failure at all.
::testing::AssertionResult Succeeds(const std::function<void()>& action) {
    // Catches status failures alone, to show their code in the message. Any other exception passes
    // on and fails the test through googletest.
    try {
        action();
    } catch (const StatusFailure& failure) {
        return ::testing::AssertionFailure() << "raised " << Hex(failure.status);
    }
    return ::testing::AssertionSuccess();
}

std::string Text(const CString& s) {
    return static_cast<const char*>(s);
}

// Code units are compared as numbers, so a mismatch prints their values and does not depend on how
// wide text is shown.
std::vector<unsigned> Units(const OLECHAR* text, size_t count) {
    return std::vector<unsigned>(text, text + count);
}

// Counts up to the terminator, so the text must be terminated and not null.
std::vector<unsigned> Units(const OLECHAR* text) {
    size_t count = 0;
    while (text[count] != 0) {
        ++count;
    }
    return Units(text, count);
}

const std::string kHundred(100, 'x');
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

// The empty string, however it came about, reads as an empty text and gives nothing.
TEST(CStringEmpty, ReadsAsEmptyTextAndGivesNothing) {
    CString fromText("ABC");
    CString leftOfNothing = fromText.Left(0);
    const struct {
        const char* name;
        CString value;
    } cases[] = {
        {"default", CString()},
        {"from empty text", CString("")},
        {"from empty wide text", CString(OLESTR(""))},
        {"left of zero", leftOfNothing},
        {"mid beyond end", fromText.Mid(5, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString& s = c.value;
        EXPECT_EQ(0, s.GetLength());
        // An empty result owns no buffer, even when it was cut from a string that has one.
        EXPECT_EQ(0, s.GetAllocLength());
        const char* text = s;
        ASSERT_NE(nullptr, text);
        EXPECT_STREQ("", text);
        EXPECT_EQ(-1, s.Find('A'));
        EXPECT_EQ(-1, s.ReverseFind('A'));
        EXPECT_EQ(-1, s.Find("A"));
        // In an empty string even the empty text is not found, whereas a string with content finds
        // it at 0.
        EXPECT_EQ(-1, s.Find(""));
        for (LONG count : {0, 1, 5}) {
            EXPECT_STREQ("", s.Left(count));
            EXPECT_STREQ("", s.Right(count));
            EXPECT_STREQ("", s.Mid(0, count));
        }
        EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.GetAt(0); }));
        // TrimLeft changes the string in place and the case is const, so a copy is trimmed.
        CString trimmed(s);
        trimmed.TrimLeft();
        EXPECT_STREQ("", trimmed);
        EXPECT_EQ(0, trimmed.GetAllocLength());
    }
}

TEST(CStringConstruction, CopiesAreDeepAndExact) {
    char source[] = "hello";
    CString fromText(source);
    // Changing the source afterwards shows that the constructor copied the characters and did not
    // keep the pointer.
    source[0] = 'J';
    EXPECT_STREQ("hello", fromText);
    EXPECT_EQ(5, fromText.GetAllocLength());

    CString big(kHundred.c_str());
    // The text shrinks to two characters while the buffer keeps room for 100; the copy below must
    // take the first figure and not the second.
    big = "ab";
    CString copy(big);
    // A copy holds exactly its text, not the source's spare room.
    EXPECT_EQ(2, copy.GetAllocLength());
    EXPECT_NE(static_cast<const char*>(big), static_cast<const char*>(copy));
    copy += "cd";
    EXPECT_STREQ("ab", big);
    EXPECT_STREQ("abcd", copy);

    CString assigned;
    assigned = copy;
    // Goes through a reference because compilers may warn about a plain self-assignment. Freeing
    // the old buffer before copying would lose the text here.
    const CString& itself = assigned;
    assigned = itself;
    EXPECT_STREQ("abcd", assigned);
    EXPECT_NE(static_cast<const char*>(copy), static_cast<const char*>(assigned));
}

TEST(CStringConstruction, NullTextIsRefusedAndNullWideTextIsEmpty) {
    // A typed variable, since a bare nullptr would fit the narrow and the wide overload alike.
    const char* noText = nullptr;
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { CString s(noText); }));

    CString s("keep");
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s = noText; }));
    // The argument is checked before anything is changed, so a refused assignment leaves text and
    // capacity as they were.
    EXPECT_STREQ("keep", s);
    EXPECT_EQ(4, s.GetAllocLength());

    const OLECHAR* noWideText = nullptr;
    CString fromWide(noWideText);
    EXPECT_STREQ("", fromWide);
    EXPECT_EQ(0, fromWide.GetAllocLength());
}

// Capacity grows only to exactly what is needed, and text that fits is written in place.
TEST(CStringCapacity, GrowsExactlyAndKeepsLargeBuffers) {
    struct Step {
        const char* name;
        std::function<void(CString&)> apply;
        std::string text;
        LONG capacity;
    };
    // The steps run in order on one string, and each expected capacity builds on the one before:
    // 100 characters set it to 100, shorter texts leave it there, and 101 characters raise it to
    // exactly 101.
    const Step steps[] = {
        {"assign 100 characters", [](CString& s) { s = kHundred.c_str(); }, kHundred, 100},
        {"assign two characters", [](CString& s) { s = "ab"; }, "ab", 100},
        {"append within capacity", [](CString& s) { s += "cd"; }, "abcd", 100},
        {"assign empty text keeps buffer", [](CString& s) { s = ""; }, "", 100},
        {"format short text", [](CString& s) { s.Format("%d", 7); }, "7", 100},
        {"assign 101 characters", [](CString& s) { s = (kHundred + "y").c_str(); }, kHundred + "y", 101},
        {"assign shorter copy", [](CString& s) { s = CString("abc"); }, "abc", 101},
    };
    CString s;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Ends the test at the first failure, since the later steps rely on the state this one
        // leaves.
        ASSERT_TRUE(Succeeds([&] { step.apply(s); }));
        EXPECT_EQ(step.text, Text(s));
        EXPECT_EQ(static_cast<LONG>(step.text.size()), s.GetLength());
        EXPECT_EQ(step.capacity, s.GetAllocLength());
    }

    // Appending adds no spare room: 3 + 2 gives 5, empty text leaves 5, and one more character
    // gives 6.
    CString growing("abc");
    const struct {
        const char* append;
        const char* text;
        LONG capacity;
    } appends[] = {
        {"de", "abcde", 5},
        {"", "abcde", 5},
        {"f", "abcdef", 6},
    };
    for (const auto& a : appends) {
        SCOPED_TRACE(a.append);
        growing += a.append;
        EXPECT_STREQ(a.text, growing);
        EXPECT_EQ(a.capacity, growing.GetAllocLength());
    }

    // Empty text needs no buffer, so a string that has none does not get one by assigning or
    // appending it.
    CString nothing;
    nothing = "";
    nothing += "";
    nothing += CString();
    EXPECT_EQ(0, nothing.GetAllocLength());
}

// Text taken from the string itself survives being written back into it.
TEST(CStringCapacity, OwnTextAsArgument) {
    CString s("abc");
    // Six characters do not fit in a buffer of three, so the string must move to a new one while
    // its old text is still being read. Freeing the old buffer first would copy from released
    // memory.
    s += s;
    EXPECT_STREQ("abcabc", s);
    EXPECT_EQ(6, s.GetAllocLength());

    // The same danger through a bare pointer, which does not reveal that it points into the
    // string.
    s += static_cast<const char*>(s);
    EXPECT_STREQ("abcabcabcabc", s);

    CString sentence("hello world");
    // Source and destination overlap in one buffer: the text at offset 6 moves to the front. It
    // fits, so the capacity stays 11.
    sentence = static_cast<const char*>(sentence) + 6;
    EXPECT_STREQ("world", sentence);
    EXPECT_EQ(11, sentence.GetAllocLength());

    CString both("ab");
    // Both arguments point at the text being replaced, so the result has to be complete before the
    // string is written to.
    both.Format("%s-%s", static_cast<const char*>(both), static_cast<const char*>(both));
    EXPECT_STREQ("ab-ab", both);
}

// A tool that replaces the allocator itself (valgrind does) bypasses the replacements above.
bool AllocationsCanBeRefused() {
    AllocationsFail refused;
    // A call of the operator itself, which unlike a new-expression may not be optimised away.
    void* probe = ::operator new[](1, std::nothrow);
    ::operator delete[](probe);
    // Null means that the replacement above was reached and obeyed the flag. Deleting a null probe
    // does nothing.
    return probe == nullptr;
}

TEST(CStringCapacity, FailedAllocationRaisesOutOfMemory) {
    // Skipped rather than failed, because without control over the allocator no failure can be
    // provoked.
    if (!AllocationsCanBeRefused()) {
        GTEST_SKIP() << "this program's allocator is not the test's own";
    }
    struct Case {
        const char* name;
        std::function<void(CString&, const CString&)> grow;
    };
    // Every row needs more than the three characters the string has room for. A text that fitted
    // would not allocate, and nothing would be raised.
    const Case cases[] = {
        {"assign text", [](CString& s, const CString&) { s = "abcdefgh"; }},
        {"assign string", [](CString& s, const CString& longer) { s = longer; }},
        {"append text", [](CString& s, const CString&) { s += "defg"; }},
        {"append string", [](CString& s, const CString& longer) { s += longer; }},
        {"append itself", [](CString& s, const CString&) { s += s; }},
        {"format", [](CString& s, const CString&) { s.Format("%s", "abcdefgh"); }},
    };
    // Built before any refusal begins, since it needs a buffer of its own.
    const CString longer(kHundred.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString s("abc");
        EXPECT_TRUE(Raises(E_OUTOFMEMORY, [&] {
            // Ends when the exception leaves the lambda, so Raises can put its message together
            // with allocation working again.
            AllocationsFail refused;
            c.grow(s, longer);
        }));
        // A string that was growing is then empty, without a buffer.
        EXPECT_STREQ("", s);
        // The old text is lost as well: after a failed growth the string is a valid empty one, not
        // "abc". The next assignment shows that it can still be used.
        EXPECT_EQ(0, s.GetAllocLength());
        EXPECT_TRUE(Succeeds([&] { s = "again"; }));
        EXPECT_STREQ("again", s);
    }

    // The constructors are tried apart from the table, since they have no earlier text or buffer
    // to look at afterwards.
    EXPECT_TRUE(Raises(E_OUTOFMEMORY, [] {
        AllocationsFail refused;
        CString s("abc");
    }));
    EXPECT_TRUE(Raises(E_OUTOFMEMORY, [] {
        AllocationsFail refused;
        CString s(OLESTR("abc"));
    }));

    // Text that fits needs no allocation, so it succeeds while allocations fail.
    CString roomy(kHundred.c_str());
    EXPECT_TRUE(Succeeds([&] {
        AllocationsFail refused;
        roomy = "ab";
        roomy += "cd";
        roomy.Format("%s!", "ef");
    }));
    EXPECT_STREQ("ef!", roomy);
    EXPECT_EQ(100, roomy.GetAllocLength());
}

TEST(CStringConcatenation, AppendsAndRefusesNull) {
    CString ab("ab");
    // The sums are worked out while the table is built. Each result is a new string whose capacity
    // equals its length, whatever its operands had.
    const struct {
        const char* name;
        CString result;
        const char* expected;
    } cases[] = {
        {"string + string", ab + CString("cd"), "abcd"},
        {"string + text", ab + "cd", "abcd"},
        {"text + string", "cd" + ab, "cdab"},
        {"string + empty", ab + "", "ab"},
        {"empty + string", CString() + ab, "ab"},
        {"empty + empty", CString() + CString(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.expected, c.result);
        EXPECT_EQ(static_cast<LONG>(std::strlen(c.expected)), c.result.GetAllocLength());
    }
    EXPECT_STREQ("ab", ab);

    const char* noText = nullptr;
    const OLECHAR* noWideText = nullptr;
    CString s("keep");
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s += noText; }));
    // A null wide text is refused when appended, although the constructor takes it as empty.
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s += noWideText; }));
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { (void)(s + noText); }));
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { (void)(noText + s); }));
    // None of the refused operations has touched the string.
    EXPECT_STREQ("keep", s);
    EXPECT_EQ(4, s.GetAllocLength());

    s += OLESTR("er");
    EXPECT_STREQ("keeper", s);
}

TEST(CStringInspection, GetAtChecksTheIndex) {
    CString s("ABC");
    // The valid indexes are 0 to 2; the terminator at 3 is refused like any other position outside
    // the text. The extreme values would show a check that overflows.
    const struct {
        LONG index;
        char expected; // 0: the index is refused
    } cases[] = {{-1, 0}, {0, 'A'}, {2, 'C'}, {3, 0}, {kLongMax, 0}, {kLongMin, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        if (c.expected == 0) {
            EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.GetAt(c.index); }));
            EXPECT_TRUE(Raises(E_INVALIDARG, [&] { (void)s[c.index]; }));
        } else {
            EXPECT_EQ(c.expected, s.GetAt(c.index));
            EXPECT_EQ(c.expected, s[c.index]);
        }
    }
    // CString also converts to a char pointer, which has a subscript of its own. An index type
    // that does not match well could make the call ambiguous, so both an unsigned and a plain int
    // index have to compile.
    EXPECT_EQ('B', s[size_t{1}]);
    EXPECT_EQ('B', s[1]);
    // An index that does not fit in 32 bits must not wrap round to a valid one.
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { (void)s[(std::int64_t{1} << 32) + 1]; }));
}

TEST(CStringExtraction, LeftMidRight) {
    CString s("ABCDEF");
    const struct {
        const char* name;
        std::function<CString()> extract;
        const char* expected;
    } cases[] = {
        {"Left 2", [&] { return s.Left(2); }, "AB"},
        {"Left 0", [&] { return s.Left(0); }, ""},
        {"Left 6", [&] { return s.Left(6); }, "ABCDEF"},
        {"Left 99", [&] { return s.Left(99); }, "ABCDEF"},
        {"Mid 1 2", [&] { return s.Mid(1, 2); }, "BC"},
        {"Mid 4 10", [&] { return s.Mid(4, 10); }, "EF"},
        {"Mid 0 0", [&] { return s.Mid(0, 0); }, ""},
        {"Mid 2 kLongMax", [&] { return s.Mid(2, kLongMax); }, "CDEF"},
        {"Mid 6 1", [&] { return s.Mid(6, 1); }, ""},
        {"Mid 7 1", [&] { return s.Mid(7, 1); }, ""},
        {"Right 2", [&] { return s.Right(2); }, "EF"},
        {"Right 0", [&] { return s.Right(0); }, ""},
        {"Right 99", [&] { return s.Right(99); }, "ABCDEF"},
        {"Right of ABC 5", [] { return CString("ABC").Right(5); }, "ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString result = c.extract();
        EXPECT_STREQ(c.expected, result);
        // Results hold exactly their text.
        EXPECT_EQ(static_cast<LONG>(std::strlen(c.expected)), result.GetAllocLength());
    }
    EXPECT_STREQ("ABCDEF", s);

    // A negative count or start is a caller's error and is raised, unlike one that is too large.
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.Left(-1); }));
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.Right(-1); }));
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.Mid(-1, 2); }));
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.Mid(1, -1); }));
}

TEST(CStringSearch, FindAndReverseFind) {
    CString s("ABCABC");
    const struct {
        char ch;
        LONG first;
        LONG last;
    } characters[] = {{'A', 0, 3}, {'C', 2, 5}, {'Z', -1, -1}, {'a', -1, -1}, {'\0', -1, -1}};
    // The terminator is not part of the text, so looking for '\0' gives -1 and not the length.
    for (const auto& c : characters) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(c.first, s.Find(c.ch));
        EXPECT_EQ(c.last, s.ReverseFind(c.ch));
    }

    // "CA" is found at 2, across the join of the two halves. A text longer than the string is
    // simply not found.
    const struct {
        const char* text;
        LONG position;
    } texts[] = {{"CA", 2},       {"ABC", 0},  {"BC", 1},  {"ABCABC", 0},
                 {"ABCABCA", -1}, {"abc", -1}, {"CB", -1}, {"", 0}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.position, s.Find(c.text));
    }

    const char* noText = nullptr;
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.Find(noText); }));
    // Null is refused before the string's own emptiness is considered, which would otherwise give
    // -1.
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { CString().Find(noText); }));
}

TEST(CStringTrimLeft, RemovesLeadingSpacesOnly) {
    // Trimming stops at the first character that is not a space, so " \tAB" loses one character
    // and keeps its tab.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"   AB", "AB"}, {"\tAB", "\tAB"}, {" \tAB", "\tAB"}, {"AB  ", "AB  "},
        {" A B", "A B"}, {"    ", ""},     {"AB", "AB"},      {"\r\n AB", "\r\n AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CString s(c.text);
        s.TrimLeft();
        EXPECT_STREQ(c.expected, s);
        // The buffer is kept: "   AB" ends with length 2 and capacity 5.
        EXPECT_EQ(static_cast<LONG>(std::strlen(c.text)), s.GetAllocLength());
    }
}

TEST(CStringFormat, FormatsInto255Characters) {
    const struct {
        const char* name;
        std::function<void(CString&)> format;
        std::string expected;
    } cases[] = {
        {"%.6d", [](CString& s) { s.Format("%.6d", 42); }, "000042"},
        // %ld takes the C type long.
        {"%0*ld", [](CString& s) { s.Format("%0*ld", 6, 7L); }, "000007"},
        {"%-5s|", [](CString& s) { s.Format("%-5s|", "ab"); }, "ab   |"},
        {"%s%c%%", [](CString& s) { s.Format("%s%c%%", "x", 'y'); }, "xy%"},
        {"empty", [](CString& s) { s.Format("%s", ""); }, ""},
        {"255", [](CString& s) { s.Format("%s", std::string(255, 'z').c_str()); }, std::string(255, 'z')},
        {"300 cut", [](CString& s) { s.Format("%s", std::string(300, 'z').c_str()); }, std::string(255, 'z')},
        {"%300d cut", [](CString& s) { s.Format("%300d", 5); }, std::string(255, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a text so that leftovers behind a shorter result would show, above all in
        // the empty case.
        CString s("previous");
        ASSERT_TRUE(Succeeds([&] { c.format(s); }));
        EXPECT_EQ(c.expected, Text(s));
    }

    const char* noFormat = nullptr;
    CString s("keep");
    // A format that is not a literal is the point here; clang would refuse it as unsafe.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { s.Format(noFormat); }));
#pragma GCC diagnostic pop
    EXPECT_STREQ("keep", s);
}

TEST(CStringLoadString, ReadsTheModuleStringTable) {
    // A null name gives the handle of the running program, so the strings have to be in this test
    // program's own resources.
    HINSTANCE module = GetModuleHandleA(nullptr);
    const struct {
        UINT id;
        const char* expected;
    } cases[] = {{100, "TarqDORVNet"}, {300, "Payment processed successfully."}, {65000, ""}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CString s("previous text");
        BOOL loaded = FALSE;
        ASSERT_TRUE(Succeeds([&] { loaded = s.LoadString(module, c.id); }));
        // A missing entry gives FALSE and also empties the string, so the previous text must not
        // be mistaken for a loaded one.
        EXPECT_EQ(c.expected[0] != '\0' ? TRUE : FALSE, loaded);
        EXPECT_STREQ(c.expected, s);
    }
}

TEST(CStringCompare, SameBytesCaseCounts) {
    const struct {
        const char* left;
        const char* right;
        bool equal;
    } cases[] = {
        {"abc", "abc", true},   {"abc", "ABC", false}, {"abc", "abcd", false},
        {"abcd", "abc", false}, {"", "", true},        {"", "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(c.equal, CString(c.left) == CString(c.right));
        // Compares with a char pointer, where the line above compares two strings, so both
        // overloads see every pair.
        EXPECT_EQ(!c.equal, CString(c.left) != c.right);
    }
    EXPECT_TRUE(CString() == CString(""));

    const char* noText = nullptr;
    EXPECT_TRUE(Raises(E_INVALIDARG, [&] { (void)(CString("a") != noText); }));
}

TEST(CStringWide, ConvertsThroughTheAnsiCodePage) {
    CString ascii(OLESTR("Plain text 123"));
    EXPECT_STREQ("Plain text 123", ascii);
    EXPECT_EQ(14, ascii.GetAllocLength());

    // The caller owns the BSTR and has to release it with SysFreeString.
    BSTR wide = ascii.AllocSysString();
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(14u, SysStringLen(wide));
    EXPECT_EQ(Units(OLESTR("Plain text 123")), Units(wide, SysStringLen(wide)));
    // The length of a BSTR does not count its terminator, so the zero stands just past the last
    // character.
    EXPECT_EQ(0u, static_cast<unsigned>(wide[SysStringLen(wide)]));
    SysFreeString(wide);

    BSTR empty = CString().AllocSysString();
    // An empty string gives a real BSTR of length 0 and not null, though COM treats the two alike.
    // ASSERT stops the test before a null pointer would be read.
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringLen(empty));
    EXPECT_EQ(0u, static_cast<unsigned>(empty[0]));
    SysFreeString(empty);
}

// Characters outside ASCII, as Windows-1252 holds them.
TEST(CStringWide, Windows1252Characters) {
    // The expected bytes hold for code page 1252 alone, and the page depends on the system's
    // settings.
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
    }
    // The euro sign shows that this is a true conversion: U+20AC becomes the byte 80, while U+00E9
    // and U+00A3 keep their numbers. Literals are split where a digit follows a hex escape, which
    // would otherwise take it in.
    const struct {
        const OLECHAR* wide;
        const char* ansi;
    } cases[] = {
        {OLESTR("Caf\u00e9"), "Caf\xE9"},
        {OLESTR("\u00a3100"), "\xA3"
                              "100"},
        {OLESTR("\u20ac5"), "\x80"
                            "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ansi);
        CString s(c.wide);
        EXPECT_STREQ(c.ansi, s);
        BSTR back = s.AllocSysString();
        ASSERT_NE(nullptr, back);
        // The way back has to give the same code units, so nothing is lost for characters the page
        // can hold.
        EXPECT_EQ(Units(c.wide), Units(back, SysStringLen(back)));
        SysFreeString(back);
    }

    // A character the code page cannot hold becomes its default character.
    CString unmappable(OLESTR("a\u0416b"));
    EXPECT_STREQ("a?b", unmappable);
    // Appending wide text converts by the same rule, and the character after the replaced one
    // still comes through.
    CString appended("x");
    appended += OLESTR("\u0416\u00e9");
    EXPECT_STREQ("x?\xE9", appended);
}

} // namespace
