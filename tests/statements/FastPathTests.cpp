// The statement reader against plain models, on a seeded random corpus: the one-walk field
// boundaries (with and without vector instructions) against a plain character-by-character count
// and split kept here; and the import's reading and posting (ReadPostingOfAccount with PostLine)
// against the plain model of PlainStatementModel.h, which shares no code with it: line by line what
// each made of the line, and call for call in the stand-in target's log.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PlainStatementModel.h"
#include "common/StatementFiles.h"
#include "hoststub/HostStubs.h"
#include "statements/FieldSeparators.h"
#include "statements/StatementPosting.h"
#include "statements/TransactionFile.h"

namespace {

// The plain rules, one character at a time: a double quote toggles the quoted state; a separator
// outside quotes ends a field.
LONG PlainCountFields(const std::string& line, char separator, bool& inQuotes) {
    LONG count = 1;
    for (char c : line) {
        // The quote is tested before the separator, so when the quote itself is passed as the
        // separator, as the first test does, it toggles the state and never ends a field.
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == separator && !inQuotes)
            ++count;
    }
    // A line that ends inside quotes has an unfinished last field, which is not counted: a,"b,c
    // has one separator outside quotes, so count is 2 and drops to 1.
    if (inQuotes && count > 0)
        --count;
    return count;
}

// The fields of `line` that a separator outside quotes ends, in order, by the same plain rule (the
// text after the last such separator ends no field).
std::vector<std::string> PlainEndedFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == separator && !quoted) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// Random lines of the characters that matter (quotes, separators) among others, short and long.
class Corpus {
public:
    explicit Corpus(unsigned seed) : random_(seed) {}

    std::string Line(size_t longest) {
        static const char kPieces[] = "\",\",,ab 12-/.;\t\x80\xE9";
        std::uniform_int_distribution<size_t> length(0, longest);
        // Both bounds are inclusive and sizeof counts the closing zero byte, so 18 - 2 = 16 is the
        // last real index. With 17 a zero byte could land in a line and cut it short where it is
        // read through c_str().
        std::uniform_int_distribution<size_t> piece(0, sizeof kPieces - 2);
        std::string line(length(random_), ' ');
        for (char& c : line)
            c = kPieces[piece(random_)];
        return line;
    }

    // below must be at least 1, as 0 - 1 would wrap to the largest size_t.
    size_t Pick(size_t below) { return std::uniform_int_distribution<size_t>(0, below - 1)(random_); }

    // A value for one column: plain, quoted (with commas inside), empty, or over the field size.
    std::string Value(const std::string& plain) {
        switch (Pick(8)) {
        case 0:
            return "";
        case 1:
            return "\"" + plain + "\"";
        case 2:
            return "\"" + plain + ", more\"";
        case 3:
            return std::string(Pick(700) + 1, 'X');
        case 4:
            return "  " + plain;
        default:
            return plain;
        }
    }

private:
    std::mt19937 random_;
};

TEST(FieldEnds, OneWalkGivesThePlainRulesFieldsAndCount) {
    Corpus corpus(20240601);
    for (int n = 0; n < 4000; ++n) {
        const std::string line = corpus.Line(n % 10 == 0 ? 2047 : 200);
        for (char separator : {',', '"', ';'}) {
            bool plainQuoted = n % 7 == 0;
            const bool startQuoted = plainQuoted;
            const LONG fields = PlainCountFields(line, separator, plainQuoted);
            using Walk = LONG (*)(const char*, size_t, char, LONG*, bool&);
            for (Walk walk : {Walk(FindFieldEnds), Walk(FindFieldEndsPortable)}) {
                SCOPED_TRACE("line " + std::to_string(n) + " separator " + separator);
                std::vector<LONG> ends(line.size() + 1);
                bool quoted = startQuoted;
                const LONG separators = walk(line.data(), line.size(), separator, ends.data(), quoted);
                ASSERT_EQ(plainQuoted, quoted);
                ASSERT_EQ(fields, separators + 1 - (quoted ? 1 : 0));
                if (startQuoted)
                    continue; // a line always starts outside quotes
                const std::vector<std::string> expected = PlainEndedFields(line, separator);
                ASSERT_EQ(expected.size(), static_cast<size_t>(separators));
                for (LONG column = 1; column <= separators; ++column) {
                    const LONG from = column == 1 ? 0 : ends[column - 2] + 1;
                    ASSERT_EQ(expected[column - 1], line.substr(from, ends[column - 1] - from)) << "column " << column;
                }
            }
        }
        bool quoted = false;
        EXPECT_EQ(PlainCountFields(line, ',', quoted), [&] {
            bool flag = false;
            return CountFields(line.c_str(), ',', flag);
        }());
    }
}

