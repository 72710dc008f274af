// CStatementLines: a statement file's lines as the file ends them, whatever their lengths and
// wherever a line end falls among the blocks the file is read in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StatementFiles.h"
#include "statements/StatementLines.h"

namespace {

struct LineTaken {
    CStatementLines::Taken taken;
    std::string text;
    bool operator==(const LineTaken&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LineTaken& line) {
    return out << static_cast<int>(line.taken) << ":" << line.text.size() << ":" << line.text.substr(0, 20);
}

// Every line of the file at `path`, each taken with room for `room` characters. The lines are
// taken twice, copied (NextLine) and where they lie (NextLineInPlace), and must be the same.
std::vector<LineTaken> AllLines(const std::string& path, size_t room = 2047) {
    CStatementLines lines;
    EXPECT_TRUE(lines.Open(path.c_str()));
    std::vector<LineTaken> taken;
    std::vector<char> buffer(room + 1);
    for (;;) {
        size_t length = 0;
        const CStatementLines::Taken what = lines.NextLine(buffer.data(), room, length);
        EXPECT_EQ('\0', buffer[length]);
        if (what == CStatementLines::Taken::End)
            break;
        taken.push_back({what, std::string(buffer.data(), length)});
    }
    CStatementLines inPlace;
    EXPECT_TRUE(inPlace.Open(path.c_str()));
    std::vector<LineTaken> found;
    for (;;) {
        char* text = nullptr;
        size_t length = 0;
        const CStatementLines::Taken what = inPlace.NextLineInPlace(buffer.data(), room, text, length);
        if (what == CStatementLines::Taken::End)
            break;
        found.push_back({what, std::string(text, length)});
    }
    EXPECT_EQ(taken, found) << "the lines where they lie";
    return taken;
}

constexpr auto kLine = CStatementLines::Taken::Line;
constexpr auto kTooLong = CStatementLines::Taken::TooLong;

TEST(StatementLines, EachLineEndOfEveryLineLength) {
    statementtest::TempFiles files;
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        std::string text;
        std::vector<LineTaken> expected;
        // Lengths across the 64 and the sixteen characters looked at together, with a line end at
        // every place of them.
        for (size_t length = 0; length <= 140; ++length) {
            std::string line(length, 'a');
            for (size_t i = 0; i < length; ++i)
                line[i] = static_cast<char>('a' + (i * 7 + length) % 26);
            text += line + end;
            expected.push_back({kLine, line});
        }
        SCOPED_TRACE("line end " + std::to_string(end.size()) + " " + std::to_string(end[0]));
        EXPECT_EQ(expected, AllLines(files.Write(text)));
        // The last line needs no line end.
        expected.push_back({kLine, "last"});
        EXPECT_EQ(expected, AllLines(files.Write(text + "last")));
    }
}

// The file is read 32 KiB at a time: a CR LF split between two blocks is one line end, and a line
// runs on across blocks.
TEST(StatementLines, ALineEndAcrossTwoBlocks) {
    statementtest::TempFiles files;
    constexpr size_t kBlock = 32 * 1024;
    for (size_t before : {kBlock - 2, kBlock - 1, kBlock, kBlock + 1}) {
        SCOPED_TRACE(before);
        const std::string first(before, 'x');
        EXPECT_EQ((std::vector<LineTaken>{{kLine, first}, {kLine, "next"}}),
                  AllLines(files.Write(first + "\r\nnext\r\n"), 3 * kBlock));
        EXPECT_EQ((std::vector<LineTaken>{{kLine, first}, {kLine, ""}, {kLine, "next"}}),
                  AllLines(files.Write(first + "\r\r\nnext"), 3 * kBlock));
        // Too long for the room given: its first characters, and the next line whole.
        EXPECT_EQ((std::vector<LineTaken>{{kTooLong, std::string(2047, 'x')}, {kLine, "next"}}),
                  AllLines(files.Write(first + "\r\nnext\r\n")));
    }
}

TEST(StatementLines, TheMarkTellsTheTextFormAndIsNoPartOfTheLine) {
    statementtest::TempFiles files;
    struct Case {
        const char* what;
        std::string bytes;
        CStatementLines::Form form;
        std::vector<LineTaken> lines;
    };
    const Case cases[] = {
        {"no mark", "a\xA3\nb", CStatementLines::Form::CodePage, {{kLine, "a\xA3"}, {kLine, "b"}}},
        {"UTF-8", "\xEF\xBB\xBF" "a\xC2\xA3\nb", CStatementLines::Form::Utf8, {{kLine, "a\xC2\xA3"}, {kLine, "b"}}},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", CStatementLines::Form::Utf8, {}},
        {"two bytes of the UTF-8 mark", "\xEF\xBB", CStatementLines::Form::CodePage, {{kLine, "\xEF\xBB"}}},
        {"UTF-16", statementtest::Utf16("a\xC2\xA3\r\nb", false), CStatementLines::Form::Utf16,
         {{kLine, "a\xC2\xA3"}, {kLine, "b"}}},
        {"big-endian UTF-16", statementtest::Utf16("a\xC2\xA3\rb", true), CStatementLines::Form::Utf16,
         {{kLine, "a\xC2\xA3"}, {kLine, "b"}}},
        {"UTF-16 mark alone", "\xFF\xFE", CStatementLines::Form::Utf16, {}},
        {"UTF-16, an odd byte", "\xFF\xFE" "a", CStatementLines::Form::Utf16, {{kLine, "\xEF\xBF\xBD"}}},
        {"UTF-16, a high surrogate at the end", std::string("\xFF\xFE" "a\0\x00\xD8", 6), CStatementLines::Form::Utf16,
         {{kLine, "a\xEF\xBF\xBD"}}},
        {"UTF-16, a high surrogate and an odd byte at the end", std::string("\xFF\xFE" "a\0\x00\xD8" "b", 7),
         CStatementLines::Form::Utf16, {{kLine, "a\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        {"an empty file", "", CStatementLines::Form::CodePage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = files.Write(c.bytes);
        EXPECT_EQ(c.lines, AllLines(path));
        CStatementLines lines;
        ASSERT_TRUE(lines.Open(path.c_str()));
        char line[16];
        size_t length = 0;
        lines.NextLine(line, sizeof line - 1, length);
        EXPECT_EQ(c.form, lines.SavedAs());
        EXPECT_EQ(c.form == CStatementLines::Form::CodePage ? UINT(CP_ACP) : UINT(CP_UTF8), lines.CodePage());
    }
}

TEST(StatementLines, AFileThatCannotBeOpenedGivesTheSystemsReason) {
    statementtest::TempFiles files;
    CStatementLines lines;
    EXPECT_FALSE(lines.Open(files.Missing().c_str()));
    EXPECT_FALSE(lines.IsOpen());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), lines.OpenError());
    char line[4];
    size_t length = 7;
    EXPECT_EQ(CStatementLines::Taken::End, lines.NextLine(line, 3, length));
    EXPECT_EQ(0u, length);
}

} // namespace
