#include "ModulusRecordCheck.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modulus/ModulusCheck.h"

namespace dorvnet {

DataRecordCheck ModulusRecordCheck(modulus::Tables tables) {
    auto shared = std::make_shared<const modulus::Tables>(std::move(tables));
    return [shared](const DataRecordView& view, CheckReport& report) {
        std::string_view sortCodeText = view.text.substr(0, 6);
        std::string_view accountText = view.text.substr(6, 8);
        std::optional<modulus::SortCode> sortCode = modulus::ParseSortCode(sortCodeText);
        std::optional<modulus::AccountNumber> account = modulus::ParseAccountNumber(accountText);
        if (!sortCode || !account)
            return;
        modulus::Result result = modulus::Check(*shared, *sortCode, *account);
        if (result.outcome != modulus::Outcome::Invalid)
            return;
        report.Report(Severity::Warning, view.record, 7,
                      std::string(view.contra ? "the originator's" : "the payee's") + " account number " +
                          std::string(accountText) + " cannot exist at sort code " +
                          std::string(sortCodeText) + " (the modulus check " +
                          modulus::MethodName(result.failedMethod) + " fails)");
    };
}

} // namespace dorvnet