// The walk ends at a zero byte, as the zero-terminated line does, wherever it stands in its block.
TEST(FieldEnds, AZeroByteEndsTheWalk) {
    Corpus corpus(20240602);
    using Walk = LONG (*)(const char*, size_t, char, LONG*, bool&);
    for (int n = 0; n < 200; ++n) {
        std::string line = corpus.Line(300);
        // The modulus covers size + 1 positions, so the zero byte may also stand before the first
        // character or after the last. For 50 characters and n = 130 it goes to 130 % 51 = 28.
        const size_t zeroAt = static_cast<size_t>(n) % (line.size() + 1);
        line.insert(zeroAt, 1, '\0');
        for (Walk walk : {Walk(FindFieldEnds), Walk(FindFieldEndsPortable)}) {
            SCOPED_TRACE("line " + std::to_string(n) + ", zero byte at " + std::to_string(zeroAt));
            std::vector<LONG> whole(line.size() + 1);
            std::vector<LONG> prefix(line.size() + 1);
            bool wholeQuoted = false;
            bool prefixQuoted = false;
            const LONG found = walk(line.data(), line.size(), ',', whole.data(), wholeQuoted);
            // This walk is given the length up to the zero byte and never meets it; the one above
            // gets the whole line and has to stop there by itself.
            ASSERT_EQ(walk(line.data(), zeroAt, ',', prefix.data(), prefixQuoted), found);
            EXPECT_EQ(prefixQuoted, wholeQuoted);
            whole.resize(static_cast<size_t>(found));
            prefix.resize(static_cast<size_t>(found));
            EXPECT_EQ(prefix, whole);
        }
    }
}

