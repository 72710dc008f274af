// A plain model of the statement import's reading and posting, written from the rules alone and
// sharing no code with the component, so that the tests can hold the component's one pipeline
// against it: every line of a file, what the import makes of it, and the calls it makes on the
// reconciliation target, in the stand-in target's log's words.
//
// It does everything the slow, obvious way: the whole file decoded at once, lines split one
// character at a time, every field copied out, each rule as the README states it.
#pragma once

#include <string>
#include <vector>

namespace statementtest {

// What the model makes of one line after the header.
struct PlainLine {
    enum Kind { Posted, Blank, OtherAccount, Unreadable };
    Kind kind = Blank;
    // For Unreadable: "too few fields", "too many fields", "quote", "too long", "amount", "no such
    // date", "not a date".
    std::string reason;
};

struct PlainImport {
    // Whether the file was read at all (a header of 56 fields with the seven required headings).
    bool read = false;
    std::vector<PlainLine> lines;
    // The calls on the target for the postings: AddTransaction and the six setters of each.
    std::vector<std::string> calls;
};

// The import of the file holding `bytes` for the account `sortCode` / `accountNumber`, by the
// model.
PlainImport PlainModelImport(const std::string& bytes, const std::string& sortCode, const std::string& accountNumber);

} // namespace statementtest
