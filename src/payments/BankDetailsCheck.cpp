#include "payments/BankDetailsCheck.h"

#include "modulus/ModulusCheck.h"
#include "modulus/ShippedTables.h"
#include "resources/resource.h"
#include "settings/SettingsStore.h"
#include "support/MessageText.h"

#include <algorithm>
#include <cstring>

namespace {

// The published weight table is about 110 KB; a file far larger is not a table.
constexpr size_t kMaxTableFileBytes = size_t(16) << 20;

// A file's bytes; throws TableError when it cannot be read whole.
std::string ReadTableFile(const CString& folder, const std::string& name) {
    const CString path = folder + CString(name.c_str());
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw modulus::TableError(name, 0, "cannot be opened");
    }
    std::string bytes;
    char chunk[16384];
    DWORD got = 0;
    bool failed = false;
    while (!(failed = !ReadFile(file, chunk, sizeof chunk, &got, nullptr)) && got > 0) {
        bytes.append(chunk, got);
        if (bytes.size() > kMaxTableFileBytes) {
            CloseHandle(file);
            throw modulus::TableError(name, 0, "is far larger than a table");
        }
    }
    CloseHandle(file);
    if (failed) {
        throw modulus::TableError(name, 0, "cannot be read");
    }
    return bytes;
}

bool HasManifest(const CString& folder) {
    const CString path = folder + CString(modulus::kManifestName);
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES;
}

} // namespace

std::optional<modulus::Method> CBankDetailsCheck::Failure(std::string_view sortCode,
                                                          std::string_view accountNumber) const {
    if (!m_tables) {
        return std::nullopt;
    }
    const std::optional<modulus::SortCode> code = modulus::ParseSortCode(sortCode);
    const std::optional<modulus::AccountNumber> account = modulus::ParseAccountNumber(accountNumber);
    if (!code || !account) {
        return std::nullopt;
    }
    const modulus::Result result = modulus::Check(*m_tables, *code, *account);
    if (result.outcome != modulus::Outcome::Invalid) {
        return std::nullopt;
    }
    return result.failedMethod;
}

std::shared_ptr<const modulus::Tables> BuiltInModulusTables() {
    // Read at the first export and kept: the tables are part of the module and never change.
    static const std::shared_ptr<const modulus::Tables> tables =
        std::make_shared<const modulus::Tables>(modulus::LoadShippedTables());
    return tables;
}

std::shared_ptr<const modulus::Tables> ModulusTablesFrom(const CString& folder, std::string& problem) {
    if (folder.GetLength() == 0 || !HasManifest(folder)) {
        problem = "no manifest";
        return nullptr;
    }
    try {
        return std::make_shared<const modulus::Tables>(
            modulus::Tables::Load([&](const std::string& name) { return ReadTableFile(folder, name); }));
    } catch (const modulus::TableError& error) {
        problem = error.what();
        return nullptr;
    }
}

CString NewerModulusTablesFolder() {
    const char* settingsFile = GetSettingsFilePath();
    const char* lastSeparator = std::strrchr(settingsFile, '\\');
    if (const char* slash = std::strrchr(settingsFile, '/');
        slash && (!lastSeparator || slash > lastSeparator)) {
        lastSeparator = slash;
    }
    if (!lastSeparator) {
        return CString();
    }
    CString folder(settingsFile);
    folder = folder.Left(static_cast<int>(lastSeparator - settingsFile) + 1);
    folder += "Modulus";
    folder += CString(lastSeparator[0] == '/' ? "/" : "\\");
    return folder;
}

CBankDetailsCheck CBankDetailsCheck::ForExport() {
    char value[8] = {};
    if (ReadSetting(CString(kModulusCheckSetting), value, sizeof value) && std::strcmp(value, "0") == 0) {
        return CBankDetailsCheck(nullptr);
    }
    const CString folder = NewerModulusTablesFolder();
    std::string problem;
    if (std::shared_ptr<const modulus::Tables> newer = ModulusTablesFrom(folder, problem)) {
        return CBankDetailsCheck(std::move(newer));
    }
    if (problem != "no manifest") {
        const std::string message = std::string("TarqDORVNet: the modulus tables in ") +
                                    static_cast<const char*>(folder) + " are not used: " + problem + "\n";
        OutputDebugStringA(message.c_str());
    }
    return CBankDetailsCheck(BuiltInModulusTables());
}

namespace {

// A sort code as people write it: 200000 as 20-00-00.
CString ShownSortCode(const char* digits) {
    char shown[9] = {digits[0], digits[1], '-', digits[2], digits[3], '-', digits[4], digits[5], '\0'};
    return CString(shown);
}

} // namespace

void CBatchModulusFindings::Check(const CBankDetailsCheck& check, LONG index,
                                  const RecordedBankDetails& details) {
    if (!check.IsOn()) {
        return;
    }
    if (details.payeeWellFormed) {
        if (const auto method = check.Failure(details.payeeSortCode, details.payeeAccountNumber)) {
            m_payees.push_back(index);
            if (m_listed.size() < kListed) {
                m_listed.push_back({index, CString(details.payeeName), ShownSortCode(details.payeeSortCode),
                                    CString(details.payeeAccountNumber), *method});
            }
        }
    }
    if (index == 0 && details.payerWellFormed) {
        if (const auto method = check.Failure(details.payerSortCode, details.payerAccountNumber)) {
            m_payer = Finding{index, CString(), ShownSortCode(details.payerSortCode),
                              CString(details.payerAccountNumber), *method};
        }
    }
}

bool CBatchModulusFindings::PayeeFailed(LONG index) const {
    return std::binary_search(m_payees.begin(), m_payees.end(), index);
}

PaymentStatus CBatchModulusFindings::StatusOfPassedPayment(LONG index, PaymentStatus otherwise) const {
    if (PayerFailed()) {
        return PaymentStatus::PayerFailsModulusCheck;
    }
    return PayeeFailed(index) ? PaymentStatus::PayeeFailsModulusCheck : otherwise;
}

CString CBatchModulusFindings::WarningText(HINSTANCE module) const {
    CString text;
    if (m_payees.empty()) {
        text = Loaded(module, IDS_MODULUS_ONLY_PAYER);
    } else if (m_payees.size() == 1) {
        text = Loaded(module, IDS_MODULUS_ONE_PAYEE);
    } else {
        text = FillIn(Loaded(module, IDS_MODULUS_PAYEES), {NumberText(static_cast<long>(m_payees.size()))});
    }
    const CString paymentFrame = Loaded(module, IDS_MODULUS_PAYMENT);
    for (const Finding& finding : m_listed) {
        text += "\r\n";
        text += FillIn(paymentFrame,
                       {NumberText(static_cast<long>(finding.payment) + 1), finding.name, finding.sortCode,
                        finding.accountNumber, CString(modulus::MethodName(finding.method))});
    }
    if (m_payees.size() > m_listed.size()) {
        text += "\r\n";
        text += FillIn(Loaded(module, IDS_MODULUS_MORE),
                       {NumberText(static_cast<long>(m_payees.size() - m_listed.size()))});
    }
    if (m_payer) {
        text += "\r\n";
        text += FillIn(Loaded(module, IDS_MODULUS_PAYER), {m_payer->sortCode, m_payer->accountNumber,
                                                           CString(modulus::MethodName(m_payer->method))});
    }
    text += "\r\n\r\n";
    text += Loaded(module, IDS_MODULUS_QUESTION);
    return text;
}
