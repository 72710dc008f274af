// Small statement files for the tests: the layout's 56 headings, lines built from named values,
// and temporary files written from them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/Status.h"
#include "common/TempFolder.h"
#include "hoststub/StatementLayout.h"
#include "hoststub/StubState.h"

namespace statementtest {

// The 56 column headings of a statement file, in the layout's order.
inline std::vector<std::string> LayoutHeadings() {
    return {std::begin(hoststub::kStatementHeadings), std::end(hoststub::kStatementHeadings)};
}

inline std::string JoinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += fields[i];
    }
    return line;
}

inline std::string LayoutHeader() {
    return JoinFields(LayoutHeadings());
}

// A line with the fields of `headings`, each holding its value in `values` (empty when it has none).
inline std::string LineFor(const std::vector<std::string>& headings,
                           const std::map<std::string, std::string>& values) {
    std::vector<std::string> fields;
    for (const std::string& heading : headings) {
        auto found = values.find(heading);
        fields.push_back(found == values.end() ? std::string() : found->second);
    }
    return JoinFields(fields);
}

inline std::string LayoutLine(const std::map<std::string, std::string>& values) {
    return LineFor(LayoutHeadings(), values);
}

// Lines joined with a line feed after each.
inline std::string FileText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

using hoststub::Wide;

// `utf8` (valid UTF-8) as a UTF-16 file with its byte-order mark, little- or big-endian.
inline std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string bytes;
    auto unit = [&](unsigned value) {
        const char high = static_cast<char>(value >> 8);
        const char low = static_cast<char>(value & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    unit(0xFEFF);
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        unsigned point = more == 0 ? lead : lead & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += more + 1;
        if (point >= 0x10000) {
            unit(0xD800 + ((point - 0x10000) >> 10));
            unit(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            unit(point);
        }
    }
    return bytes;
}

// Temporary files of one test, named after it, in a temporary folder of their own that goes when the
// test ends.
class TempFiles {
public:
    TempFiles() = default;
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    // Writes `content` byte for byte and gives the file's path; `tag` goes into the file's name (files
    // of one test written on two threads need one each).
    std::string Write(const std::string& content, const std::string& tag = "", commontest::Caller caller = {}) {
        const commontest::CalledFrom trace(caller);
        std::filesystem::path path = folder_.File(NextName(tag));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        EXPECT_TRUE(out.good()) << "could not write " << path.string();
        return path.string();
    }

    // A path in the temporary folder at which no file exists.
    std::string Missing() { return folder_.File(NextName()).string(); }

private:
    std::string NextName(const std::string& tag = "") {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "dorvnet-statement-";
        if (test)
            name += std::string(test->test_suite_name()) + "-" + test->name();
        for (char& ch : name) {
            bool plain =
                (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
            if (!plain)
                ch = '_';
        }
        return name + tag + "-" + std::to_string(++count_) + ".csv";
    }

    TempFolder folder_;
    int count_ = 0;
};

} // namespace statementtest
