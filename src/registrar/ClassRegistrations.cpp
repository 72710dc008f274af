#include "registrar/ClassRegistrations.h"

#include <TarqDORVNet.h>

const GUID CATID_TarqEBankingBank = {
    0x4E28D2A2, 0xEE93, 0x11D3, {0x8A, 0x15, 0x00, 0xE0, 0x29, 0x17, 0x8D, 0x24}};

namespace {

// The registration scripts' resource numbers, as the module's resource script (TarqDORVNet.rc)
// names them.
constexpr UINT kBankScript = 101;
constexpr UINT kBankServicesScript = 102;
constexpr UINT kBankPaymentServiceScript = 103;
constexpr UINT kBankStatementServiceScript = 104;

const GUID* const kHostTypeLibraries[] = {&LIBID_TarqEBanking, &LIBID_TarqBankPayments,
                                          &LIBID_TarqBankReconciliation};

} // namespace

const ClassRegistration kClassRegistrations[4] = {
    {&CLSID_Bank, kBankScript, &CATID_TarqEBankingBank},
    {&CLSID_BankServices, kBankServicesScript, nullptr},
    {&CLSID_BankPaymentService, kBankPaymentServiceScript, nullptr},
    {&CLSID_BankStatementService, kBankStatementServiceScript, nullptr},
};

std::span<const GUID* const> HostTypeLibraries() noexcept {
    return kHostTypeLibraries;
}
