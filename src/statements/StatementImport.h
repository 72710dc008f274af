// The statement import: lets the user choose a statement file in the host's file dialog, reads it,
// and posts every line of the host's account into the host's bank reconciliation.
//
// The statement service (component/BankStatementService) runs ImportStatement as the body of its
// operation of the same name, through the error edge; everything raised here ends up there.
#pragma once

#include <TarqBankReconciliation.h>

#include "support/CString.h"

// The buffer for the chosen path: a path whose 8-bit form does not fit it with its terminating zero
// is refused as if the user had cancelled.
inline constexpr int kStatementPathSize = 260;
// The host's sort code and account number are kept to this many bytes, the terminating zero
// included: a longer text is cut.
inline constexpr int kAccountTextSize = 32;

// The service status values the import leaves.
enum StatementImportStatus : LONG {
    StatementImported = 0,  // a file was chosen and read, whatever it posted
    StatementNotChosen = 1, // the user chose no file
};

// Imports a statement for `account` into `target`. `status` is the service's status value;
// `sortCode` and `accountNumber` are the service's texts of the host account, refreshed from the
// host's account details when it gives them and kept from the last import otherwise.
//
// Sets the status to 0, lets the user choose a file (status 1 and nothing else when none is
// chosen), prepares the target, takes the account's details, then posts every line of the file that
// belongs to the account, numbered from 1. Blank lines and lines of other accounts are passed over
// without a word. A line of the account that cannot be read (or whose account cannot be read) is
// not posted and reading goes on; after the last line, one message box (owned by the host's active
// window, captioned with string 100 of `module`) says how many lines were not imported and lists
// the first ten with their numbers and why. A file that cannot be opened or is not a statement file
// posts nothing and is named in one message box saying what is wrong with it. A missing account or
// target raises E_INVALIDARG before anything happens. A failing configuration service or file
// dialog, or one that cannot be created, fails as a host call.
void ImportStatement(HINSTANCE module, IBankAccount* account, IBankStatement* target, LONG& status,
                     CString& sortCode, CString& accountNumber);

// Shows the host's statement file dialog with the bank's statement file settings and the file
// check. Gives true with the chosen path in `path` when the user chose a file; false when the user
// cancelled or the path does not fit.
bool ChooseStatementFile(char (&path)[kStatementPathSize]);

// The file check the host's dialog calls on each file the user looks at: gives 1 and copies
// "DORVNet Statement" (18 bytes with its zero) into `description` when the file's first line has at
// least 56 fields; otherwise gives 0 and leaves `description` alone. Never fails.
LONG __stdcall CheckStatementFile(LPSTR description, LPCSTR path);
