#include "statements/TransactionRecord.h"

namespace {

// The sort code takes the first six characters of an "ACCOUNTNO" value, the account number the
// eight after them.
constexpr LONG kSortCodeLength = 6;
constexpr LONG kAccountNumberLength = 8;

LONG TextLineIndex(LONG line) {
    if (line < 1 || line > CTransactionRecord::kTextLines) {
        RaiseStatus(E_INVALIDARG);
    }
    return line - 1;
}

} // namespace

void CTransactionRecord::Clear() {
    *this = CTransactionRecord();
}

CString CTransactionRecord::JoinAllText() {
    CString joined = m_textLines[0];
    for (LONG i = 1; i < kTextLines; ++i) {
        joined += " ";
        joined += m_textLines[i];
    }
    m_narrative = joined;
    return joined;
}

CString CTransactionRecord::JoinFurtherText() const {
    CString joined;
    for (LONG i = 1; i < kTextLines; ++i) {
        if (m_textLines[i].GetLength() == 0) {
            continue;
        }
        CString line = m_textLines[i];
        line.TrimLeft();
        joined += " ";
        joined += line;
    }
    return joined;
}

CString CTransactionRecord::GetTextLine(LONG line) const {
    return m_textLines[TextLineIndex(line)];
}

void CTransactionRecord::SetTextLine(LONG line, const CString& value) {
    m_textLines[TextLineIndex(line)] = value;
}

void CTransactionRecord::SetAccountNoValue(const CString& value) {
    m_branchId = value.Left(kSortCodeLength);
    m_accountNo = value.Mid(kSortCodeLength, value.GetLength());
    m_accountNumber = m_accountNo.Left(kAccountNumberLength);
}
