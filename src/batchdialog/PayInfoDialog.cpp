#include "batchdialog/PayInfoDialog.h"

#include <cmath>

#include "calendar/Calendar.h"
#include "resources/resource.h"

namespace {

// Field lengths, in characters.
constexpr int kServiceUserNumberLength = 6;
constexpr int kSerialNoLength = 6;
constexpr int kFileNumberLength = 3;
constexpr int kNarrativeLength = 18;

constexpr double kSecondsPerDay = 24 * 60 * 60;

// The furthest processing date accepted, in days after today.
constexpr LONG kMaxDaysAhead = 39;

// The labels that show the dialog's background through their own.
constexpr int kTransparentLabels[] = {IDC_SERIAL_LABEL,          IDC_SERVICE_USER_LABEL,
                                      IDC_FILE_NUMBER_LABEL,     IDC_PROCESSING_DATE_NOTE,
                                      IDC_PROCESSING_DATE_LABEL, IDC_NARRATIVE_LABEL};

using InitCommonControlsExEntry = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);

// The serial number as six digits with leading zeros. The format's %ld takes a long, which is wider
// than LONG on some targets.
CString SixDigitSerial(LONG serialNo) {
    CString text;
    text.Format("%0*ld", 6, static_cast<long>(serialNo));
    return text;
}

// The whole day of an automation date: the largest whole number not above it.
double WholeDay(DATE date) {
    return std::floor(date);
}

// Letters are compared in upper case, whatever the code page says about other characters.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNarrativeCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || c == ' ' || c == '.' || c == '-' || c == '/' || c == '&';
}

// At most `length` characters of a field.
template <int length> CString ReadField(HWND dialog, int id) {
    char text[length + 1] = {};
    GetDlgItemTextA(dialog, id, text, length + 1);
    return CString(text);
}

} // namespace

CDORVNetPayInfoDialog::CDORVNetPayInfoDialog(LONG serialNo, const CString& serviceUserNumber,
                                             const CString& fileNumber, DATE processingDate,
                                             const CString& narrative)
    : CModalDialog(IDD_PAYINFO), m_serialNo(serialNo), m_serialText(SixDigitSerial(serialNo)),
      m_serviceUserNumber(serviceUserNumber), m_fileNumber(fileNumber), m_processingDate(processingDate),
      m_narrative(narrative) {
    // The common controls library registers the date picker's window class. Without the library or
    // its entry construction goes on: the class may be registered already.
    m_commonControls = LoadLibraryA("comctl32.dll");
    if (m_commonControls != nullptr) {
        const FARPROC entry = GetProcAddress(m_commonControls, "InitCommonControlsEx");
        if (entry != nullptr) {
            const INITCOMMONCONTROLSEX classes = {sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
            reinterpret_cast<InitCommonControlsExEntry>(reinterpret_cast<void (*)()>(entry))(&classes);
        }
    }
}

CDORVNetPayInfoDialog::~CDORVNetPayInfoDialog() {
    if (m_commonControls != nullptr) {
        FreeLibrary(m_commonControls);
    }
}

INT_PTR CDORVNetPayInfoDialog::DoModal() {
    return CModalDialog::DoModal(GetActiveWindow());
}

CString CDORVNetPayInfoDialog::GetSerialNo() const {
    return m_serialText;
}

CString CDORVNetPayInfoDialog::GetServiceUserNumber() const {
    return m_serviceUserNumber;
}

CString CDORVNetPayInfoDialog::GetNarrative() const {
    return m_narrative;
}

DATE CDORVNetPayInfoDialog::GetProcessingDate() const {
    return m_processingDate;
}

BOOL CDORVNetPayInfoDialog::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                                 LRESULT& result) {
    switch (message) {
    case WM_INITDIALOG:
        result = OnInitDialog();
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), result);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            result = 0;
            return TRUE;
        case IDCANCEL:
            OnCancel();
            result = 0;
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->code != DTN_DATETIMECHANGE) {
            return FALSE;
        }
        OnDateTimeChange(*reinterpret_cast<const NMDATETIMECHANGE*>(lParam));
        result = 0;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT CDORVNetPayInfoDialog::OnInitDialog() {
    CentreOverOwner();

    if (const HICON icon = LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(IDI_DORVNET))) {
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }

    SendDlgItemMessageA(m_hWnd, IDC_SERIAL_NO, EM_LIMITTEXT, kSerialNoLength, 0);
    SendDlgItemMessageA(m_hWnd, IDC_SERVICE_USER_NUMBER, EM_LIMITTEXT, kServiceUserNumberLength, 0);
    SendDlgItemMessageA(m_hWnd, IDC_FILE_NUMBER, EM_LIMITTEXT, kFileNumberLength, 0);
    SendDlgItemMessageA(m_hWnd, IDC_NARRATIVE, EM_LIMITTEXT, kNarrativeLength, 0);

    // The export stores six spaces for a user without a Service User Number; starting without one
    // counts as a change, so that Cancel asks first.
    if (m_serviceUserNumber.GetLength() == 0) {
        m_changed = TRUE;
    } else if (m_serviceUserNumber[0] == ' ') {
        m_serviceUserNumber = "";
    } else {
        SetDlgItemTextA(m_hWnd, IDC_SERVICE_USER_NUMBER, m_serviceUserNumber.Left(kServiceUserNumberLength));
    }

    SetDlgItemTextA(m_hWnd, IDC_SERIAL_NO, SixDigitSerial(m_serialNo).Left(kSerialNoLength));
    if (m_fileNumber.GetLength() != 0) {
        SetDlgItemTextA(m_hWnd, IDC_FILE_NUMBER, m_fileNumber.Left(kFileNumberLength));
    }
    if (m_narrative.GetLength() != 0) {
        SetDlgItemTextA(m_hWnd, IDC_NARRATIVE, m_narrative.Left(kNarrativeLength));
    }

    // The proposal keeps the time of day at which the dialog opened; the picker keeps it too when
    // the user picks another day.
    // A dialog shown again for the same batch is given the date the user confirmed before.
    const DATE proposal =
        m_processingDate != 0 ? m_processingDate : GetNextLikelyBankingDay(GetCurrentDateTime());
    SendDlgItemMessageA(m_hWnd, IDC_PROCESSING_DATE, DTM_SETFORMATA, 0,
                        reinterpret_cast<LPARAM>("dd/MM/yyyy"));
    SYSTEMTIME shown = {};
    if (VariantTimeToSystemTime(proposal, &shown)) {
        SendDlgItemMessageA(m_hWnd, IDC_PROCESSING_DATE, DTM_SETSYSTEMTIME, GDT_VALID,
                            reinterpret_cast<LPARAM>(&shown));
    }
    m_processingDate = proposal;

    // No initial keyboard focus.
    return FALSE;
}