class ImportPathsTest : public ::testing::Test {
protected:
    // A statement file of the layout: lines of the host's account and of others, with quoted and
    // over-long values, now and then a line with too few fields or too many, a blank line or a very
    // long line; its lines ended by LF, CR LF or CR, and the file now and then saved as UTF-8 or
    // UTF-16 with its mark.
    std::string RandomFile(Corpus& corpus, size_t lines) {
        std::vector<std::string> text = {statementtest::LayoutHeader()};
        for (size_t n = 0; n < lines; ++n) {
            const size_t kind = corpus.Pick(60);
            if (kind == 0) {
                text.push_back(""); // a blank line, passed over
                continue;
            }
            if (kind == 1) {
                text.push_back("1,2,3,4,5,6"); // too few fields
                continue;
            }
            std::map<std::string, std::string> values;
            const char* accounts[] = {
                "40123412345678", "\"40123412345678\"", "4012341234567890", "99999911111111", "401234", ""};
            values["ACCOUNTNO"] = accounts[corpus.Pick(std::size(accounts))];
            values["UKSORTCDE"] = corpus.Value("401234");
            const char* entryDates[] = {"31/05/2010", "tomorrow", "32/01/2020", "2010-05-31", ""};
            values["ENTRYDATE"] = corpus.Pick(4) == 0 ? entryDates[corpus.Pick(std::size(entryDates))]
                                                      : corpus.Value("31/05/2010");
            values["XACTTYPE"] = corpus.Value("CHQ");
            const char* dates[] = {"2010-05-31", "31/05/2010", "1/5/10",     "\"31/05/2010\"", "0/0/0",
                                   "2010-13-40", "31/02/2020", "00/00/0000", "a/b/c/d/e",      "29/02/2020",
                                   "31/05/0010", " 31/ 5/ 2010", "2010-05-31T10:00"};
            values["VAL_DATE"] = dates[corpus.Pick(std::size(dates))];
            const char* amounts[] = {"-12.50", "\"1,234.56\"", "7.5",    "",       "\"\"",  "0.000005", "1e3",
                                     "abc",    "1e309",        "\"-\"",  "1,23",   " 12 ",  "\"-12,000\"", ".5",
                                     "5.",     "+3",           "1.2.3",  "\"1,234,567.5\"", "\xA3" "5", "-0", "\"1,23\"", "\"12,3456\"", "\"1,23,456\""};
            values["FIELDAMOUN"] = amounts[corpus.Pick(std::size(amounts))];
            values["ACCNAME"] = corpus.Value("Smith, J");
            for (int line = 1; line <= 13; ++line) {
                if (corpus.Pick(3) != 0)
                    values["TEXTLINE" + std::to_string(line)] = corpus.Value(corpus.Line(30));
            }
            if (corpus.Pick(4) == 0)
                values["TFLAG"] = "Y";
            std::string line = statementtest::LayoutLine(values);
            if (kind == 2)
                line += std::string(2100, 'Z'); // longer than 2047 characters: not read
            if (kind == 3)
                line += ",,"; // empty fields past the header's last
            if (kind == 4)
                line += ",x"; // a field past the header's last
            text.push_back(line);
        }
        std::string file;
        const char* ends[] = {"\n", "\r\n", "\r"};
        const char* end = ends[corpus.Pick(3)];
        for (const std::string& line : text)
            file += line + (corpus.Pick(8) == 0 ? ends[corpus.Pick(3)] : end);
        switch (corpus.Pick(6)) {
        case 0:
            return "\xEF\xBB\xBF" + file;
        case 1:
            return statementtest::Utf16(ValidUtf8(file), corpus.Pick(2) == 0);
        default:
            return file;
        }
    }

    // `text` with every byte of 0x80 and above replaced by a two-byte UTF-8 character, so that it can
    // be saved as UTF-16.
    static std::string ValidUtf8(const std::string& text) {
        std::string valid;
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x80)
                valid += c;
            else
                valid += "\xC3\xA9";
        }
        return valid;
    }

    // What the reader made of each line of `path` and the target's log after posting its lines of
    // the account 401234 / 12345678.
    void Import(const std::string& path, std::vector<statementtest::PlainLine>& lines, std::vector<std::string>& calls,
                bool& read) {
        auto log = std::make_shared<hoststub::CallLog>();
        auto* target = new hoststub::BankStatementStub(log);
        target->AddRef();
        CJKBTransactionFile reader(path.c_str());
        read = reader.LocateRequiredColumns();
        if (read) {
            reader.LocateOptionalColumns();
            LONG sequence = 1;
            CJKBTransactionFile::LinePosting posting;
            for (LineRead lineRead;
                 (lineRead = reader.ReadPostingOfAccount("401234", "12345678", posting)) != LineRead::End;) {
                statementtest::PlainLine& line = lines.emplace_back();
                switch (lineRead) {
                case LineRead::Read:
                    line.kind = statementtest::PlainLine::Posted;
                    PostLine(target, posting, sequence++);
                    break;
                case LineRead::Blank:
                    line.kind = statementtest::PlainLine::Blank;
                    break;
                case LineRead::OtherAccount:
                    line.kind = statementtest::PlainLine::OtherAccount;
                    break;
                default:
                    line.kind = statementtest::PlainLine::Unreadable;
                    line.reason = Reason(reader.Problem().kind);
                    break;
                }
            }
        }
        target->Release();
        calls = log->Calls();
    }

    static std::string Reason(LineProblem::Kind kind) {
        switch (kind) {
        case LineProblem::TooFewFields:
            return "too few fields";
        case LineProblem::TooManyFields:
            return "too many fields";
        case LineProblem::OpenQuote:
            return "quote";
        case LineProblem::TooLong:
            return "too long";
        case LineProblem::BadAmount:
            return "amount";
        case LineProblem::NoSuchDate:
            return "no such date";
        case LineProblem::NotADate:
            return "not a date";
        default:
            return "none";
        }
    }

    statementtest::TempFiles files_;
};

