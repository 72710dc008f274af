// The statement reader's fast paths against plain ones, on a seeded random corpus: the one-walk field
// boundaries (with and without vector instructions) against a plain character-by-character
// CountFields and GetField kept here; and the import's line-by-line posting (ReadPostingOfAccount
// with PostLine) against the plain record path (ReadRecord, MatchesAccount, PostTransaction), call
// for call in the stand-in target's log.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/StatementFiles.h"
#include "hoststub/StatementStubs.h"
#include "statements/StatementImport.h"
#include "statements/StatementPosting.h"
#include "statements/StatementText.h"
#include "statements/TransactionFile.h"

namespace {

// The plain rules, one character at a time: a double quote toggles the quoted state; a separator
// outside quotes ends a field.
LONG PlainCountFields(const std::string& line, char separator, bool& inQuotes) {
    LONG count = 1;
    for (char c : line) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == separator && !inQuotes)
            ++count;
    }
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
        std::uniform_int_distribution<size_t> piece(0, sizeof kPieces - 2);
        std::string line(length(random_), ' ');
        for (char& c : line)
            c = kPieces[piece(random_)];
        return line;
    }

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
                    continue; // GetField always starts outside quotes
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
        const size_t zeroAt = static_cast<size_t>(n) % (line.size() + 1);
        line.insert(zeroAt, 1, '\0');
        for (Walk walk : {Walk(FindFieldEnds), Walk(FindFieldEndsPortable)}) {
            SCOPED_TRACE("line " + std::to_string(n) + ", zero byte at " + std::to_string(zeroAt));
            std::vector<LONG> whole(line.size() + 1);
            std::vector<LONG> prefix(line.size() + 1);
            bool wholeQuoted = false;
            bool prefixQuoted = false;
            const LONG found = walk(line.data(), line.size(), ',', whole.data(), wholeQuoted);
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
    // over-long values, now and then a line with too few fields, a blank line or a very long line.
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
            values["ENTRYDATE"] = corpus.Value("31/05/2010");
            values["XACTTYPE"] = corpus.Value("CHQ");
            const char* dates[] = {"2010-05-31", "31/05/2010", "1/5/10",     "\"31/05/2010\"", "0/0/0",
                                   "2010-13-40", "31/02/2020", "00/00/0000", "a/b/c/d/e"};
            values["VAL_DATE"] = dates[corpus.Pick(std::size(dates))];
            const char* amounts[] = {"-12.50", "\"1,234.56\"", "7.5",  "",    "\"\"", "0.000005",
                                     "1e3",    "abc",          "1e309", "\"-\"", "1,23", " 12 "};
            values["FIELDAMOUN"] = amounts[corpus.Pick(std::size(amounts))];
            values["ACCNAME"] = corpus.Value("Smith, J");
            for (int line = 1; line <= 13; ++line) {
                if (corpus.Pick(3) != 0)
                    values["TEXTLINE" + std::to_string(line)] = corpus.Value(corpus.Line(30));
            }
            std::string line = statementtest::LayoutLine(values);
            if (kind == 2)
                line += std::string(2100, 'Z'); // longer than 2047 characters: not read
            if (kind == 3)
                line += "\r";
            text.push_back(line);
        }
        return statementtest::FileText(text);
    }

    // The target's log after posting `path`'s lines of the account 401234 / 12345678, one way or the
    // other; `reads` counts the lines posted.
    std::vector<std::string> Post(const std::string& path, bool fast, size_t& reads) {
        auto log = std::make_shared<hoststub::CallLog>();
        auto* target = new hoststub::BankStatementStub(log);
        target->AddRef();
        const CString sortCode("401234");
        const CString accountNumber("12345678");
        CJKBTransactionFile reader(path.c_str());
        reads = 0;
        if (reader.LocateRequiredColumns()) {
            reader.LocateOptionalColumns();
            LONG sequence = 1;
            if (fast) {
                CJKBTransactionFile::LinePosting posting;
                for (LineRead read; (read = reader.ReadPostingOfAccount(sortCode, accountNumber, posting)) !=
                                    LineRead::End;) {
                    if (read == LineRead::Read) {
                        ++reads;
                        PostLine(target, posting, sequence++);
                    }
                }
            } else {
                CTransactionRecord record;
                for (;;) {
                    if (reader.ReadRecord(record)) {
                        if (MatchesAccount(record, sortCode, accountNumber)) {
                            ++reads;
                            PostTransaction(target, record, sequence++);
                        }
                    } else if (reader.LastRead() == LineRead::End) {
                        break;
                    }
                }
            }
        }
        target->Release();
        return log->Calls();
    }

    statementtest::TempFiles files_;
};

TEST_F(ImportPathsTest, LineByLinePostingMakesThePlainRecordPathsCalls) {
    Corpus corpus(77);
    size_t posted = 0;
    for (int file = 0; file < 60; ++file) {
        SCOPED_TRACE("file " + std::to_string(file));
        const std::string path = files_.Write(RandomFile(corpus, 5 + corpus.Pick(80)));
        size_t plainReads = 0;
        size_t fastReads = 0;
        std::vector<std::string> plain = Post(path, false, plainReads);
        std::vector<std::string> fast = Post(path, true, fastReads);
        EXPECT_EQ(plainReads, fastReads);
        ASSERT_EQ(plain.size(), fast.size());
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(plain[i], fast[i]) << "call " << i;
        posted += plain.size();
    }
    // The corpus must reach the posting, not only stop at its first line.
    EXPECT_GT(posted, 600u);
}

TEST_F(ImportPathsTest, OptionalColumnsMissingLeaveTheFurtherLinesEmptyOnBothPaths) {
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
    const std::string path = files_.Write(statementtest::FileText(lines));
    size_t plainReads = 0;
    size_t fastReads = 0;
    std::vector<std::string> plain = Post(path, false, plainReads);
    EXPECT_EQ(plain, Post(path, true, fastReads));
    EXPECT_EQ(2u, plainReads);
    EXPECT_EQ(2u, fastReads);
    ASSERT_EQ(14u, plain.size());
    EXPECT_EQ("Transaction.SetDescription(\"            \")", plain[6]);
    EXPECT_EQ("Transaction.SetDescription(\"\")", plain[13]);
}

} // namespace
