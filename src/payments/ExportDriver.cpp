#include "payments/ExportDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "batchdialog/FileChooser.h"
#include "batchdialog/PayInfoDialog.h"
#include "calendar/Calendar.h"
#include "hostcall/Configuration.h"
#include "payments/BankDetailsCheck.h"
#include "payments/LabelRecords.h"
#include "payments/PaymentFile.h"
#include "payments/PaymentRecords.h"
#include "payments/PaymentStatus.h"
#include "resources/resource.h"
#include "settings/SettingsLock.h"
#include "settings/SettingsStore.h"
#include "support/ComPtr.h"
#include "support/MessageText.h"

namespace {

constexpr LONG kStatusWritten = 0;
constexpr LONG kStatusRejected = 1;
constexpr LONG kStatusNotWritten = 2;
constexpr LONG kStatusCancelled = 3;
constexpr LONG kStatusTooLarge = 40;

constexpr HRESULT kResultRejected = 1;
constexpr HRESULT kResultTooLarge = 40;

constexpr LONG kLimitWithoutServiceUserNumber = 2000;
constexpr LONG kLimitWithServiceUserNumber = 32000;
constexpr LONG kHighestSerialNumber = 999999;

// Appends the account number to a settings key, each character other than an ASCII letter or a
// decimal digit as "_": the key is a line of the settings file, which "=", "[", ";", a line break
// or a zero would break, and ordinary account numbers keep the keys they always had.
void AppendAccountNumberToKey(CString& key, BSTR accountNumber) {
    const UINT length = SysStringLen(accountNumber);
    char piece[65];
    UINT filled = 0;
    for (UINT i = 0; i < length; ++i) {
        const OLECHAR unit = accountNumber[i];
        const bool kept = (unit >= '0' && unit <= '9') || (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
        piece[filled++] = kept ? static_cast<char>(unit) : '_';
        if (filled == sizeof piece - 1 || i + 1 == length) {
            piece[filled] = '\0';
            key += piece;
            filled = 0;
        }
    }
}

// The serial number to offer: the decimal number at the start of the stored text (leading blanks
// and a sign allowed), or 1 when there is none or it lies outside 1 to 999999.
LONG SerialNumberToOffer(const CString& storedSerial) {
    const char* text = storedSerial;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || value < 1 || value > kHighestSerialNumber)
        return 1;
    return static_cast<LONG>(value);
}

// The chooser's list of description and pattern pairs, each part ended by a zero character and the
// list by two: the payment files of the configured extension first, when there is one.
void BuildFilter(const CString& extension, char (&filter)[64]) {
    CString text;
    if (extension.GetLength() > 0)
        text.Format("Payment Files (*.%s)|*.%s|All Files (*.*)|*.*||", static_cast<const char*>(extension),
                    static_cast<const char*>(extension));
    else
        text = "All Files (*.*)|*.*||";
    std::memset(filter, 0, sizeof filter);
    std::memcpy(filter, static_cast<const char*>(text),
                std::min<size_t>(text.GetLength(), sizeof filter - 2));
    for (char& c : filter) {
        if (c == '|')
            c = '\0';
    }
}

// The expiration date: a banking day after the processing date, found by stepping with the
// calendar's estimate at most twice, else five days after the processing date.
DATE ExpirationDateAfter(DATE processingDate) {
    DATE expiration = processingDate + 1;
    for (int test = 0; test < 2; ++test) {
        LONG days = 0;
        NonBankingReason reason = NonBankingReason::None;
        if (IsBankingDay(expiration, days, reason))
            return expiration;
        expiration += days;
    }
    LONG days = 0;
    NonBankingReason reason = NonBankingReason::None;
    return IsBankingDay(expiration, days, reason) ? expiration : processingDate + 5;
}

// Tells the user, in one message box owned by the active window as the export's other messages
// are, that the payment file at `path` could not be written, and why: the whole path and the whole
// reason, however long.
void ShowFileNotWritten(HINSTANCE module, const CString& path, const CPaymentFile& file) {
    CString reason = file.Reason();
    if (reason.GetLength() == 0)
        reason.Format("Error %lu.", static_cast<unsigned long>(file.Error()));
    CString caption, frame;
    caption.LoadString(module, IDS_COMPONENT_NAME);
    frame.LoadString(module, IDS_PAYMENT_FILE_NOT_WRITTEN);
    MessageBoxA(GetActiveWindow(), FillIn(frame, {path, reason}), caption, MB_OK | MB_ICONWARNING);
}

CString SixDigits(LONG serial) {
    CString text;
    text.Format("%06ld", static_cast<long>(serial));
    return text;
}

// Tells the user, in one warning box owned by the active window, that the next serial number could
// not be stored in the settings file, and the system's reason (its full stop left to the sentence).
void ShowSerialNotStored(HINSTANCE module, DWORD error) {
    CString reason = SystemReason(error);
    if (reason.GetLength() == 0)
        reason.Format("Error %lu", static_cast<unsigned long>(error));
    else if (reason[reason.GetLength() - 1] == '.')
        reason = reason.Left(reason.GetLength() - 1);
    CString caption, frame;
    caption.LoadString(module, IDS_COMPONENT_NAME);
    frame.LoadString(module, IDS_SERIAL_NOT_STORED);
    MessageBoxA(GetActiveWindow(), FillIn(frame, {CString(GetSettingsFilePath()), reason}), caption,
                MB_OK | MB_ICONWARNING);
}

// Tells the user that the serial number the dialog offered was taken by another export of the
// account while the dialog was open, and which one is offered now.
void ShowSerialTaken(HINSTANCE module, LONG taken, LONG nextFree) {
    CString frame;
    frame.LoadString(module, IDS_SERIAL_TAKEN);
    MessageBoxA(GetActiveWindow(), FillIn(frame, {SixDigits(taken), SixDigits(nextFree)}), "Serial No Error",
                MB_OK | MB_ICONWARNING);
}

// Gives each of the first `checked` payments that passed its own checks (those not in `failed`) the
// status that says why the batch was not sent: it was rejected (or its bank details that fail the
// modulus check were not to be sent: `modulus` gives 37 or 38 then in place of `status`), or its file
// could not be written. A payment that cannot be fetched again, or refuses the status, keeps the one
// it has.
void MarkPassedPayments(IPaymentBatch* batch, LONG checked, const std::vector<LONG>& failed,
                        PaymentStatus status, const CBatchModulusFindings* modulus = nullptr) {
    auto nextFailed = failed.begin();
    for (LONG index = 0; index < checked; ++index) {
        if (nextFailed != failed.end() && *nextFailed == index) {
            ++nextFailed;
            continue;
        }
        ComPtr<IPaymentItem> payment;
        if (FAILED(batch->Item(index, payment.Put())) || !payment)
            continue;
        payment->SetStatus(
            static_cast<LONG>(modulus ? modulus->StatusOfPassedPayment(index, status) : status));
    }
}

// Asks the user, in one warning owned by the active window, whether a batch whose bank details fail
// the modulus check is to be written all the same; No is the default.
bool WriteDespiteModulusFailures(HINSTANCE module, const CBatchModulusFindings& findings) {
    CString caption;
    caption.LoadString(module, IDS_COMPONENT_NAME);
    const CString text = findings.WarningText(module);
    return MessageBoxA(GetActiveWindow(), text, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

} // namespace

CString MakeAccountKey(IBankAccount* account) {
    CString key;
    if (!account)
        return key;
    ComPtr<IBankAccountDetails> details;
    if (FAILED(account->AccountDetails(details.Put())) || !details)
        return key;
    UniqueBstr sortCode;
    if (SUCCEEDED(details->SortCode(sortCode.Put())) && sortCode.Get())
        key = DigitsOnly(CString(sortCode.Get()));
    key += "_";
    UniqueBstr accountNumber;
    if (SUCCEEDED(details->AccountNumber(accountNumber.Put())) && accountNumber.Get())
        AppendAccountNumberToKey(key, accountNumber.Get());
    return key;
}

namespace {

// What the user confirmed of the batch in the dialog, and the file the chooser gave.
struct BatchIdentity {
    CString serialText;
    CString serviceUserNumber;
    CString narrative;
    const CString fileNumber{"001"};
    DATE processingDate = 0;
    DATE creationDate = 0;
    DATE expirationDate = 0;
    CString chosenPath;
};

// The export's first step, its batch's identity up to the chooser: the host's payment file settings,
// the account's stored values, the dialog (shown again while another export takes the offered serial
// number), the values stored for the next batch, then the chooser. False when the export ends here,
// `serviceStatus` and `result` saying how: cancelled in the dialog or the chooser, or a batch too
// large for the file.
bool SettleBatchIdentity(HINSTANCE module, IPaymentBatch* batch, IBankAccount* account, BatchIdentity& identity,
                         LONG& serviceStatus, HRESULT& result) {
    PaymentFileSettings settings = GetPaymentFileSettingsFromHost();
    CString initialFileName = ResolveDefaultPaymentPath(settings.defaultFileName, settings.defaultDirectory);
    serviceStatus = kStatusWritten;

    char filter[64];
    BuildFilter(settings.extension, filter);

    if (!batch)
        RaiseStatus(E_INVALIDARG);
    LONG firstCount = 0;
    batch->Count(&firstCount);

    CString accountKey = MakeAccountKey(account);
    CString serialKey = CString("DORVNetVolID") + accountKey;
    CString serviceUserNumberKey = CString("DORVNetSUNID") + accountKey;
    CString narrativeKey = CString("DORVNetContraRef") + accountKey;

    CString storedSerial("000001");
    CString& serviceUserNumber = identity.serviceUserNumber;
    CString& narrative = identity.narrative;
    ReadSettingText(serialKey, storedSerial);
    ReadSettingText(serviceUserNumberKey, serviceUserNumber);
    ReadSettingText(narrativeKey, narrative);
    LONG offeredSerial = SerialNumberToOffer(storedSerial);

    // The dialog, shown again with the next free serial number when another export of the account
    // took the offered one while it was open.
    CString& serialText = identity.serialText;
    DATE& processingDate = identity.processingDate;
    for (;;) {
        CDORVNetPayInfoDialog dialog(offeredSerial, serviceUserNumber, identity.fileNumber, processingDate, narrative);
        if (dialog.DoModal() != IDOK) {
            serviceStatus = kStatusCancelled;
            return false;
        }
        serialText = dialog.GetSerialNo();
        serviceUserNumber = dialog.GetServiceUserNumber();
        narrative = dialog.GetNarrative();
        processingDate = dialog.GetProcessingDate();

        CString trimmedServiceUserNumber = serviceUserNumber;
        trimmedServiceUserNumber.TrimLeft();
        LONG limit = trimmedServiceUserNumber.GetLength() == 0 ? kLimitWithoutServiceUserNumber
                                                               : kLimitWithServiceUserNumber;
        if (firstCount > limit) {
            serviceStatus = kStatusTooLarge;
            CString caption, text;
            caption.LoadString(module, IDS_COMPONENT_NAME);
            text.LoadString(module, IDS_TOO_MANY_PAYMENTS);
            MessageBoxA(GetActiveWindow(), text, caption, MB_OK | MB_ICONWARNING);
            result = kResultTooLarge;
            return false;
        }

        // Under the machine's lock of the settings file, and only for the read and the writes: has
        // another export taken the offered serial number since the dialog opened? A serial number the
        // user typed is theirs to re-use; without the lock the export goes on unchecked, as one that
        // waited longer would freeze the host's window.
        CSettingsLock lock(GetSettingsFilePath());
        if (lock.Held() && serialText == SixDigits(offeredSerial)) {
            CString storedNow("000001");
            ReadSettingText(serialKey, storedNow);
            const LONG nextFree = SerialNumberToOffer(storedNow);
            if (nextFree != SerialNumberToOffer(storedSerial)) {
                lock.Release();
                ShowSerialTaken(module, offeredSerial, nextFree);
                storedSerial = storedNow;
                offeredSerial = nextFree;
                continue;
            }
        }
        const LONG nextSerial = offeredSerial + 1 > kHighestSerialNumber ? 1 : offeredSerial + 1;
        const CString keys[3] = {serialKey, serviceUserNumberKey, narrativeKey};
        const CString values[3] = {SixDigits(nextSerial), serviceUserNumber, narrative};
        // The values for the next export of the account, in one replacement of the settings file: a
        // value that cannot be stored is told, since the next export would otherwise offer the same
        // serial number again and two payment files would carry it.
        const DWORD notStored = WriteSettings(keys, values, 3);
        lock.Release();
        // The export goes on: its file is sound, and the user knows what the next one will offer.
        if (notStored != ERROR_SUCCESS)
            ShowSerialNotStored(module, notStored);
        break;
    }
    identity.creationDate = static_cast<DATE>(static_cast<LONG>(GetCurrentDateTime()));
    identity.expirationDate = ExpirationDateAfter(processingDate);

    CSaveFileChooser chooser(settings.extension, initialFileName,
                             OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter);
    if (chooser.DoModal() != IDOK) {
        serviceStatus = kStatusCancelled;
        return false;
    }
    identity.chosenPath = chooser.GetPathName();
    return true;
}

// The export's second step, the file of the batch so identified: every record written beside the
// chosen file, the payments' statuses, and the file put in place only when complete and accepted.
HRESULT WriteBatchFile(HINSTANCE module, IPaymentBatch* batch, const BatchIdentity& identity,
                       LONG& serviceStatus) {
    // The modulus check as the settings file asks for it (and its tables), read once the file is
    // chosen: a cancelled export needs neither.
    const CBankDetailsCheck modulusCheck = CBankDetailsCheck::ForExport();

    // The count decides how many payments the file holds: one the batch cannot give would leave a
    // file that silently lacks every payment, so it counts as a payment not obtained.
    LONG secondCount = 0;
    const bool counted = SUCCEEDED(batch->Count(&secondCount));

    const CString& chosenPath = identity.chosenPath;
    const CString& serialText = identity.serialText;
    const CString& narrative = identity.narrative;
    // The volume label trims it for the labels after it.
    CString serviceUserNumber = identity.serviceUserNumber;
    const DATE processingDate = identity.processingDate;
    CPaymentFile file(chosenPath);
    if (!file.Get()) {
        serviceStatus = kStatusNotWritten;
        ShowFileNotWritten(module, chosenPath, file);
        return S_OK;
    }

    HRESULT result = S_OK;
    WriteVolumeLabel(file.Get(), serialText, serviceUserNumber);
    WriteHeaderLabel1(file.Get(), serviceUserNumber, serialText, identity.creationDate, identity.expirationDate);
    WriteHeaderLabel2(file.Get());
    WriteUserHeaderLabel(file.Get(), processingDate, identity.fileNumber);

    CBatchModulusFindings modulusFindings;

    LONG runningTotal = 0;
    LONG checked = 0;
    // The indexes of the payments that failed their checks, in their order: usually none, so that
    // an accepted batch needs no memory for them.
    std::vector<LONG> failed;
    bool allFetched = counted;
    BatchPayingAccount batchAccount;
    for (LONG index = 0; allFetched && index < secondCount; ++index) {
        ComPtr<IPaymentItem> payment;
        if (FAILED(batch->Item(index, payment.Put())) || !payment) {
            allFetched = false;
            break;
        }
        RecordedBankDetails details;
        if (!WritePaymentRecord(file.Get(), payment.Get(), runningTotal, processingDate, &batchAccount,
                                &details)) {
            serviceStatus = kStatusRejected;
            result = kResultRejected;
            failed.push_back(index);
        }
        modulusFindings.Check(modulusCheck, index, details);
        checked = index + 1;
    }

    // A batch with payments needs its contra record to balance them: a file without it, or with one
    // that debits no account, would be refused by the bank, and one debiting another account than
    // the records pay from (the first payment read again giving another) would take one account's
    // money for another's payments; so the payment it is made from counts as not obtained. In a
    // rejected batch that payment may be the one that failed, and the batch stays rejected. An empty
    // batch has nothing to balance.
    ComPtr<IPaymentItem> firstPayment;
    if (counted && SUCCEEDED(batch->Item(0, firstPayment.Put())) && firstPayment) {
        if (!WriteContraRecord(file.Get(), runningTotal, firstPayment.Get(), processingDate, narrative,
                               &batchAccount) &&
            result != kResultRejected) {
            allFetched = false;
        }
    } else if (secondCount > 0) {
        allFetched = false;
    }
    if (!allFetched) {
        serviceStatus = kStatusNotWritten;
    }
    firstPayment.Reset();

    WriteEndOfFileLabel1(file.Get(), serviceUserNumber, serialText, identity.creationDate, identity.expirationDate);
    WriteEndOfFileLabel2(file.Get());
    WriteUserTrailerLabel(file.Get(), runningTotal, runningTotal, 1, secondCount);

    // A rejected batch, or one with a payment missing, must not be uploaded: no file of it is left,
    // and whatever stood at the chosen path stays. A payment that passed its checks must not say
    // "processed" either, or the host would take it as paid: it tells why nothing was sent (the
    // rejection, where there is one, being what the user must mend).
    if (result == kResultRejected) {
        file.Discard();
        MarkPassedPayments(batch, checked, failed, PaymentStatus::ValidButBatchRejected, &modulusFindings);
        return result;
    }
    if (!allFetched) {
        file.Discard();
        MarkPassedPayments(batch, checked, failed, PaymentStatus::ValidButFileNotWritten);
        return S_OK;
    }
    // Written out and closed first; only then put in place of the chosen file. Bank details that
    // cannot exist are put to the user in between: the file is whole, and the chosen path not yet
    // touched, so that No leaves it as a rejected batch does.
    if (!file.Finish()) {
        serviceStatus = kStatusNotWritten;
        MarkPassedPayments(batch, checked, failed, PaymentStatus::ValidButFileNotWritten);
        ShowFileNotWritten(module, chosenPath, file);
        return S_OK;
    }
    if (modulusFindings.Any() && !WriteDespiteModulusFailures(module, modulusFindings)) {
        file.Discard();
        serviceStatus = kStatusRejected;
        MarkPassedPayments(batch, checked, failed, PaymentStatus::ValidButBatchRejected, &modulusFindings);
        return kResultRejected;
    }
    if (!file.Commit()) {
        serviceStatus = kStatusNotWritten;
        MarkPassedPayments(batch, checked, failed, PaymentStatus::ValidButFileNotWritten);
        ShowFileNotWritten(module, chosenPath, file);
        return S_OK;
    }
    return result;
}

} // namespace

HRESULT RunPaymentExport(HINSTANCE module, IPaymentBatch* batch, IBankAccount* account, LONG& serviceStatus) {
    BatchIdentity identity;
    HRESULT result = S_OK;
    if (!SettleBatchIdentity(module, batch, account, identity, serviceStatus, result))
        return result;
    return WriteBatchFile(module, batch, identity, serviceStatus);
}