std::string KindOf(const statementtest::PlainLine& line) {
    return std::to_string(static_cast<int>(line.kind)) + " " + line.reason;
}

TEST_F(ImportPathsTest, TheImportReadsAndPostsAsThePlainModel) {
    Corpus corpus(77);
    size_t posted = 0;
    size_t unreadable = 0;
    for (int file = 0; file < 80; ++file) {
        SCOPED_TRACE("file " + std::to_string(file));
        const std::string bytes = RandomFile(corpus, 5 + corpus.Pick(80));
        const std::string path = files_.Write(bytes);
        const statementtest::PlainImport model = statementtest::PlainModelImport(bytes, "401234", "12345678");
        std::vector<statementtest::PlainLine> lines;
        std::vector<std::string> calls;
        bool read = false;
        Import(path, lines, calls, read);
        ASSERT_EQ(model.read, read);
        ASSERT_EQ(model.lines.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(KindOf(model.lines[i]), KindOf(lines[i])) << "line " << i + 2 << ": " << [&] {
                std::string line = bytes;
                for (size_t skip = 0; skip < i + 1; ++skip)
                    line = line.substr(std::min(line.size(), line.find_first_of("\r\n") + 1));
                return line.substr(0, line.find_first_of("\r\n"));
            }();
            unreadable += lines[i].kind == statementtest::PlainLine::Unreadable ? 1 : 0;
        }
        ASSERT_EQ(model.calls.size(), calls.size());
        for (size_t i = 0; i < calls.size(); ++i)
            ASSERT_EQ(model.calls[i], calls[i]) << "call " << i;
        posted += calls.size();
    }
    // The corpus must reach the posting and every kind of line, not only stop at its first line.
    EXPECT_GT(posted, 1000u);
    EXPECT_GT(unreadable, 300u);
}

TEST_F(ImportPathsTest, OptionalColumnsMissingLeaveTheFurtherLinesEmpty) {
    std::vector<std::string> headings = statementtest::LayoutHeadings();
    for (std::string& heading : headings) {
        if (heading == "TEXTLINE7")
            heading = "OTHER";
    }
    std::vector<std::string> lines = {statementtest::JoinFields(headings)};
    std::map<std::string, std::string> values = {{"ACCOUNTNO", "40123412345678"}, {"VAL_DATE", "2010-05-31"},
                                                 {"FIELDAMOUN", "3.25"},          {"TEXTLINE1", ""},
                                                 {"TEXTLINE2", "  second"},       {"TEXTLINE13", "last"}};
    lines.push_back(statementtest::LineFor(headings, values));
    values["TEXTLINE1"] = "REF1";
    lines.push_back(statementtest::LineFor(headings, values));
    const std::string text = statementtest::FileText(lines);
    std::vector<statementtest::PlainLine> read;
    std::vector<std::string> calls;
    bool located = false;
    Import(files_.Write(text), read, calls, located);
    EXPECT_EQ(statementtest::PlainModelImport(text, "401234", "12345678").calls, calls);
    ASSERT_EQ(14u, calls.size());
    EXPECT_EQ("Transaction.SetDescription(\"            \")", calls[6]);
    EXPECT_EQ("Transaction.SetDescription(\"\")", calls[13]);
}

} // namespace
