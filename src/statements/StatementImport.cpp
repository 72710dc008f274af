#include "statements/StatementImport.h"

#include <cstring>
#include <type_traits>

#include "hostcall/Configuration.h"
#include "hostcall/ErrorConvention.h"
#include "statements/StatementPosting.h"
#include "statements/TransactionFile.h"
#include "support/ComPtr.h"

static_assert(std::is_same_v<decltype(&CheckStatementFile), StatementFileCheck>,
              "the file check has the form the host's dialog calls");

namespace {

constexpr char kStatementDescription[] = "DORVNet Statement";

// The host's dialog may be served in-process, by a local server or by a remote one.
constexpr DWORD kAnyServer = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// A host's account text in 8-bit form, kept to kAccountTextSize - 1 bytes.
CString AccountText(const OLECHAR* text) {
    return CString(text).Left(kAccountTextSize - 1);
}

// The decimal digits of `text`, in order: 40-12-34 gives 401234.
CString DigitsOf(const CString& text) {
    char digits[kAccountTextSize] = {};
    size_t count = 0;
    for (const char* p = text; *p != '\0' && count < sizeof digits - 1; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits[count++] = *p;
        }
    }
    return CString(digits);
}

// Takes the account's sort code and number from the host when it gives its details; otherwise the
// texts of the last import stay.
void RefreshAccountTexts(IBankAccount* account, CString& sortCode, CString& accountNumber) {
    ComPtr<IBankAccountDetails> details;
    if (FAILED(account->AccountDetails(details.Put())) || !details) {
        return;
    }
    UniqueBstr number;
    details->AccountNumber(number.Put());
    if (number.Get() != nullptr) {
        accountNumber = AccountText(number.Get());
    }
    UniqueBstr code;
    details->SortCode(code.Put());
    if (code.Get() != nullptr) {
        sortCode = DigitsOf(AccountText(code.Get()));
    }
}

} // namespace

bool ChooseStatementFile(char (&path)[kStatementPathSize]) {
    // A dialog that cannot be made is not reported here: Show then fails as a host call.
    ComPtr<IStatementFileDialog> dialog;
    CoCreateInstance(CLSID_StatementFileDialog, nullptr, kAnyServer, __uuidof(IStatementFileDialog),
                     dialog.PutVoid());
    path[0] = '\0';

    StatementFileSettings settings{};
    GetStatementFileSettingsFromHost(settings);
    settings.fileCheck = CheckStatementFile;
    HostCall(dialog, [&] { return dialog->Show(&settings); });

    LONG cancelled = 0;
    dialog->Cancelled(&cancelled);
    UniqueBstr chosen;
    dialog->FileName(chosen.Put());
    if (cancelled != 0) {
        return false;
    }
    CString chosenPath(chosen.Get());
    LONG length = chosenPath.GetLength();
    if (length >= kStatementPathSize) {
        return false;
    }
    std::memcpy(path, static_cast<const char*>(chosenPath), static_cast<size_t>(length) + 1);
    return true;
}

LONG __stdcall CheckStatementFile(LPSTR description, LPCSTR path) {
    try {
        if (path == nullptr) {
            return 0;
        }
        CJKBTransactionFile reader(path, std::ios::in);
        if (reader.GetFieldCount() < CJKBTransactionFile::kStatementColumns) {
            return 0;
        }
        if (description != nullptr) {
            std::memcpy(description, kStatementDescription, sizeof kStatementDescription);
        }
        return 1;
    } catch (...) {
        // The host's dialog called us; nothing may travel back into it.
        return 0;
    }
}

bool MatchesAccount(const CTransactionRecord& record, const CString& sortCode, const CString& accountNumber) {
    return record.SortCode() == sortCode && record.AccountNumber() == accountNumber;
}

void ImportStatement(IBankAccount* account, IBankStatement* target, LONG& status, CString& sortCode,
                     CString& accountNumber) {
    if (account == nullptr || target == nullptr) {
        RaiseStatus(E_INVALIDARG);
    }
    status = StatementImported;
    char path[kStatementPathSize] = {};
    if (!ChooseStatementFile(path)) {
        status = StatementNotChosen;
        return;
    }
    PrepareStatement(target);
    RefreshAccountTexts(account, sortCode, accountNumber);

    LONG sequence = 1;
    CJKBTransactionFile reader(path, std::ios::in | std::ios::binary);
    if (!reader.LocateRequiredColumns()) {
        return;
    }
    reader.LocateOptionalColumns();
    // Each line is read and, when MatchesAccount would take its record, posted with the values
    // PostTransaction would pass for that record, read straight from the line; a line of another
    // account is only checked, since nothing of it reaches the host.
    CJKBTransactionFile::LinePosting posting;
    bool ofAccount = false;
    while (reader.ReadPostingOfAccount(sortCode, accountNumber, posting, ofAccount)) {
        if (ofAccount) {
            PostLine(target, posting, sequence);
            ++sequence;
        }
    }
}