BOOL CDORVNetPayInfoDialog::OnCtlColorStatic(HDC dc, HWND control, LRESULT& brush) {
    const int id = GetDlgCtrlID(control);
    for (const int label : kTransparentLabels) {
        if (id == label) {
            SetBkMode(dc, TRANSPARENT);
            brush = reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
            return TRUE;
        }
    }
    return FALSE;
}

void CDORVNetPayInfoDialog::OnDateTimeChange(const NMDATETIMECHANGE& change) {
    // The picker has no "no date" box, so every notification carries a valid date.
    if (change.dwFlags != GDT_VALID) {
        return;
    }
    SYSTEMTIME picked = change.st;
    DATE date = 0;
    if (!SystemTimeToVariantTime(&picked, &date)) {
        return;
    }
    // The picker holds whole seconds: compare at that precision, so that the day it was given,
    // picked again, counts as no change.
    if (std::llround(date * kSecondsPerDay) != std::llround(m_processingDate * kSecondsPerDay)) {
        m_changed = TRUE;
    }
    m_processingDate = date;
}

void CDORVNetPayInfoDialog::OnOK() {
    if (!ValidateProcessingDate()) {
        return;
    }
    if (IsProcessingDateTooFar()) {
        ShowRefusal(
            "Invalid Processing Date Specified",
            "The processing date specified is too far in the future.\rProcessing dates can be at most 39 "
            "days after today's date.");
        return;
    }
    if (!ValidateServiceUserNumber() || !ValidateSerialNo()) {
        return;
    }
    m_fileNumber = ReadField<kFileNumberLength>(m_hWnd, IDC_FILE_NUMBER);
    if (!ValidateNarrative()) {
        return;
    }
    EndDialog(IDOK);
}

