#include "statements/StatementImport.h"

#include <cstring>
#include <type_traits>

#include "hostcall/Configuration.h"
#include "hostcall/ErrorConvention.h"
#include "resources/resource.h"
#include "statements/StatementPosting.h"
#include "statements/TransactionFile.h"
#include "support/ComPtr.h"
#include "support/MessageText.h"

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

// A value shown in a message: in double quotes, cut after this many characters.
constexpr LONG kLongestValueShown = 40;
// The lines not imported that the message lists one by one.
constexpr size_t kLinesListed = 10;

// A value of a line as a message shows it.
CString QuotedValue(const CString& value) {
    CString shown = value.GetLength() > kLongestValueShown ? value.Left(kLongestValueShown) + "..." : value;
    return CString("\"") + shown + "\"";
}

CString ReasonText(HINSTANCE module, const LineProblem& problem) {
    switch (problem.kind) {
    case LineProblem::OpenQuote:
        return Loaded(module, IDS_QUOTE_NOT_CLOSED);
    case LineProblem::TooLong:
        return Loaded(module, IDS_LINE_TOO_LONG);
    case LineProblem::BadAmount:
        return FillIn(Loaded(module, IDS_AMOUNT_NOT_A_NUMBER), {QuotedValue(problem.value)});
    case LineProblem::NoSuchDate:
        return FillIn(Loaded(module, IDS_NO_SUCH_DATE), {QuotedValue(problem.value)});
    case LineProblem::NotADate:
        return FillIn(Loaded(module, IDS_NOT_A_DATE), {QuotedValue(problem.value)});
    case LineProblem::TooManyFields:
        return FillIn(Loaded(module, IDS_TOO_MANY_FIELDS),
                      {NumberText(problem.fields), NumberText(problem.headerFields)});
    default:
        return Loaded(module, IDS_TOO_FEW_FIELDS);
    }
}

// Shows a message about the import, as the export shows its own: a warning owned by the host's
// active window, with the component's name as its caption.
void ShowImportMessage(HINSTANCE module, const CString& text) {
    MessageBoxA(GetActiveWindow(), text, Loaded(module, IDS_COMPONENT_NAME), MB_OK | MB_ICONWARNING);
}

// The lines of the host's account that could not be read: how many, and the first of them.
class LinesNotImported {
public:
    void Add(LONG line, const LineProblem& problem) {
        if (m_count < kLinesListed) {
            m_listed[m_count] = {line, problem};
        }
        ++m_count;
    }

    void Show(HINSTANCE module) const {
        if (m_count == 0) {
            return;
        }
        CString text = m_count == 1 ? Loaded(module, IDS_LINE_NOT_IMPORTED)
                                    : FillIn(Loaded(module, IDS_LINES_NOT_IMPORTED),
                                             {NumberText(static_cast<long>(m_count))});
        const CString lineFrame = Loaded(module, IDS_LINE_PROBLEM);
        for (size_t i = 0; i < m_count && i < kLinesListed; ++i) {
            text += "\r\n";
            text += FillIn(lineFrame, {NumberText(m_listed[i].line), ReasonText(module, m_listed[i].problem)});
        }
        if (m_count > kLinesListed) {
            text += "\r\n";
            text += FillIn(Loaded(module, IDS_MORE_LINES), {NumberText(static_cast<long>(m_count - kLinesListed))});
        }
        ShowImportMessage(module, text);
    }

private:
    struct Listed {
        LONG line = 0;
        LineProblem problem;
    };
    Listed m_listed[kLinesListed];
    size_t m_count = 0;
};

// Tells the user why a chosen file is no statement, when it is none; gives whether it is one.
bool CheckChosenStatement(HINSTANCE module, const char* path, CJKBTransactionFile& reader) {
    if (!reader.IsOpen()) {
        ShowImportMessage(module, FillIn(Loaded(module, IDS_STATEMENT_NOT_OPENED),
                                         {CString(path), SystemReason(reader.OpenError())}));
        return false;
    }
    if (reader.ReadError() != ERROR_SUCCESS) {
        // Not even its first line could be read: nothing is known of what the file is.
        ShowImportMessage(module, FillIn(Loaded(module, IDS_STATEMENT_NOT_READ),
                                         {CString(path), SystemReason(reader.ReadError())}));
        return false;
    }
    if (reader.GetFieldCount() < CJKBTransactionFile::kStatementColumns) {
        // A file saved with another separator has one column: that case is worth a grammatical text.
        const CString expected = NumberText(CJKBTransactionFile::kStatementColumns);
        if (reader.GetHeader().GetLength() == 0) {
            ShowImportMessage(module, FillIn(Loaded(module, IDS_STATEMENT_EMPTY), {CString(path)}));
        } else if (reader.GetFieldCount() == 1) {
            ShowImportMessage(module, FillIn(Loaded(module, IDS_ONE_COLUMN), {CString(path), expected}));
        } else {
            ShowImportMessage(module, FillIn(Loaded(module, IDS_TOO_FEW_COLUMNS),
                                             {CString(path), NumberText(reader.GetFieldCount()), expected}));
        }
        return false;
    }
    if (!reader.LocateRequiredColumns()) {
        const char* missing = CJKBTransactionFile::MissingRequiredHeading(reader.GetHeader());
        ShowImportMessage(module, FillIn(Loaded(module, IDS_COLUMN_MISSING),
                                         {CString(path), CString(missing != nullptr ? missing : "")}));
        return false;
    }
    return true;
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
        CJKBTransactionFile reader(path);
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

void ImportStatement(HINSTANCE module, IBankAccount* account, IBankStatement* target, LONG& status,
                     CString& sortCode, CString& accountNumber) {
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
    CJKBTransactionFile reader(path);
    if (!CheckChosenStatement(module, path, reader)) {
        return;
    }
    reader.LocateOptionalColumns();
    // Each line of the host's account is read and posted with the values taken straight from the
    // line; a line of another account is only checked, since nothing of it reaches the host. A line of the account that
    // cannot be read is not posted and is told to the user afterwards; reading goes on after it.
    CJKBTransactionFile::LinePosting posting;
    LinesNotImported notImported;
    for (;;) {
        const LineRead read = reader.ReadPostingOfAccount(sortCode, accountNumber, posting);
        if (read == LineRead::End) {
            break;
        }
        if (read == LineRead::Read) {
            PostLine(target, posting, sequence);
            ++sequence;
        } else if (read == LineRead::Unreadable) {
            notImported.Add(reader.LineNumber(), reader.Problem());
        }
    }
    notImported.Show(module);
    // A read that failed ended the lines before the file's end: what was posted is only part of the
    // statement, which the user must know.
    if (reader.ReadError() != ERROR_SUCCESS) {
        ShowImportMessage(module, FillIn(Loaded(module, IDS_STATEMENT_READ_STOPPED),
                                         {CString(path), NumberText(reader.LineNumber()),
                                          SystemReason(reader.ReadError())}));
    }
}
