// Every payment file that a test writes is read a second time by the reader of `dorvnet check`, so
// that the component's output is validated by a reader written apart from its writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PaymentFileCheck.h"

#include "common/Status.h"

namespace paymenttest {

// The problems `dorvnet check` reports for a file's bytes, as "RECORD:COLUMN: severity: message".
inline std::vector<std::string> CheckProblems(const std::string& contents) {
    return dorvnet::CheckPaymentFile(contents).Lines();
}

// The check finds exactly the problems given: none for a file the component wrote as it should,
// the warnings of characters a test writes outside the BACS set on purpose, the errors of a file a
// test makes the component leave incomplete.
inline void ExpectCheckFinds(const std::string& contents, const std::vector<std::string>& problems = {},
                             commontest::Caller caller = {}) {
    SCOPED_TRACE(testing::Message() << "payment file checked at " << caller.file_name() << ":"
                                    << caller.line());
    EXPECT_EQ(CheckProblems(contents), problems) << contents;
}

// `dorvnet check --strict` passes the file's bytes: no error and no warning.
inline void ExpectPassesStrictCheck(const std::string& contents, const std::string& name,
                                    commontest::Caller caller = {}) {
    SCOPED_TRACE(testing::Message() << "payment file " << name << " checked at " << caller.file_name() << ":"
                                    << caller.line());
    const dorvnet::CheckReport report = dorvnet::CheckPaymentFile(contents, true);
    EXPECT_TRUE(report.Passed()) << testing::PrintToString(report.Lines());
}

} // namespace paymenttest
