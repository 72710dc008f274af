#include "modulus/ModulusTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "modulus/ShippedTables.h"

namespace {

// Two ranges in the published layout: fields padded to fixed widths, CR LF line ends.
const std::string kGoodLine =
    "040010 040014 MOD11    0    0    0    0    0    0    0    7    6    5    4    3    2    1";
// Initialised from kGoodLine, which therefore has to be defined above it. kGoodLine has no line
// end of its own, so one is added here, while both lines of the pair end in CR LF and further
// lines can be appended directly.
const std::string kGoodPair =
    kGoodLine + "\r\n" +
    "040010 040014 DBLAL    2    1    2    1    2    1    2    1    2    1    2    1    2    1\r\n";
// The last of its 18 fields is the exception, 5; the lines of the pair above have 17 fields and so
// no exception.
const std::string kTail =
    "938000 938696 MOD11    7    6    5    4    3    2    7    6    5    4    3    2    0    0   5\r\n";
// Starts with blanks, so it can follow the method directly, and has no line end, so a test can
// append an exception or a stray character to the last weight.
const std::string kWeights14 = "    0    0    0    0    0    0    0    7    6    5    4    3    2    1";

TEST(ModulusTables, ShippedTables) {
    modulus::Tables tables = modulus::LoadShippedTables();
    EXPECT_EQ(tables.Version(), "8.50");
    // Counts lines, not ranges: a range with two checks adds two rows.
    EXPECT_EQ(tables.Rows().size(), 1151u);
    EXPECT_EQ(tables.SubstitutionCount(), 21u);

    const modulus::WeightRow& first = tables.Rows().front();
    EXPECT_EQ(first.first, 10004u);
    EXPECT_EQ(first.last, 16715u);
    EXPECT_EQ(first.method, modulus::Method::Mod11);
    // Zero stands for a row without an exception. It cannot come from the text, where an exception
    // of 0 is refused.
    EXPECT_EQ(first.exception, 0);
    // Lines are counted from 1, as in the error messages.
    EXPECT_EQ(first.line, 1);
    // The fourteen weights are indexed from 0: the first six belong to the digits of the sort code
    // and the other eight to those of the account number. Index 6 is thus the first account digit
    // and index 13 the last, h.
    EXPECT_EQ(first.weights[6], 8);
    EXPECT_EQ(first.weights[13], 1);

    auto rows = tables.RowsFor(70116); // MOD11 then MOD10, with a negative weight for h
    // An assertion, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].method, modulus::Method::Mod11);
    EXPECT_EQ(rows[0].exception, 12);
    EXPECT_EQ(rows[1].method, modulus::Method::Mod10);
    EXPECT_EQ(rows[1].exception, 13);
    EXPECT_EQ(rows[1].weights[13], -1);

    // The ends of ranges, and the codes around them.
    EXPECT_EQ(tables.RowsFor(10003).size(), 0u);
    // Both ends belong to the range: the first one runs from 10004 to 16715, so those two codes
    // find its row, while 10003 and 16716 find nothing.
    EXPECT_EQ(tables.RowsFor(10004).size(), 1u);
    EXPECT_EQ(tables.RowsFor(16715).size(), 1u);
    EXPECT_EQ(tables.RowsFor(16716).size(), 0u);
    EXPECT_EQ(tables.RowsFor(0).size(), 0u);
    EXPECT_EQ(tables.RowsFor(999999).size(), 0u);
    EXPECT_EQ(tables.RowsFor(989999).size(), 2u);
}

// A file's lines in any order read the same; a range's two checks keep their order.
TEST(ModulusTables, RangesInAnyOrder) {
    // The range with the higher sort codes is put first, so the rows cannot simply be searched in
    // the order of the file.
    modulus::Tables tables = modulus::Tables::Parse(kTail + kGoodPair, "w.txt", "", "s.txt");
    ASSERT_EQ(tables.Rows().size(), 3u);
    auto rows = tables.RowsFor(40012);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].method, modulus::Method::Mod11);
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[1].method, modulus::Method::DoubleAlternate);
    EXPECT_EQ(tables.RowsFor(938000).size(), 1u);
    EXPECT_EQ(tables.RowsFor(938000)[0].exception, 5);
}

// Line ends of LF alone, blank lines, tabs and other padding read as the published layout does.
TEST(ModulusTables, OtherLayouts) {
    modulus::Tables tables = modulus::Tables::Parse("\n040010\t040014 MOD11 0 0 0 0 0 0 0 7 6 5 4 3 2 1  "
                                                    "\n\n938000 938696 MOD11 7 6 5 4 3 2 7 6 5 4 3 2 0 0 5",
                                                    "w.txt", "938173 938017\n\n938289   938068", "s.txt");
    ASSERT_EQ(tables.Rows().size(), 2u);
    EXPECT_EQ(tables.Rows()[0].line, 2);
    EXPECT_EQ(tables.Rows()[1].line, 4);
    EXPECT_EQ(tables.Rows()[1].exception, 5);
    EXPECT_EQ(tables.SubstituteFor(938289), 938068u);

    // The ends of the weights' range.
    modulus::Tables extremes = modulus::Tables::Parse(
        "040010 040014 MOD11  999  -99    0    0    0    0    0    7    6    5    4    3    2    1", "w.txt", "",
        "s.txt");
    ASSERT_EQ(extremes.Rows().size(), 1u);
    EXPECT_EQ(extremes.Rows()[0].weights[0], 999);
    EXPECT_EQ(extremes.Rows()[0].weights[1], -99);
}