void CDORVNetPayInfoDialog::OnCancel() {
    if (m_changed && MessageBoxA(m_hWnd, "Do you wish to ignore these changes?", "Changes have been made",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    EndDialog(IDCANCEL);
}

BOOL CDORVNetPayInfoDialog::ValidateProcessingDate() {
    if (WholeDay(GetCurrentDateTime()) >= WholeDay(m_processingDate)) {
        ShowRefusal(
            "Invalid Banking Date Specified",
            "The system date is used as the creation date for this payment file.\r\nThe processing date "
            "you specify for payments MUST be after the current system date.");
        return FALSE;
    }

    LONG days = 0;
    NonBankingReason reason = NonBankingReason::None;
    if (IsBankingDay(m_processingDate, days, reason)) {
        return TRUE;
    }
    CString text = reason == NonBankingReason::BankHoliday
                       ? "The date you specified falls on a Bank holiday. Try advancing the date \r\n"
                       : "The date you specified falls on a weekend. Try advancing the date \r\n";
    CString count;
    count.Format(days == 1 ? "%d day to the next likely Banking Day."
                           : "%d days to the next likely Banking Day.",
                 static_cast<int>(days));
    text += count;
    ShowRefusal("Non-Banking Date Specified", text);
    return FALSE;
}

BOOL CDORVNetPayInfoDialog::IsProcessingDateTooFar() {
    return WholeDay(GetCurrentDateTime()) + kMaxDaysAhead < WholeDay(m_processingDate);
}

BOOL CDORVNetPayInfoDialog::ValidateServiceUserNumber() {
    m_serviceUserNumber = ReadField<kServiceUserNumberLength>(m_hWnd, IDC_SERVICE_USER_NUMBER);
    const LONG length = m_serviceUserNumber.GetLength();
    if (length == 0) {
        m_serviceUserNumber = "      ";
        return TRUE;
    }
    if (length < kServiceUserNumberLength) {
        ShowRefusal("Owner ID Error", IDS_INVALID_OWNER_ID);
        SetFocus(GetDlgItem(m_hWnd, IDC_SERVICE_USER_NUMBER));
        return FALSE;
    }
    return TRUE;
}

BOOL CDORVNetPayInfoDialog::ValidateSerialNo() {
    const CString serial = ReadField<kSerialNoLength>(m_hWnd, IDC_SERIAL_NO);
    const LONG length = serial.GetLength();
    if (length == 0) {
        ShowRefusal("Serial No Error", IDS_SERIAL_BLANK);
        return FALSE;
    }
    bool digitsOnly = true;
    for (LONG i = 0; i < length; ++i) {
        const char c = serial[i];
        if (IsDigit(c)) {
            continue;
        }
        if (!IsLetter(c)) {
            ShowRefusal("Serial No Error", IDS_SERIAL_INVALID_CHARACTER);
            return FALSE;
        }
        digitsOnly = false;
    }
    if (!digitsOnly) {
        m_serialText = serial;
        return TRUE;
    }
    // At most six digits: the value fits.
    int value = 0;
    for (LONG i = 0; i < length; ++i) {
        value = value * 10 + (serial[i] - '0');
    }
    if (value == 0) {
        ShowRefusal("Serial No Error", IDS_SERIAL_ZERO);
        return FALSE;
    }
    m_serialText.Format("%.6d", value);
    return TRUE;
}

BOOL CDORVNetPayInfoDialog::ValidateNarrative() {
    m_narrative = ReadField<kNarrativeLength>(m_hWnd, IDC_NARRATIVE);
    for (LONG i = 0; i < m_narrative.GetLength(); ++i) {
        if (!IsNarrativeCharacter(m_narrative[i])) {
            ShowRefusal(
                "Invalid Narrative Specified",
                "The User Narrative can only contain A-Z, digits 0-9, space, '.', '-', '/' and '&'.\rPlease "
                "enter a revised User Narrative - or leave this field blank - and then retry.");
            SetFocus(GetDlgItem(m_hWnd, IDC_NARRATIVE));
            return FALSE;
        }
    }
    return TRUE;
}

void CDORVNetPayInfoDialog::ShowRefusal(const char* caption, const char* text) {
    MessageBoxA(m_hWnd, text, caption, MB_OK | MB_ICONWARNING);
}

void CDORVNetPayInfoDialog::ShowRefusal(const char* caption, UINT textResource) {
    CString text;
    text.LoadString(GetResourceModule(), textResource);
    ShowRefusal(caption, text);
}

void CDORVNetPayInfoDialog::CentreOverOwner() {
    RECT dialog = {};
    if (!GetWindowRect(m_hWnd, &dialog)) {
        return;
    }
    const HWND owner = GetWindow(m_hWnd, GW_OWNER);

    // The work area of the monitor the owner is on (or the dialog, without an owner) bounds the
    // dialog; a hidden or minimised owner leaves the dialog centred on that work area.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoA(MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST),
                         &monitor)) {
        return;
    }
    const RECT area = monitor.rcWork;
    RECT centre = area;
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &centre);
    }

    const LONG width = dialog.right - dialog.left;
    const LONG height = dialog.bottom - dialog.top;
    LONG left = (centre.left + centre.right) / 2 - width / 2;
    LONG top = (centre.top + centre.bottom) / 2 - height / 2;
    // Back inside the work area where the dialog would stick out; the top left corner wins when the
    // dialog is larger than the area.
    if (left + width > area.right) {
        left = area.right - width;
    }
    if (left < area.left) {
        left = area.left;
    }
    if (top + height > area.bottom) {
        top = area.bottom - height;
    }
    if (top < area.top) {
        top = area.top;
    }
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
