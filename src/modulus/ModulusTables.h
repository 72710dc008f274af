// The published modulus checking tables, read from their text files.
//
// The weight table (valacdos) has one line per check: the first and last sort code of a range, the
// method (MOD10, MOD11 or DBLAL), fourteen weights for the digits u v w x y z of the sort code and
// a b c d e f g h of the account number, and an exception number where the check has one:
//
//     040010 040014 MOD11    0    0    0    0    0    0    0    7    6    5    4    3    2    1
//     040010 040014 DBLAL    2    1    2    1    2    1    2    1    2    1    2    1    2    1
//     938000 938696 MOD11    7    6    5    4    3    2    7    6    5    4    3    2    0    0   5
//
// A range with two lines has two checks, the first line's first. The substitution table (scsubtab)
// has one line per sort code that exception 5 checks as another: "938173 938017".
//
// A manifest names the version and the two files, so that a newer edition can be read from a folder
// without a new program:
//
//     version=8.50
//     weights=valacdos-v8-50.txt
//     substitutions=scsubtab.txt
//
// Everything here is plain text in, values out: no files are opened. A table that cannot be read
// the one way the rules allow is refused whole with a TableError naming the file and line, since a
// check against a table read by guesswork would call good accounts bad or bad ones good.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace modulus {

enum class Method : std::uint8_t { Mod10, Mod11, DoubleAlternate };

// The method's name as the tables write it: "MOD10", "MOD11", "DBLAL".
const char* MethodName(Method method);

// The digit positions u..z of the sort code and a..h of the account number, 0 to 13.
constexpr std::size_t kDigits = 14;

// One line of the weight table.
struct WeightRow {
    std::uint32_t first = 0, last = 0; // the sort code range, both ends included
    Method method = Method::Mod11;
    std::array<std::int16_t, kDigits> weights{};
    std::uint8_t exception = 0; // 1 to 14, 0 for none
    int line = 0;               // in its file, for messages
};

// A table file that does not follow the published format, or a manifest that does not name what it
// must. what() reads "FILE:LINE: problem" (without ":LINE" for a problem of the whole file).
class TableError : public std::runtime_error {
public:
    TableError(const std::string& file, int line, const std::string& problem);
    const std::string& File() const { return file_; }
    int Line() const { return line_; }
    const std::string& Problem() const { return problem_; }

private:
    std::string file_;
    int line_;
    std::string problem_;
};

// The name of the manifest in a folder of tables.
inline constexpr const char* kManifestName = "manifest.txt";

struct Manifest {
    std::string version;
    std::string weightsFile;
    std::string substitutionsFile;
};

// Reads a manifest: "name=value" lines (version, weights, substitutions, each once), blank lines
// and lines starting with "#" ignored. The file names are plain names of files beside the manifest;
// the version is letters, digits, ".", "-" and "_".
Manifest ParseManifest(std::string_view text, const std::string& fileName);

class Tables {
public:
    // No ranges at all: every sort code is one that cannot be checked.
    Tables() = default;

    // Reads both tables; throws TableError for the first line that breaks the format, and for
    // ranges that overlap or a range with more than two checks.
    static Tables Parse(std::string_view weightText, const std::string& weightFile,
                        std::string_view substitutionText, const std::string& substitutionFile);

    // Reads the manifest named kManifestName and the two tables it names through `read`, which
    // gives a file's bytes by name (or throws). The version comes from the manifest.
    static Tables Load(const std::function<std::string(const std::string& name)>& read);

    // The checks of the range holding `sortCode`, in order: none, one or two.
    std::span<const WeightRow> RowsFor(std::uint32_t sortCode) const;

    // The sort code that exception 5 checks in place of `sortCode`, if the substitution table has one.
    std::optional<std::uint32_t> SubstituteFor(std::uint32_t sortCode) const;

    const std::vector<WeightRow>& Rows() const { return rows_; }
    std::size_t SubstitutionCount() const { return substitutions_.size(); }
    const std::string& Version() const { return version_; }

private:
    struct Range {
        std::uint32_t first, last;
        std::uint32_t index, count; // into rows_
    };

    std::vector<WeightRow> rows_; // sorted by range, a range's checks in their file's order
    std::vector<Range> ranges_;   // sorted, disjoint
    std::vector<std::pair<std::uint32_t, std::uint32_t>> substitutions_; // sorted by original
    std::string version_;
};

} // namespace modulus