// Each malformed file is refused with its file, line and problem.
TEST(ModulusTables, MalformedTables) {
    struct Case {
        const char* what;
        // The substitution text is empty where the weight table is at fault. The cases about
        // substitutions pair it with the good weight lines, so that the error can only come from
        // the second file.
        std::string weights, substitutions;
        const char* message;
    };
    // A message begins with the file and line, or with the file alone when no single line is to
    // blame, as for a table without ranges. Three cases are less plain than they look. A line one
    // weight short has 2 codes, 1 method and 13 weights, hence 16 fields. The ranges 040010-040014
    // and 040014-040020 overlap because both ends count, so they share 040014. A control character
    // is not taken as padding; it stays in the field and is printed as \x01.
    const Case cases[] = {
        {"a field short",
         kGoodPair +
             "040015 040015 MOD11    0    0    0    0    0    0    0    7    6    5    4    3    2\r\n",
         "",
         "w.txt:3: has 16 fields; a weight table line has 17 (first and last sort code, method, 14 weights) "
         "or 18 "
         "(and an exception)"},
        {"a field too many", "040015 040015 MOD11" + kWeights14 + "   5   6\r\n", "",
         "w.txt:1: has 19 fields; a weight table line has 17 (first and last sort code, method, 14 weights) "
         "or 18 "
         "(and an exception)"},
        {"a short sort code", "04001 040014 MOD11" + kWeights14, "",
         "w.txt:1: the first sort code \"04001\" is not a sort code of six digits"},
        {"a letter in a sort code", "040010 04001O MOD11" + kWeights14, "",
         "w.txt:1: the last sort code \"04001O\" is not a sort code of six digits"},
        {"a range backwards", "040014 040010 MOD11" + kWeights14, "",
         "w.txt:1: the range ends (040010) before it starts (040014)"},
        {"an unknown method", "040010 040014 Mod11" + kWeights14, "",
         "w.txt:1: the method \"Mod11\" is none of MOD10, MOD11 and DBLAL"},
        {"a weight that is no number",
         "040010 040014 MOD11    0    0    0    0    0    0    0    7    6    5    4    3    +2    1", "",
         "w.txt:1: the weight of g \"+2\" is not a whole number from -99 to 999"},
        {"a weight of four digits",
         "040010 040014 MOD11 1000    0    0    0    0    0    0    7    6    5    4    3    2    1", "",
         "w.txt:1: the weight of u \"1000\" is not a whole number from -99 to 999"},
        {"a weight below -99",
         "040010 040014 MOD11    0    0    0    0    0    0    0    7    6    5    4    3    2 -100", "",
         "w.txt:1: the weight of h \"-100\" is not a whole number from -99 to 999"},
        {"a lone minus",
         "040010 040014 MOD11    0    0    0    0    0    0    0    7    6    5    4    3    2    -", "",
         "w.txt:1: the weight of h \"-\" is not a whole number from -99 to 999"},
        {"a negative double alternate weight",
         "040010 040014 DBLAL    2    1    2    1    2    1    2    1    2    1    2    1    2   -1", "",
         "w.txt:1: the weight of h is negative, which a DBLAL check cannot use"},
        {"an exception the rules do not have", "040010 040014 MOD11" + kWeights14 + "  15", "",
         "w.txt:1: the exception \"15\" is not one of the exceptions 1 to 14"},
        {"exception 0", "040010 040014 MOD11" + kWeights14 + "   0", "",
         "w.txt:1: the exception \"0\" is not one of the exceptions 1 to 14"},
        {"a control character", "040010 040014 MOD11" + kWeights14 + "\x01", "",
         "w.txt:1: the weight of h \"1\\x01\" is not a whole number from -99 to 999"},
        {"ranges that overlap", kGoodPair + "040014 040020 MOD11" + kWeights14, "",
         "w.txt:3: the range 040014-040020 overlaps 040010-040014 of line 1"},
        {"a third check", kGoodPair + kGoodLine, "",
         "w.txt:3: a third check for 040010-040014 (lines 1 and 2); a range has one check or two"},
        {"no ranges at all", "\r\n\r\n", "", "w.txt: has no ranges"},
        {"a substitution short of a field", kGoodPair, "938173 938017\r\n938289\r\n",
         "s.txt:2: has 1 fields; a substitution line has 2 (the sort code and the one to check in its "
         "place)"},
        {"a substitute that is no sort code", kGoodPair, "938173 93801\r\n",
         "s.txt:1: the substitute sort code \"93801\" is not a sort code of six digits"},
        {"a sort code substituted twice", kGoodPair, "938173 938017\r\n938289 938068\r\n938173 938018\r\n",
         "s.txt: substitutes 938173 more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            modulus::Tables::Parse(c.weights, "w.txt", c.substitutions, "s.txt");
            // Reached only if nothing was thrown. An exception of another type passes the handler
            // below and fails the test as well.
            ADD_FAILURE() << "read without an error";
        } catch (const modulus::TableError& error) {
            // Both sides are character pointers, so the texts have to be compared; EXPECT_EQ would
            // compare the addresses.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ModulusTables, Manifests) {
    // One text with several liberties at once: a comment, a blank line, blanks before a name and
    // after a value, both kinds of line end, and none after the last line. The value "VALACDOS.txt
    // " is expected without its trailing blank.
    modulus::Manifest manifest = modulus::ParseManifest(
        "# a comment\r\n\r\n  version=9.00\r\nweights=VALACDOS.txt \nsubstitutions=SCSUBTAB.txt",
        "manifest.txt");
    EXPECT_EQ(manifest.version, "9.00");
    EXPECT_EQ(manifest.weightsFile, "VALACDOS.txt");
    EXPECT_EQ(manifest.substitutionsFile, "SCSUBTAB.txt");

    const std::string complete = "version=9.00\nweights=w.txt\nsubstitutions=s.txt\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"no version", "weights=w.txt\nsubstitutions=s.txt\n", "manifest.txt: names no version"},
        {"no substitutions", "version=1\nweights=w.txt\n", "manifest.txt: names no substitutions"},
        {"an empty version", "version=\n",
         "manifest.txt:1: version \"\" is not a version (letters, digits, \".\", \"-\" and \"_\")"},
        {"a version with a quote", "version=8\"50\n",
         "manifest.txt:1: version \"8\\x2250\" is not a version (letters, digits, \".\", \"-\" and \"_\")"},
        {"a name given twice", complete + "weights=x.txt\n",
         "manifest.txt:4: weights is given again (first on line 2)"},
        {"an unknown name", complete + "checksum=0\n",
         "manifest.txt:4: unknown name \"checksum\" (version, weights and substitutions are known)"},
        {"no equals sign", "version 9.00\n",
         "manifest.txt:1: \"version 9.00\" is not of the form name=value"},
        {"a file in another folder", "weights=../w.txt\n",
         "manifest.txt:1: weights \"../w.txt\" is not the plain name of a file beside the manifest"},
        {"a file name with a blank", "substitutions=s s.txt\n",
         "manifest.txt:1: substitutions \"s s.txt\" is not the plain name of a file beside the manifest"},
        {"the folder itself", "weights=..\n",
         "manifest.txt:1: weights \"..\" is not the plain name of a file beside the manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            modulus::ParseManifest(c.text, "manifest.txt");
            ADD_FAILURE() << "read without an error";
        } catch (const modulus::TableError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Load reads the manifest, then the files it names; a table's error names that table's file.
TEST(ModulusTables, LoadThroughTheManifest) {
    std::map<std::string, std::string> files = {
        {"manifest.txt", "version=0.1\nweights=w.txt\nsubstitutions=s.txt\n"},
        {"w.txt", kGoodPair + kTail},
        {"s.txt", "938173 938017\r\n"},
    };
    // Captures the map by reference, so the second Load below sees the line added after the first
    // one. A name that is not in the map throws, so a request for a wrong file cannot pass for an
    // empty one.
    auto read = [&](const std::string& name) {
        auto found = files.find(name);
        if (found == files.end())
            throw modulus::TableError(name, 0, "no such file");
        return found->second;
    };
    modulus::Tables tables = modulus::Tables::Load(read);
    // The version comes from the manifest; the table texts in the map do not state one.
    EXPECT_EQ(tables.Version(), "0.1");
    EXPECT_EQ(tables.Rows().size(), 3u);
    EXPECT_EQ(tables.SubstituteFor(938173), 938017u);

    files["w.txt"] += "bad\r\n";
    try {
        modulus::Tables::Load(read);
        ADD_FAILURE() << "read without an error";
    } catch (const modulus::TableError& error) {
        // The table's own name is expected and not that of the manifest through which it was
        // found.
        EXPECT_EQ(error.File(), "w.txt");
        EXPECT_EQ(error.Line(), 4);
    }
}

TEST(ModulusTables, ShippedFiles) {
    // The first 15 characters are two codes of six digits, the blank between them and the CR LF.
    // The text is thus handed out with its line ends unchanged, on which tests that search it for
    // whole lines depend.
    EXPECT_EQ(modulus::ShippedTableFile("scsubtab.txt").substr(0, 15), "938173 938017\r\n");
    // An unknown name throws and does not yield an empty text. "VALACDOS.txt" serves as a name in
    // the manifest test but is not the name of a shipped table.
    EXPECT_THROW(modulus::ShippedTableFile("VALACDOS.txt"), modulus::TableError);
}

} // namespace
