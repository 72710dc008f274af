// The modulus check of the bank details a payment export pays to and from.
//
// Each payee's sort code and account number, and the paying account once, are checked against the
// published modulus checking tables, so that a mistyped account is found before the money goes
// nowhere or comes back days later. Details that cannot be checked (a sort code in no range of the
// tables, a foreign currency account) pass: the check finds details that cannot exist, not the
// wrong payee.
//
// The tables are the module's own, built in, unless the folder "Modulus" beside the settings file
// holds a manifest (modulus/ModulusTables.h) and the two tables it names, and they read whole: a
// newer edition then needs no new module. A folder that does not read whole is passed over for the
// module's own tables, and the debugger output channel says why (`dorvnet check --modulus-tables
// DIR` reads such a folder and names the file and line). The setting DORVNetModulusCheck with the
// value 0 turns the check off for every account.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modulus/ModulusTables.h"
#include "payments/PaymentRecords.h"
#include "payments/PaymentStatus.h"
#include "support/CString.h"

class CBankDetailsCheck {
public:
    // The check as the settings file asks for it (see above).
    static CBankDetailsCheck ForExport();

    // Over `tables`; null turns the check off.
    explicit CBankDetailsCheck(std::shared_ptr<const modulus::Tables> tables) : m_tables(std::move(tables)) {}

    bool IsOn() const { return m_tables != nullptr; }
    const modulus::Tables* Tables() const { return m_tables.get(); }

    // The method of the check that fails when `sortCode` (six digits) and `accountNumber` (eight
    // digits) cannot exist together. Nothing when they pass or cannot be checked, when they are not
    // digits of those lengths (their own checks find those), and when the check is off.
    std::optional<modulus::Method> Failure(std::string_view sortCode, std::string_view accountNumber) const;

private:
    std::shared_ptr<const modulus::Tables> m_tables;
};

// The name of the setting that turns the check off with the value 0.
inline constexpr const char* kModulusCheckSetting = "DORVNetModulusCheck";

// The module's own tables, read once for the process.
std::shared_ptr<const modulus::Tables> BuiltInModulusTables();

// The tables of `folder` (a path ending in a separator) when it holds a manifest and the tables it
// names and they read whole; otherwise null, and `problem` says why ("no manifest" when the folder
// holds none).
std::shared_ptr<const modulus::Tables> ModulusTablesFrom(const CString& folder, std::string& problem);

// The folder of newer tables: "Modulus" beside the settings file, with its separator; empty when
// the settings file has no path.
CString NewerModulusTablesFolder();

// What the modulus check finds in one batch, gathered while its records are written.
class CBatchModulusFindings {
public:
    // The payments the warning lists one by one.
    static constexpr size_t kListed = 10;

    // Checks the payee of payment `index` (counted from 0, in the batch's order) when its sort code
    // and account number passed their own checks, and, for the first payment, the paying account
    // when its own passed theirs: the account the contra record debits.
    void Check(const CBankDetailsCheck& check, LONG index, const RecordedBankDetails& details);

    bool Any() const { return !m_payees.empty() || m_payer.has_value(); }
    bool PayerFailed() const { return m_payer.has_value(); }
    bool PayeeFailed(LONG index) const;

    // The status of a payment that passed its own checks, in a batch that is not sent: 38 when the
    // paying account fails (for every payment, since all of them pay from it), else 37 when its
    // payee fails, else `otherwise` (20).
    PaymentStatus StatusOfPassedPayment(LONG index, PaymentStatus otherwise) const;

    // The warning: how many payments go to bank details that cannot exist, the first kListed of
    // them ("payment 3: J SMITH, sort code 20-00-00, account 87654321 (MOD11)") and how many more,
    // the paying account when it fails, and the question whether to write the file all the same;
    // lines separated by a carriage return and a line feed.
    CString WarningText(HINSTANCE module) const;

private:
    struct Finding {
        LONG payment = 0;
        CString name;
        CString sortCode;
        CString accountNumber;
        modulus::Method method = modulus::Method::Mod11;
    };

    std::vector<LONG> m_payees; // ascending
    std::vector<Finding> m_listed;
    std::optional<Finding> m_payer;
};
