#include "payments/ExportDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "batchdialog/FileChooser.h"
#include "batchdialog/PayInfoDialog.h"
#include "calendar/Calendar.h"
#include "hostcall/Configuration.h"
#include "payments/LabelRecords.h"
#include "payments/PaymentRecords.h"
#include "resources/resource.h"
#include "settings/SettingsStore.h"
#include "support/ComPtr.h"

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

// The payment file while it is being written. Unless Complete succeeds, the file is closed and
// removed when the export leaves, so that a file cut short by a full disk or a failure is never
// left for upload.
class PaymentFile {
public:
    explicit PaymentFile(const CString& path) : m_path(path), m_file(std::fopen(path, "w+b")) {
        // A buffer of its own, larger than the C library's, so that a large batch reaches the disk
        // in few writes; without it the library's own buffer serves.
        if (m_file && m_buffer) {
            std::setvbuf(m_file, m_buffer.get(), _IOFBF, kBufferSize);
        }
    }
    ~PaymentFile() {
        if (m_file) {
            std::fclose(m_file);
            std::remove(m_path);
        }
    }
    PaymentFile(const PaymentFile&) = delete;
    PaymentFile& operator=(const PaymentFile&) = delete;

    FILE* Get() const { return m_file; }

    // Flushes and closes the file; true when every byte reached it.
    bool Complete() {
        bool written = std::fflush(m_file) == 0 && !std::ferror(m_file);
        bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (written && closed)
            return true;
        std::remove(m_path);
        return false;
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    CString m_path;
    // Declared before the file, so that it outlives the file's closing in every case.
    std::unique_ptr<char[]> m_buffer{new (std::nothrow) char[kBufferSize]};
    FILE* m_file;
};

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
        key += CString(accountNumber.Get());
    return key;
}

HRESULT RunPaymentExport(HINSTANCE module, IPaymentBatch* batch, IBankAccount* account, LONG& serviceStatus) {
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
    CString serviceUserNumber;
    CString narrative;
    const CString fileNumber("001");
    ReadSettingText(serialKey, storedSerial);
    ReadSettingText(serviceUserNumberKey, serviceUserNumber);
    ReadSettingText(narrativeKey, narrative);
    LONG offeredSerial = SerialNumberToOffer(storedSerial);

    CDORVNetPayInfoDialog dialog(offeredSerial, serviceUserNumber, fileNumber, 0, narrative);
    if (dialog.DoModal() != IDOK) {
        serviceStatus = kStatusCancelled;
        return S_OK;
    }
    CString serialText = dialog.GetSerialNo();
    serviceUserNumber = dialog.GetServiceUserNumber();
    narrative = dialog.GetNarrative();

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
        return kResultTooLarge;
    }

    DATE processingDate = dialog.GetProcessingDate();
    DATE creationDate = static_cast<DATE>(static_cast<LONG>(GetCurrentDateTime()));
    DATE expirationDate = ExpirationDateAfter(processingDate);

    LONG nextSerial = offeredSerial + 1 > kHighestSerialNumber ? 1 : offeredSerial + 1;
    CString nextSerialText;
    nextSerialText.Format("%06ld", static_cast<long>(nextSerial));
    WriteSetting(serialKey, nextSerialText);
    WriteSetting(serviceUserNumberKey, serviceUserNumber);
    WriteSetting(narrativeKey, narrative);

    CSaveFileChooser chooser(settings.extension, initialFileName,
                             OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter);
    if (chooser.DoModal() != IDOK) {
        serviceStatus = kStatusCancelled;
        return S_OK;
    }

    LONG secondCount = 0;
    batch->Count(&secondCount);

    PaymentFile file(chooser.GetPathName());
    if (!file.Get()) {
        serviceStatus = kStatusNotWritten;
        return S_OK;
    }

    HRESULT result = S_OK;
    WriteVolumeLabel(file.Get(), serialText, serviceUserNumber);
    WriteHeaderLabel1(file.Get(), serviceUserNumber, serialText, creationDate, expirationDate);
    WriteHeaderLabel2(file.Get());
    WriteUserHeaderLabel(file.Get(), processingDate, fileNumber);

    LONG runningTotal = 0;
    for (LONG index = 0; index < secondCount; ++index) {
        ComPtr<IPaymentItem> payment;
        if (FAILED(batch->Item(index, payment.Put())) || !payment) {
            serviceStatus = kStatusNotWritten;
            break;
        }
        if (!WritePaymentRecord(file.Get(), payment.Get(), runningTotal, processingDate)) {
            serviceStatus = kStatusRejected;
            result = kResultRejected;
        }
    }

    ComPtr<IPaymentItem> firstPayment;
    if (SUCCEEDED(batch->Item(0, firstPayment.Put())) && firstPayment)
        WriteContraRecord(file.Get(), runningTotal, firstPayment.Get(), processingDate, narrative);
    firstPayment.Reset();

    WriteEndOfFileLabel1(file.Get(), serviceUserNumber, serialText, creationDate, expirationDate);
    WriteEndOfFileLabel2(file.Get());
    WriteUserTrailerLabel(file.Get(), runningTotal, runningTotal, 1, secondCount);

    if (!file.Complete()) {
        serviceStatus = kStatusNotWritten;
        return S_OK;
    }
    return result;
}
