#include "statements/TransactionRecord.h"

#include <cstring>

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

namespace {

// Empties a text, keeping its buffer; an empty text is left alone.
void Empty(CString& text) {
    if (*static_cast<const char*>(text) != '\0') {
        text = "";
    }
}

// Writes the first `count` characters of `text` (which has at least that many, and `count` is at
// most 8) into `target`.
void AssignPart(CString& target, const char* text, LONG count) {
    char part[9];
    std::memcpy(part, text, static_cast<size_t>(count));
    part[count] = '\0';
    target = part;
}

} // namespace

void CTransactionRecord::Clear() {
    // Member by member, so that the line's reading does not pay for a whole new record: every
    // number back to 0, every text emptied in its own buffer.
    Empty(m_accountNo);
    Empty(m_accountNumber);
    Empty(m_branchId);
    Empty(m_accountName);
    Empty(m_ukSortCode);
    Empty(m_entryDateText);
    m_entryDate = 0;
    Empty(m_transactionType);
    Empty(m_valueDateText);
    m_valueDate = 0;
    m_amount = 0;
    for (CString& line : m_textLines) {
        Empty(line);
    }
    m_uniqueId = 0;
    m_asOfDate = 0;
    m_asOfTime = 0;
    m_intraEnd = 0;
    Empty(m_currencyCode);
    Empty(m_currencyCodeType);
    Empty(m_accountType);
    Empty(m_institutionId);
    Empty(m_chipsId);
    Empty(m_routingNumber);
    m_ledgerBalance = 0;
    m_openAvailableBalance = 0;
    m_openBalance = 0;
    m_clearedBalance = 0;
    m_adjustedBalance = 0;
    m_depositBalance = 0;
    m_totalFloat = 0;
    m_savingsAvailable = 0;
    m_oneDayFloat = 0;
    m_twoDayFloat = 0;
    m_threeDayFloat = 0;
    m_totalCredits = 0;
    m_numberOfCredits = 0;
    m_autoCreditClearing = 0;
    m_totalDebits = 0;
    m_numberOfDebits = 0;
    m_autoDebitClearing = 0;
    m_headOfficeCollection = 0;
    m_creditFacility = 0;
    m_interestAccrued = 0;
    m_interestRate = 0;
    m_transactionTime = 0;
    m_statementDate = 0;
    m_holdAmount = 0;
    Empty(m_tFlag);
    Empty(m_narrative);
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

const CString& CTransactionRecord::TextLine(LONG line) const {
    return m_textLines[TextLineIndex(line)];
}

void CTransactionRecord::SetTextLine(LONG line, const char* value) {
    m_textLines[TextLineIndex(line)] = value;
}

void CTransactionRecord::SetAccountNoValue(const char* value, LONG length) {
    AssignPart(m_branchId, value, length < kSortCodeLength ? length : kSortCodeLength);
    const char* rest = value + (length < kSortCodeLength ? length : kSortCodeLength);
    const LONG restLength = length < kSortCodeLength ? 0 : length - kSortCodeLength;
    m_accountNo = rest;
    AssignPart(m_accountNumber, rest, restLength < kAccountNumberLength ? restLength : kAccountNumberLength);
}

void CTransactionRecord::SetAccountNoValue(const CString& value) {
    m_branchId = value.Left(kSortCodeLength);
    m_accountNo = value.Mid(kSortCodeLength, value.GetLength());
    m_accountNumber = m_accountNo.Left(kAccountNumberLength);
}
