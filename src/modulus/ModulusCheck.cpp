#include "modulus/ModulusCheck.h"

#include <string>

namespace modulus {

namespace {

using Digits = std::array<int, kDigits>;
using Weights = std::array<std::int16_t, kDigits>;

// Positions of the account number's digits among the fourteen.
constexpr size_t kA = 6, kB = 7, kC = 8, kG = 12, kH = 13;

// Exception 8 checks every sort code of its range as this one.
constexpr std::uint32_t kException8SortCode = 90126;
// Exception 9's second check is for a euro account, all of which are held at this sort code.
constexpr std::uint32_t kEuroSortCode = 309634;
// Exception 1 stands for an institution number before the sort code, whose doubled digits add 27.
constexpr int kException1Addition = 27;
// Exception 2 weighs accounts whose a is not 0 by these, g = 9 or not.
constexpr Weights kException2Weights = {0, 0, 1, 2, 5, 3, 6, 4, 8, 7, 10, 9, 3, 1};
constexpr Weights kException2WeightsG9 = {0, 0, 0, 0, 0, 0, 0, 0, 8, 7, 10, 9, 3, 1};

// Exceptions 2 and 9, 10 and 11, 12 and 13, and 14: when one of the two checks passes, the account
// number is valid. For every other pair both must pass (exception 5 included, whatever the overview
// diagram of the rules shows: its published cases fail when only one check digit is right).
bool OneCheckSuffices(std::uint8_t exception) {
    switch (exception) {
    case 2:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

void PutSortCode(Digits& digits, std::uint32_t code) {
    for (size_t i = 6; i-- > 0;) {
        digits[i] = static_cast<int>(code % 10);
        code /= 10;
    }
}

// Positions u to b weigh nothing.
void ZeroiseUToB(Weights& weights) {
    for (size_t i = 0; i <= kB; ++i)
        weights[i] = 0;
}

int DigitSum(int value) {
    int sum = 0;
    for (; value > 0; value /= 10)
        sum += value % 10;
    return sum;
}

// The remainder, from 0 to the modulus less one, of the weighted total plus `addition`.
int Remainder(Method method, const Digits& digits, const Weights& weights, int addition = 0) {
    int total = addition;
    if (method == Method::DoubleAlternate) {
        // The table refuses negative weights for this method, so every product is at least 0.
        for (size_t i = 0; i < kDigits; ++i)
            total += DigitSum(digits[i] * weights[i]);
    } else {
        for (size_t i = 0; i < kDigits; ++i)
            total += digits[i] * weights[i];
    }
    int modulus = method == Method::Mod11 ? 11 : 10;
    int remainder = total % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

// One check of the weight table, with its exception.
bool Passes(const Tables& tables, const WeightRow& row, std::uint32_t sortCode, const Digits& given) {
    Digits digits = given;
    Weights weights = row.weights;
    int addition = 0;
    switch (row.exception) {
    case 1:
        addition = kException1Addition;
        break;
    case 2:
        // These weights are the first check's alone: exception 9's check of the euro sort code
        // keeps its own (the rules' case 20 passes only so).
        if (digits[kA] != 0)
            weights = digits[kG] == 9 ? kException2WeightsG9 : kException2Weights;
        break;
    case 3:
        // With c of 6 or 9 the double alternate check is not carried out.
        if (digits[kC] == 6 || digits[kC] == 9)
            return true;
        break;
    case 4:
        // The remainder must be the two-digit check digit gh.
        return Remainder(row.method, digits, weights) == digits[kG] * 10 + digits[kH];
    case 5: {
        // The substitute stands in for both checks, the double alternate one included (the rules'
        // case 15 passes only so).
        if (std::optional<std::uint32_t> substitute = tables.SubstituteFor(sortCode))
            PutSortCode(digits, *substitute);
        int remainder = Remainder(row.method, digits, weights);
        if (row.method == Method::Mod11) {
            // Check digit g; a remainder of 1 leaves no digit that could be right.
            if (remainder == 0)
                return digits[kG] == 0;
            return remainder != 1 && 11 - remainder == digits[kG];
        }
        if (remainder == 0)
            return digits[kH] == 0;
        return 10 - remainder == digits[kH];
    }
    case 7:
        if (digits[kG] == 9)
            ZeroiseUToB(weights);
        break;
    case 8:
        PutSortCode(digits, kException8SortCode);
        break;
    case 9:
        PutSortCode(digits, kEuroSortCode);
        break;
    case 10:
        if (((digits[kA] == 0 && digits[kB] == 9) || (digits[kA] == 9 && digits[kB] == 9)) && digits[kG] == 9)
            ZeroiseUToB(weights);
        break;
    default: // 6, 11, 12, 13 and 14 change nothing in the check itself
        break;
    }
    return Remainder(row.method, digits, weights, addition) == 0;
}

// Exception 14's second check: an account number ending in 0, 1 or 9 is checked again without that
// digit, shifted right behind a 0, by the same weights; any other is not valid.
bool PassesException14Second(const WeightRow& row, const Digits& given) {
    int last = given[kH];
    if (last != 0 && last != 1 && last != 9)
        return false;
    Digits digits = given;
    for (size_t i = kH; i > kA; --i)
        digits[i] = digits[i - 1];
    digits[kA] = 0;
    return Remainder(Method::Mod11, digits, row.weights) == 0;
}

Result Invalid(Method method) {
    return {Outcome::Invalid, method, Unchecked::None};
}

// Exactly as many decimal digits as `digits` holds.
template <size_t N> bool ReadDigits(std::string_view text, std::array<std::uint8_t, N>& digits) {
    if (text.size() != N)
        return false;
    for (size_t i = 0; i < N; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        digits[i] = static_cast<std::uint8_t>(text[i] - '0');
    }
    return true;
}

} // namespace

std::uint32_t SortCode::Value() const {
    std::uint32_t value = 0;
    for (std::uint8_t digit : digits)
        value = value * 10 + digit;
    return value;
}

std::optional<SortCode> ParseSortCode(std::string_view text) {
    // 12-34-56: the hyphens go, as long as they part the three pairs.
    if (text.size() == 8 && text[2] == '-' && text[5] == '-') {
        std::string joined;
        joined.append(text.substr(0, 2)).append(text.substr(3, 2)).append(text.substr(6, 2));
        return ParseSortCode(joined);
    }
    SortCode code;
    if (!ReadDigits(text, code.digits))
        return std::nullopt;
    return code;
}

std::optional<AccountNumber> ParseAccountNumber(std::string_view text) {
    AccountNumber number;
    if (!ReadDigits(text, number.digits))
        return std::nullopt;
    return number;
}

Result Check(const Tables& tables, const SortCode& sortCode, const AccountNumber& accountNumber) {
    std::uint32_t code = sortCode.Value();
    std::span<const WeightRow> rows = tables.RowsFor(code);
    if (rows.empty())
        return {Outcome::NotCheckable, Method::Mod11, Unchecked::NoRange};

    Digits digits{};
    for (size_t i = 0; i < 6; ++i)
        digits[i] = sortCode.digits[i];
    for (size_t i = 0; i < 8; ++i)
        digits[kA + i] = accountNumber.digits[i];

    for (const WeightRow& row : rows) {
        // Exception 6: a of 4 to 8 and g equal to h mark a foreign currency account.
        if (row.exception == 6 && digits[kA] >= 4 && digits[kA] <= 8 && digits[kG] == digits[kH])
            return {Outcome::NotCheckable, Method::Mod11, Unchecked::ForeignCurrency};
    }

    const WeightRow& first = rows[0];
    bool eitherSuffices =
        rows.size() == 2 && (OneCheckSuffices(first.exception) || OneCheckSuffices(rows[1].exception));
    if (Passes(tables, first, code, digits)) {
        if (rows.size() == 1 || eitherSuffices || Passes(tables, rows[1], code, digits))
            return {Outcome::Valid, Method::Mod11, Unchecked::None};
        return Invalid(rows[1].method);
    }
    if (first.exception == 14)
        return PassesException14Second(first, digits) ? Result{Outcome::Valid, Method::Mod11, Unchecked::None}
                                                      : Invalid(Method::Mod11);
    if (eitherSuffices)
        return Passes(tables, rows[1], code, digits) ? Result{Outcome::Valid, Method::Mod11, Unchecked::None}
                                                     : Invalid(rows[1].method);
    return Invalid(first.method);
}

std::string Describe(const Result& result) {
    switch (result.outcome) {
    case Outcome::Valid:
        return "valid";
    case Outcome::Invalid:
        return std::string("invalid (") + MethodName(result.failedMethod) + ")";
    case Outcome::NotCheckable:
        break;
    }
    return "not checkable";
}

} // namespace modulus
