// The payment export: turns the host's batch of payments into a Standard 18 payment file.
//
// The flow: the host's payment file settings, the initial file name (warning about a missing default
// directory), the account's stored serial number, Service User Number and narrative, the batch
// identification dialog, the bank's limit on the number of payments, the file's dates, the stored
// values for the next batch, the save-file chooser, then every record of the file. Each payment is
// left with its status code; the service keeps the status value:
//   0   the file was written and every payment passed its checks
//   1   at least one payment failed its checks: the batch is rejected and no file is written
//   2   the file was not written: the chosen path names something other than a file, the file could
//       not be written completely or moved into place (the user is told why), or a payment could not
//       be obtained from the batch
//   3   the user cancelled the dialog or the file chooser
//   40  the batch holds more payments than the bank accepts; nothing was written
// The file is written beside the chosen one and moved over it only when complete and accepted: a
// rejected batch, a missing payment or a failed write leave whatever stood at the chosen path as it
// was. In a rejected batch, each payment that passed its own checks gets status 20.
#pragma once

#include <TarqDORVNet.h>

#include "support/CString.h"

// The text that ties the stored values to one bank account: the sort code's digits, an underscore
// and the account number (401234_12345678), in which every character other than an ASCII letter or
// a decimal digit is "_", so that the key cannot break the settings file. Empty without an account
// or when its details cannot be had; a part whose own operation fails is left out, the underscore
// stays.
CString MakeAccountKey(IBankAccount* account);

// The export itself, run inside the payment service's operation edge. Sets `serviceStatus` as above
// and gives the operation's result: S_OK, 1 when a payment failed its checks, 40 when the batch is
// too large. Failures (the configuration service missing or failing, no batch) are raised. `module`
// holds the string table of the messages shown for a batch that is too large and for a file that
// cannot be written.
HRESULT RunPaymentExport(HINSTANCE module, IPaymentBatch* batch, IBankAccount* account, LONG& serviceStatus);
