// BSTR allocation and layout: a 32-bit byte count before the text and a zero code unit after it.
#include "PlatformTestHelpers.h"

#include <cstring>

#include "support/ComPtr.h"

namespace {

using platformtest::Units;

// Reads the four bytes that sit directly before the text pointer. A copy through memcpy does the
// read without treating those bytes as an aligned uint32_t object. The pointer must not be null,
// so the tests assert that before they call this.
uint32_t Prefix(BSTR text) {
    uint32_t count;
    std::memcpy(&count, reinterpret_cast<const char*>(text) - sizeof count, sizeof count);
    return count;
}

TEST(Bstr, AllocStringCopiesUpToTheTerminatorAndLaysTheTextOutAsWindowsDoes) {
    UniqueBstr text(SysAllocString(OLESTR("Payment")));
    ASSERT_NE(text.Get(), nullptr);
    EXPECT_EQ(SysStringLen(text.Get()), 7u);
    EXPECT_EQ(SysStringByteLen(text.Get()), 14u);
    EXPECT_EQ(Prefix(text.Get()), 14u);
    EXPECT_EQ(Units(text.Get()), Units(OLESTR("Payment")));
    EXPECT_EQ(text.Get()[7], 0);

    UniqueBstr empty(SysAllocString(OLESTR("")));
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(SysStringLen(empty.Get()), 0u);
    EXPECT_EQ(empty.Get()[0], 0);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, AllocStringLenTakesExactlyTheGivenLength) {
    const OLECHAR source[] = {u'a', u'b', 0, u'c', u'd', u'e'};
    struct Case {
        const OLECHAR* source;
        UINT length;
    } cases[] = {{source, 5}, {source, 2}, {source, 0}, {nullptr, 3}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << (c.source ? " from text" : " from null"));
        UniqueBstr text(SysAllocStringLen(c.source, c.length));
        ASSERT_NE(text.Get(), nullptr);
        EXPECT_EQ(SysStringLen(text.Get()), c.length);
        EXPECT_EQ(Prefix(text.Get()), c.length * 2);
        EXPECT_EQ(text.Get()[c.length], 0) << "zero terminated after the given length";
        if (c.source != nullptr) {
            EXPECT_EQ(Units(text.Get(), c.length), Units(c.source, c.length)) << "zero code units are kept";
        }
    }
}

TEST(Bstr, ByteLenKeepsAnOddByteCountAndTerminatesTheBytes) {
    UniqueBstr text(SysAllocStringByteLen("abc", 3));
    ASSERT_NE(text.Get(), nullptr);
    EXPECT_EQ(SysStringByteLen(text.Get()), 3u);
    EXPECT_EQ(SysStringLen(text.Get()), 1u);
    const char expected[] = {'a', 'b', 'c', 0, 0};
    EXPECT_EQ(std::memcmp(text.Get(), expected, sizeof expected), 0);

    UniqueBstr unset(SysAllocStringByteLen(nullptr, 5));
    ASSERT_NE(unset.Get(), nullptr);
    EXPECT_EQ(SysStringByteLen(unset.Get()), 5u);
    EXPECT_EQ(reinterpret_cast<const char*>(unset.Get())[5], 0);
    EXPECT_EQ(reinterpret_cast<const char*>(unset.Get())[6], 0);
}

TEST(Bstr, ImpossibleLengthsGiveNull) {
    // Doubling 0xFFFFFFFF does not fit in 32 bits. 0x7FFFFFFF doubles to 0xFFFFFFFE, which fits,
    // but not once the prefix and terminator are added.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, NullCountsAsEmptyAndFreesAsNothing) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, ReAllocStringReplacesTheTextAndANullSourceLeavesNone) {
    BSTR text = SysAllocString(OLESTR("hello"));
    EXPECT_EQ(SysReAllocString(&text, OLESTR("abcd")), TRUE);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Units(text), Units(OLESTR("abcd")));
    EXPECT_EQ(SysStringLen(text), 4u);

    EXPECT_EQ(SysReAllocString(&text, nullptr), TRUE);
    EXPECT_EQ(text, nullptr);

    EXPECT_EQ(SysReAllocString(&text, OLESTR("xy")), TRUE) << "from no string at all";
    EXPECT_EQ(Units(text), Units(OLESTR("xy")));
    SysFreeString(text);
}

TEST(Bstr, ReAllocStringLenKeepsTheOldTextWithoutASourceAndReadsASourceInsideIt) {
    BSTR text = SysAllocString(OLESTR("hello"));
    // Growing from 5 to 8 leaves units 5 to 7 unset, so only the first five and the terminator at
    // index 8 are compared.
    ASSERT_EQ(SysReAllocStringLen(&text, nullptr, 8), TRUE);
    EXPECT_EQ(SysStringLen(text), 8u);
    EXPECT_EQ(Units(text, 5), Units(OLESTR("hello")));
    EXPECT_EQ(text[8], 0);

    // The source is the string being replaced, so its text has to be read before the old block is
    // given up.
    ASSERT_EQ(SysReAllocStringLen(&text, text, 3), TRUE);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(Units(text), Units(OLESTR("hel")));

    // The source now starts inside the old block: one unit into "hel", two units long, gives "el".
    ASSERT_EQ(SysReAllocStringLen(&text, text + 1, 2), TRUE);
    EXPECT_EQ(Units(text), Units(OLESTR("el")));
    SysFreeString(text);

    BSTR none = nullptr;
    ASSERT_EQ(SysReAllocStringLen(&none, OLESTR("xyz"), 2), TRUE);
    EXPECT_EQ(Units(none), Units(OLESTR("xy")));
    SysFreeString(none);
}

} // namespace
