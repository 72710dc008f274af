// The host's banking configuration service: where the host keeps what the user set up for this bank
// (the payment file's default name, extension and directory; the statement file dialog's settings).
//
// The service is the host's component CLSID_BankConfiguration with interface ITarqBankConfiguration.
// Each function below makes the service for itself (any server context, OleRun, then the
// interface), makes its one call through the host-call layer with the bank's name "DORV Net" in a
// zero-filled buffer of the size the operation takes, and releases the service, also when the call
// fails. A service that cannot be made is not reported on its own: the call then fails as a host
// call whose object is missing (HostCallFailure with E_POINTER). A failing status from the host
// raises HostCallFailure with the host's error object when it gives one.
//
// The texts the host writes are taken safely whatever the host does: each buffer is zero-filled
// before the call, has one more byte than its documented size (for a host that writes its terminator
// just past a full buffer) and is cut to its documented size - 1 characters afterwards.
#pragma once

#include <TarqEBanking.h>

#include "support/CString.h"
#include "support/ComPtr.h"

// The bank's name buffers and the payment file settings' buffers, as the host's operations are
// documented with them.
inline constexpr size_t kConfigureBankNameSize = 1024;
inline constexpr size_t kSettingsBankNameSize = 100;
inline constexpr size_t kPaymentFileNameSize = 1024;
inline constexpr size_t kPaymentFileExtensionSize = 4;
inline constexpr size_t kPaymentDirectorySize = 1024;

// What the bank asks the host to do with its name when the host calls Configure.
inline constexpr LONG kConfigureBankMode = 3;

// The service made the way every caller makes it; null when it cannot be made or does not have the
// interface.
ComPtr<ITarqBankConfiguration> CreateBankConfiguration();

// ConfigureBank("DORV Net", 3): the host configures the bank; only its status matters.
void ConfigureBankInHost();

// GetStatementFileSettings: the host fills the record for the bank (the caller then sets its
// file-check callback and hands the record to the host's statement file dialog).
void GetStatementFileSettingsFromHost(StatementFileSettings& settings);

// The host's settings for payment files; each empty when the host gives nothing.
struct PaymentFileSettings {
    CString defaultFileName;  // at most kPaymentFileNameSize - 1 characters
    CString extension;        // without its dot; at most kPaymentFileExtensionSize - 1 characters
    CString defaultDirectory; // at most kPaymentDirectorySize - 1 characters
};

// GetPaymentFileSettings: the default payment file name, its extension and the default directory.
PaymentFileSettings GetPaymentFileSettingsFromHost();
