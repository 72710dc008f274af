// Statuses in the tests: compared and printed as the platform's documentation writes them, one
// definition for every test program.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hoststub/StubState.h"

namespace commontest {

// A status written as the platform documents it, e.g. Hr(0x800AFFFC).
constexpr HRESULT Hr(std::uint32_t value) {
    return static_cast<HRESULT>(value);
}

// "0x800AFFFC".
using hostobjects::Hex;

inline ::testing::AssertionResult StatusIs(const char* expectedText, const char* actualText, HRESULT expected,
                                           HRESULT actual) {
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " gave " << Hex(actual) << ", expected "
                                         << Hex(expected) << " (" << expectedText << ")";
}

// Where a checking helper was called from, as a defaulted last parameter: the defaults are taken at
// the call site. It answers as std::source_location does, which clang before 15 cannot give over
// this standard library (the fuzz build compiles the tests with it).
class Caller {
public:
    Caller(const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept
        : m_file(file), m_line(line) {}
    const char* file_name() const noexcept { return m_file; }
    int line() const noexcept { return m_line; }

private:
    const char* m_file;
    int m_line;
};

// Held by a helper that checks on behalf of a test: each failure inside the helper also names the
// line of the test that called it, so that four calls in a row fail at the right one.
//
//   void ExpectThing(int value, commontest::Caller caller = {}) {
//       const commontest::CalledFrom trace(caller);
//       EXPECT_EQ(...);
//   }
class CalledFrom {
public:
    explicit CalledFrom(const Caller& caller)
        : m_trace(caller.file_name(), caller.line(), "called from here") {}

private:
    ::testing::ScopedTrace m_trace;
};

} // namespace commontest

// EXPECT_HR(S_OK, call()): the status, and both in hex when they differ.
#define EXPECT_HR(expected, actual) EXPECT_PRED_FORMAT2(::commontest::StatusIs, expected, actual)
#define ASSERT_HR(expected, actual) ASSERT_PRED_FORMAT2(::commontest::StatusIs, expected, actual)
