// The modulus checking tables' reader: the input is read as a weight table, as a substitution table
// and as a manifest. Each either reads or throws TableError naming its file; nothing else may escape
// (libFuzzer reports any other exception as a crash). A weight table that reads keeps to its file:
// every line's range finds that line among at most two checks, and the check runs on every range
// with account numbers taken from the input.
#include <algorithm>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "modulus/ModulusCheck.h"

namespace {

// Two ranges of the published table, for reading the input as the other file.
const char kWeights[] =
    "938000 938696 MOD11    7    6    5    4    3    2    7    6    5    4    3    2    0    0   5\r\n"
    "938000 938696 DBLAL    2    1    2    1    2    1    2    1    2    1    2    1    2    0   5\r\n";

bool NamesFile(const modulus::TableError& error, const char* file) {
    return error.File() == file && std::string(error.what()).starts_with(std::string(file) + ":");
}

modulus::SortCode SortCodeOf(std::uint32_t value) {
    modulus::SortCode code;
    for (size_t i = 6; i-- > 0; value /= 10)
        code.digits[i] = static_cast<std::uint8_t>(value % 10);
    return code;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        modulus::Tables tables = modulus::Tables::Parse(text, "w.txt", "938173 938017\r\n", "s.txt");
        fuzz::Check(!tables.Rows().empty(), "a table that reads has a range");
        modulus::AccountNumber account;
        for (size_t i = 0; i < 8; ++i)
            account.digits[i] = static_cast<std::uint8_t>(i < size ? data[i] % 10 : 0);
        for (const modulus::WeightRow& row : tables.Rows()) {
            fuzz::Check(row.first <= row.last && row.last <= 999999, "a range of sort codes");
            fuzz::Check(row.exception <= 14 && row.line >= 1,
                        "an exception of the rules, on a line of the file");
            for (std::uint32_t code : {row.first, row.last}) {
                auto rows = tables.RowsFor(code);
                fuzz::Check(rows.size() == 1 || rows.size() == 2, "a range has one check or two");
                fuzz::Check(
                    std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.line == row.line; }),
                    "a line's range finds that line");
                modulus::Result result = modulus::Check(tables, SortCodeOf(code), account);
                fuzz::Check(result.outcome != modulus::Outcome::NotCheckable ||
                                result.unchecked == modulus::Unchecked::ForeignCurrency,
                            "a sort code of a range is checked");
            }
            if (row.first > 0)
                modulus::Check(tables, SortCodeOf(row.first - 1), account);
        }
    } catch (const modulus::TableError& error) {
        fuzz::Check(NamesFile(error, "w.txt"), "an error that names the weight table");
    }

    try {
        modulus::Tables tables = modulus::Tables::Parse(kWeights, "w.txt", text, "s.txt");
        fuzz::Check(tables.Rows().size() == 2, "the weight table unchanged");
    } catch (const modulus::TableError& error) {
        fuzz::Check(NamesFile(error, "s.txt"), "an error that names the substitution table");
    }

    try {
        modulus::Manifest manifest = modulus::ParseManifest(text, "manifest.txt");
        for (const std::string* name : {&manifest.weightsFile, &manifest.substitutionsFile})
            fuzz::Check(!name->empty() && name->find('/') == std::string::npos, "a plain file name");
        fuzz::Check(!manifest.version.empty(), "a version");
    } catch (const modulus::TableError& error) {
        fuzz::Check(NamesFile(error, "manifest.txt"), "an error that names the manifest");
    }
    return 0;
}
