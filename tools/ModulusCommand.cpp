#include "ModulusCommand.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "BatchCsv.h"
#include "JsonOutput.h"
#include "modulus/ModulusCheck.h"
#include "modulus/ShippedTables.h"

namespace dorvnet {

namespace {

// The published weight table is about 110 KB; a file far larger is not a table.
constexpr std::uint64_t kMaxTableFileBytes = 16ull << 20;

} // namespace

modulus::Tables LoadModulusTables(const CommandLine& line) {
    if (!line.Has("--modulus-tables")) {
        // The built-in tables are read by the tests of every build; a fault here is dorvnet's own.
        return modulus::LoadShippedTables();
    }
    std::string folder = line.Option("--modulus-tables");
    if (folder.empty())
        throw UsageError("--modulus-tables needs a folder");
    // Either slash counts as a separator, so the name can be appended directly: "tables" becomes
    // "tables/", while "tables/" stays as it is.
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    try {
        // The table loader asks for its files by bare name; this callback adds the folder and
        // applies the size limit. It captures by reference, so it must not outlive this call.
        return modulus::Tables::Load(
            [&](const std::string& name) { return ReadWholeFile(folder + name, kMaxTableFileBytes); });
    } catch (const modulus::TableError& error) {
        // The folder is put back in front of the bare name, so the message gives the path that was
        // opened. The column is passed as 0 because the table error supplies a line and no column.
        throw InputError(folder + error.File(), error.Line(), 0, error.Problem());
    }
}

namespace {

const char* UncheckedReason(modulus::Unchecked unchecked) {
    switch (unchecked) {
    case modulus::Unchecked::NoRange:
        return "the sort code is in no range of the tables";
    case modulus::Unchecked::ForeignCurrency:
        return "a foreign currency account";
    case modulus::Unchecked::None:
        break;
    }
    // Reached for None. The JSON output asks for a reason when the outcome is NotCheckable and
    // writes null otherwise.
    return "";
}

} // namespace

int Modulus(CommandLine& line) {
    std::string sortCodeText = line.Positional("SORTCODE");
    std::string accountText = line.Positional("ACCOUNTNO");
    line.Finish();
    std::optional<modulus::SortCode> sortCode = modulus::ParseSortCode(sortCodeText);
    if (!sortCode)
        throw UsageError("SORTCODE \"" + sortCodeText +
                         "\" is not a sort code of six digits (123456 or 12-34-56)");
    std::optional<modulus::AccountNumber> account = modulus::ParseAccountNumber(accountText);
    if (!account)
        throw UsageError(
            "ACCOUNTNO \"" + accountText +
            "\" is not an account number of eight digits (numbers of other lengths are not converted)");
    modulus::Tables tables = LoadModulusTables(line);
    modulus::Result result = modulus::Check(tables, *sortCode, *account);

    if (line.Flag("--json")) {
        char sortCodeDigits[7];
        std::snprintf(sortCodeDigits, sizeof sortCodeDigits, "%06u",
                      static_cast<unsigned>(sortCode->Value()));
        const char* outcome = result.outcome == modulus::Outcome::Valid     ? "valid"
                              : result.outcome == modulus::Outcome::Invalid ? "invalid"
                                                                            : "not checkable";
        JsonDocument document;
        document["sort_code"] = sortCodeDigits;
        document["account_number"] = accountText;
        document["result"] = outcome;
        document["method"] = result.outcome == modulus::Outcome::Invalid
                                 ? JsonDocument(modulus::MethodName(result.failedMethod))
                                 : JsonDocument(nullptr);
        document["reason"] = result.outcome == modulus::Outcome::NotCheckable
                                 ? JsonDocument(UncheckedReason(result.unchecked))
                                 : JsonDocument(nullptr);
        document["tables"] = tables.Version();
        PrintJson(stdout, document);
    } else {
        std::printf("%s\n", modulus::Describe(result).c_str());
    }
    return result.outcome == modulus::Outcome::Invalid ? 1 : 0;
}

} // namespace dorvnet
