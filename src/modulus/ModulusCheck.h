// Whether an account number can exist at a sort code, by the published modulus checking rules.
//
// The weight table gives each sort code range one or two checks: a weighted sum of the six sort code
// digits u..z and the eight account number digits a..h, divided by 10 or 11 (MOD10, MOD11), or the
// sum of the digits of the products, divided by 10 (DBLAL, double alternate). A remainder of 0
// passes. The exceptions 1 to 14 of the rules change that for some ranges, and decide whether one
// of two checks is enough:
//
//     Tables tables = Tables::Load(...);
//     Result r = Check(tables, *ParseSortCode("08-99-99"), *ParseAccountNumber("66374958"));
//     r.outcome == Outcome::Valid
//
// A valid account number is one that can exist at the sort code, not one that does: the check finds
// a mistyped or transposed digit, not a wrong payee. A sort code in no range of the table cannot be
// checked, and such details are accepted.
//
// Account numbers of other lengths than eight digits are not converted here (the rules' conversions
// of 6, 7, 9 and 10 digit numbers): ParseAccountNumber takes eight digits only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "modulus/ModulusTables.h"

namespace modulus {

struct SortCode {
    std::array<std::uint8_t, 6> digits{};
    std::uint32_t Value() const;
};

struct AccountNumber {
    std::array<std::uint8_t, 8> digits{};
};

// Six digits, written together or in pairs with hyphens ("089999" or "08-99-99").
std::optional<SortCode> ParseSortCode(std::string_view text);
// Eight digits.
std::optional<AccountNumber> ParseAccountNumber(std::string_view text);

enum class Outcome : std::uint8_t { Valid, Invalid, NotCheckable };

enum class Unchecked : std::uint8_t {
    None,
    NoRange,         // the sort code is in no range of the weight table
    ForeignCurrency, // exception 6: a foreign currency account, which the checks cannot judge
};

struct Result {
    Outcome outcome = Outcome::NotCheckable;
    Method failedMethod = Method::Mod11;   // for Invalid: the method of the check that failed last
    Unchecked unchecked = Unchecked::None; // for NotCheckable: why
};

Result Check(const Tables& tables, const SortCode& sortCode, const AccountNumber& accountNumber);

// "valid", "invalid (MOD11)" and the like, "not checkable".
std::string Describe(const Result& result);

} // namespace modulus
