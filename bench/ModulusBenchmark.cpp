// The modulus check of one million sort codes and account numbers against the shipped tables, beside
// its floor: the same details, each given one weighted sum of its fourteen digits and one remainder
// (the least any modulus check does), with no table looked up and no exception followed.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "modulus/ModulusCheck.h"
#include "modulus/ShippedTables.h"

namespace bench {

namespace {

const std::vector<long long> kChecks = {1000000};

struct Details {
    modulus::SortCode sortCode;
    modulus::AccountNumber accountNumber;
};

struct Counts {
    std::int64_t valid = 0, invalid = 0, unchecked = 0;
};

const modulus::Tables& Tables() {
    static const modulus::Tables tables = modulus::LoadShippedTables();
    return tables;
}

// 4096 details, seeded: three in four at a sort code of the table's ranges (every method and
// exception), the others anywhere, most of those at no range; account numbers at random, so that
// most are invalid, as a mistyped number is.
const std::vector<Details>& Sample() {
    static const std::vector<Details> sample = [] {
        std::mt19937 random(20);
        const auto& rows = Tables().Rows();
        std::vector<Details> made(4096);
        for (Details& details : made) {
            std::uint32_t code;
            if (random() % 4 != 0) {
                const modulus::WeightRow& row = rows[random() % rows.size()];
                code = row.first + static_cast<std::uint32_t>(random() % (row.last - row.first + 1));
            } else {
                code = static_cast<std::uint32_t>(random() % 1000000);
            }
            for (size_t i = 6; i-- > 0; code /= 10)
                details.sortCode.digits[i] = static_cast<std::uint8_t>(code % 10);
            for (std::uint8_t& digit : details.accountNumber.digits)
                digit = static_cast<std::uint8_t>(random() % 10);
        }
        return made;
    }();
    return sample;
}

Counts CheckAll(std::int64_t checks) {
    const modulus::Tables& tables = Tables();
    const std::vector<Details>& sample = Sample();
    Counts counts;
    for (std::int64_t i = 0; i < checks; ++i) {
        const Details& details = sample[static_cast<size_t>(i) % sample.size()];
        modulus::Result result = modulus::Check(tables, details.sortCode, details.accountNumber);
        counts.valid += result.outcome == modulus::Outcome::Valid;
        counts.invalid += result.outcome == modulus::Outcome::Invalid;
        counts.unchecked += result.outcome == modulus::Outcome::NotCheckable;
    }
    return counts;
}

Counts SumAll(std::int64_t checks) {
    static constexpr std::array<int, 14> kWeights = {0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
    const std::vector<Details>& sample = Sample();
    Counts counts;
    for (std::int64_t i = 0; i < checks; ++i) {
        const Details& details = sample[static_cast<size_t>(i) % sample.size()];
        int total = 0;
        for (size_t d = 0; d < 6; ++d)
            total += details.sortCode.digits[d] * kWeights[d];
        for (size_t d = 0; d < 8; ++d)
            total += details.accountNumber.digits[d] * kWeights[6 + d];
        counts.valid += total % 11 == 0;
        counts.invalid += total % 11 != 0;
    }
    return counts;
}

template <Counts (*Run)(std::int64_t)> void Time(CaseState& state) {
    const std::int64_t checks = state.Size();
    Sample(); // made before the first run, whose heap growth is counted
    Counts first;
    TimeCase(
        state, [] {}, [&] { return Run(checks); },
        [&](const Counts& counts) {
            if (counts.valid + counts.invalid + counts.unchecked != checks)
                return std::string("a check gave no answer");
            if (first.valid + first.invalid + first.unchecked == 0)
                first = counts;
            else if (counts.valid != first.valid || counts.invalid != first.invalid)
                return std::string("the answers changed from one run to the next");
            return std::string();
        });
}

} // namespace

void RegisterModulusCases() {
    RegisterCase("ModulusCheck", Time<CheckAll>, kChecks);
    RegisterCase("ModulusFloor", Time<SumAll>, kChecks);
    AddComparison({"Modulus check of N sort codes and account numbers (the shipped tables) against one "
                   "weighted sum each",
                   "ModulusCheck", "ModulusFloor", "checks", ""});
}

} // namespace bench
