/*
 * Reads the manifest, the weight table and the substitution list from text, and answers look-ups
 * by sort code. Load has the manifest name the two other files and hands their texts to Parse,
 * which cuts them into lines and fields, turns these into numbers, sorts them and groups the
 * weight rows into ranges. The first thing found wrong ends the reading with a TableError that
 * names the file and, where one line is to blame, the line. RowsFor and SubstituteFor search by
 * halving, so they depend on the order and the absence of overlaps and repeats that Parse
 * establishes.
 */
#include "modulus/ModulusTables.h"

#include <algorithm>

namespace modulus {

namespace {

// The published weights are three-digit signed integers in four characters.
constexpr int kLowestWeight = -99;
// SmallNumber lets through any three digits with a sign, so -100 to -999 are stopped only by the
// lower limit. Both limits fit the std::int16_t a weight is stored in.
constexpr int kHighestWeight = 999;
constexpr int kHighestException = 14;

std::string Place(const std::string& file, int line) {
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

// Makes text from a file fit for a message: whatever is not printable ASCII, and the quote and
// backslash themselves, become \x and two hex digits, so a tab shows as \x09.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            static const char hex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += hex[u >> 4];
            quoted += hex[u & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string SortCodeText(std::uint32_t code) {
    std::string text = std::to_string(code);
    // Puts back the leading zeros a number loses: 89999 becomes "089999". The code must have at
    // most six digits, as those from SortCodeField do, because the unsigned subtraction would wrap
    // for a longer one.
    return std::string(6 - text.size(), '0') + text;
}

// Walks a text line by line, numbering lines from 1. A line ends at LF; a CR before it belongs to
// the line end (the published files have CR LF line ends).
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        if (position_ >= text_.size())
            return false;
        size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(position_, end - position_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Steps over the LF. After a last line without one the position ends up one past the size,
        // hence the >= in the test above; a text that ends in LF yields no extra empty line.
        position_ = end + 1;
        ++number_;
        return true;
    }

    int Number() const { return number_; }

private:
    std::string_view text_;
    size_t position_ = 0;
    int number_ = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The line's fields, separated by blanks. The published files pad their fields to fixed widths with
// blanks; reading by separators takes the same fields from a file saved with other padding.
std::vector<std::string_view> Fields(std::string_view line) {
    // The fields are views into the line, so they last only as long as the text it was cut from. A
    // line of blanks gives no fields, which Parse takes as a line to skip.
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool IsDigits(std::string_view text) {
    // The test for empty is needed because all_of holds for an empty range.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint32_t SortCodeField(std::string_view field, const char* what, const std::string& file, int line) {
    // Exactly six digits keep the value at 999999 or less, which SortCodeText relies on, and make
    // a sort code that lost its leading zero an error instead of a different number.
    if (field.size() != 6 || !IsDigits(field))
        throw TableError(file, line,
                         std::string(what) + " " + Quoted(field) + " is not a sort code of six digits");
    std::uint32_t code = 0;
    for (char c : field)
        code = code * 10 + static_cast<std::uint32_t>(c - '0');
    return code;
}

// A whole number of at most three digits, with a minus sign where `signedAllowed`.
std::optional<int> SmallNumber(std::string_view field, bool signedAllowed) {
    // Where no sign is allowed the minus stays in the field and IsDigits then refuses it. A minus
    // alone leaves an empty field, which is refused too.
    bool negative = signedAllowed && !field.empty() && field.front() == '-';
    if (negative)
        field.remove_prefix(1);
    if (field.size() > 3 || !IsDigits(field))
        return std::nullopt;
    int value = 0;
    for (char c : field)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// In the order of the weights in a line, so that index i names the weight being read: 0 is u, 6 is
// a and 13 is h.
constexpr const char* kDigitNames = "uvwxyzabcdefgh";

WeightRow ParseWeightLine(const std::vector<std::string_view>& fields, const std::string& file, int line) {
    constexpr size_t kWithoutException = 3 + kDigits;
    if (fields.size() != kWithoutException && fields.size() != kWithoutException + 1)
        throw TableError(file, line,
                         "has " + std::to_string(fields.size()) +
                             " fields; a weight table line has 17 (first and last sort code, method, 14 "
                             "weights) or 18 (and an exception)");
    WeightRow row;
    row.line = line;
    row.first = SortCodeField(fields[0], "the first sort code", file, line);
    row.last = SortCodeField(fields[1], "the last sort code", file, line);
    // Equal ends are allowed: they make a range of a single sort code.
    if (row.last < row.first)
        throw TableError(file, line,
                         "the range ends (" + SortCodeText(row.last) + ") before it starts (" +
                             SortCodeText(row.first) + ")");
    if (fields[2] == "MOD10")
        row.method = Method::Mod10;
    else if (fields[2] == "MOD11")
        row.method = Method::Mod11;
    else if (fields[2] == "DBLAL")
        row.method = Method::DoubleAlternate;
    else
        throw TableError(file, line,
                         "the method " + Quoted(fields[2]) + " is none of MOD10, MOD11 and DBLAL");
    for (size_t i = 0; i < kDigits; ++i) {
        std::optional<int> weight = SmallNumber(fields[3 + i], true);
        std::string name = std::string("the weight of ") + kDigitNames[i];
        if (!weight || *weight < kLowestWeight || *weight > kHighestWeight)
            throw TableError(file, line,
                             name + " " + Quoted(fields[3 + i]) + " is not a whole number from -99 to 999");
        // The double alternate method adds the digits of each product; the rules say nothing of the
        // digits of a negative one, so such a line has no one meaning.
        if (*weight < 0 && row.method == Method::DoubleAlternate)
            throw TableError(file, line, name + " is negative, which a DBLAL check cannot use");
        row.weights[i] = static_cast<std::int16_t>(*weight);
    }
    // With 17 fields row.exception keeps the value WeightRow gives it. An exception written as 0
    // is refused, so a line without one has to leave the field out.
    if (fields.size() == kWithoutException + 1) {
        std::optional<int> exception = SmallNumber(fields.back(), false);
        if (!exception || *exception < 1 || *exception > kHighestException)
            throw TableError(file, line,
                             "the exception " + Quoted(fields.back()) +
                                 " is not one of the exceptions 1 to 14");
        row.exception = static_cast<std::uint8_t>(*exception);
    }
    return row;
}

} // namespace

const char* MethodName(Method method) {
    switch (method) {
    case Method::Mod10:
        return "MOD10";
    case Method::Mod11:
        return "MOD11";
    case Method::DoubleAlternate:
        return "DBLAL";
    }
    return "?";
}

TableError::TableError(const std::string& file, int line, const std::string& problem)
    : std::runtime_error(Place(file, line) + ": " + problem), file_(file), line_(line), problem_(problem) {}

Manifest ParseManifest(std::string_view text, const std::string& fileName) {
    Manifest manifest;
    struct Key {
        const char* name;
        std::string Manifest::*value;
        bool isFile;
        // Where the name was first given; 0 means not yet, which serves both the test for repeats
        // and the one for missing names at the end.
        int line = 0;
    };
    Key keys[] = {{"version", &Manifest::version, false},
                  {"weights", &Manifest::weightsFile, true},
                  {"substitutions", &Manifest::substitutionsFile, true}};
    Lines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        // Only blanks at the ends of the line go. Those around the equals sign stay in the name or
        // the value, so "version = 1" fails with the unknown name "version ".
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && IsBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // The first equals sign parts name from value. A later one belongs to the value, where a
        // file name may hold it and a version may not.
        size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw TableError(fileName, lines.Number(), Quoted(line) + " is not of the form name=value");
        std::string_view name = line.substr(0, equals);
        std::string_view value = line.substr(equals + 1);
        Key* key =
            std::find_if(std::begin(keys), std::end(keys), [&](const Key& k) { return name == k.name; });
        if (key == std::end(keys))
            throw TableError(fileName, lines.Number(),
                             "unknown name " + Quoted(name) +
                                 " (version, weights and substitutions are known)");
        if (key->line != 0)
            throw TableError(fileName, lines.Number(),
                             std::string(key->name) + " is given again (first on line " +
                                 std::to_string(key->line) + ")");
        // These names go to the caller's read function as they stand, so separators, colons,
        // blanks and the two dot names are refused to keep them from pointing to another
        // directory.
        bool plainName = !value.empty() && value != "." && value != ".." &&
                         std::all_of(value.begin(), value.end(), [](char c) {
                             auto u = static_cast<unsigned char>(c);
                             return u > 0x20 && u < 0x7F && c != '/' && c != '\\' && c != ':';
                         });
        // A version is shown as it is, in text and in JSON: letters, digits and . - _ only.
        bool versionText = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                   c == '-' || c == '_';
        });
        if (key->isFile ? !plainName : !versionText)
            throw TableError(fileName, lines.Number(),
                             std::string(key->name) + " " + Quoted(value) +
                                 (key->isFile
                                      ? " is not the plain name of a file beside the manifest"
                                      : " is not a version (letters, digits, \".\", \"-\" and \"_\")"));
        manifest.*(key->value) = std::string(value);
        key->line = lines.Number();
    }
    for (const Key& key : keys) {
        if (key.line == 0)
            throw TableError(fileName, 0, std::string("names no ") + key.name);
    }
    return manifest;
}

Tables Tables::Parse(std::string_view weightText, const std::string& weightFile,
                     std::string_view substitutionText, const std::string& substitutionFile) {
    Tables tables;
    Lines lines(weightText);
    std::string_view line;
    while (lines.Next(line)) {
        std::vector<std::string_view> fields = Fields(line);
        if (!fields.empty())
            tables.rows_.push_back(ParseWeightLine(fields, weightFile, lines.Number()));
    }
    // A weight table without rows is an error, whereas a substitution text without lines is
    // accepted and simply gives no substitutes.
    if (tables.rows_.empty())
        throw TableError(weightFile, 0, "has no ranges");

    // The published file is in sort code order; a file that is not is read the same, its checks for
    // one range kept in their order.
    std::stable_sort(tables.rows_.begin(), tables.rows_.end(),
                     [](const WeightRow& a, const WeightRow& b) { return a.first < b.first; });
    // Joins neighbouring rows with the same first and last sort code into one range, which keeps
    // the index of its first row and a count of 1 or 2. The sort has put rows with equal starts
    // together, in file order, so the first check of a range is the one that came first in the
    // file.
    for (std::uint32_t i = 0; i < tables.rows_.size(); ++i) {
        const WeightRow& row = tables.rows_[i];
        if (!tables.ranges_.empty()) {
            Range& previous = tables.ranges_.back();
            const WeightRow& previousRow = tables.rows_[previous.index];
            if (row.first == previous.first && row.last == previous.last) {
                if (previous.count == 2)
                    throw TableError(
                        weightFile, row.line,
                        "a third check for " + SortCodeText(row.first) + "-" + SortCodeText(row.last) +
                            " (lines " + std::to_string(previousRow.line) + " and " +
                            std::to_string(tables.rows_[i - 1].line) + "); a range has one check or two");
                ++previous.count;
                continue;
            }
            // Comparing with the last range is enough, since the rows come by rising start and the
            // ranges before it are already known to be apart. After 100000-199999, a row starting
            // at 199999 is refused and one at 200000 is not. Rows with the same start but
            // different ends are refused here too.
            if (row.first <= previous.last)
                throw TableError(weightFile, row.line,
                                 "the range " + SortCodeText(row.first) + "-" + SortCodeText(row.last) +
                                     " overlaps " + SortCodeText(previous.first) + "-" +
                                     SortCodeText(previous.last) + " of line " +
                                     std::to_string(previousRow.line));
        }
        tables.ranges_.push_back({row.first, row.last, i, 1});
    }

    Lines substitutionLines(substitutionText);
    while (substitutionLines.Next(line)) {
        std::vector<std::string_view> fields = Fields(line);
        if (fields.empty())
            continue;
        int number = substitutionLines.Number();
        if (fields.size() != 2)
            throw TableError(
                substitutionFile, number,
                "has " + std::to_string(fields.size()) +
                    " fields; a substitution line has 2 (the sort code and the one to check in its place)");
        std::uint32_t original = SortCodeField(fields[0], "the original sort code", substitutionFile, number);
        std::uint32_t substitute =
            SortCodeField(fields[1], "the substitute sort code", substitutionFile, number);
        tables.substitutions_.emplace_back(original, substitute);
    }
    std::stable_sort(tables.substitutions_.begin(), tables.substitutions_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // After the sort, equal originals stand side by side. A repeat is refused even when both lines
    // give the same substitute, and it is reported without a line because the pairs do not keep
    // theirs.
    auto repeated = std::adjacent_find(tables.substitutions_.begin(), tables.substitutions_.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; });
    if (repeated != tables.substitutions_.end())
        throw TableError(substitutionFile, 0,
                         "substitutes " + SortCodeText(repeated->first) + " more than once");
    return tables;
}

Tables Tables::Load(const std::function<std::string(const std::string& name)>& read) {
    // The manifest has to be read first, as it gives the names for the other two reads. The texts
    // stay in local strings because Parse works on views into them.
    Manifest manifest = ParseManifest(read(kManifestName), kManifestName);
    std::string weights = read(manifest.weightsFile);
    std::string substitutions = read(manifest.substitutionsFile);
    Tables tables = Parse(weights, manifest.weightsFile, substitutions, manifest.substitutionsFile);
    // Parse knows nothing of the version, so only tables made through Load get one from a
    // manifest.
    tables.version_ = manifest.version;
    return tables;
}

// The span points into rows_, so it must not outlive these tables. An empty span means that no
// range holds the sort code.
std::span<const WeightRow> Tables::RowsFor(std::uint32_t sortCode) const {
    // The last range starting at or before the sort code is the only one that can hold it.
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), sortCode,
                                  [](std::uint32_t code, const Range& range) { return code < range.first; });
    if (after == ranges_.begin())
        return {};
    const Range& range = *(after - 1);
    // The sort code lies in a gap or after the last range. With the ranges 100000-149999 and
    // 200000-249999, 170000 finds the first of them and fails here.
    if (sortCode > range.last)
        return {};
    return std::span<const WeightRow>(rows_.data() + range.index, range.count);
}

std::optional<std::uint32_t> Tables::SubstituteFor(std::uint32_t sortCode) const {
    auto found = std::lower_bound(substitutions_.begin(), substitutions_.end(), sortCode,
                                  [](const auto& entry, std::uint32_t code) { return entry.first < code; });
    // The search stops at the first entry not below the sort code, which may be a higher one, so
    // equality has to be tested as well.
    if (found == substitutions_.end() || found->first != sortCode)
        return std::nullopt;
    return found->second;
}

} // namespace modulus
