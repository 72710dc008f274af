// CTransactionRecord: one line of a statement file.
//
// The record has one member for each column of the statement layout, in the layout's order, and a
// few derived ones (the sort code and account number split from the "ACCOUNTNO" value, the two
// dates parsed from their texts, the joined narrative). The statement reader fills only the columns
// the import needs; the others keep the values of construction: every number 0, every text empty.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "support/CString.h"

class CTransactionRecord {
public:
    // Read failures raised inside the statement reader; never seen outside it.
    enum { ReadTooFewFields = 1, ReadFileNotOpen = 4 };

    // The narrative lines "TEXTLINE1" to "TEXTLINE13".
    static constexpr LONG kTextLines = 13;

    CTransactionRecord() = default;
    CTransactionRecord(const CTransactionRecord&) = default;
    CTransactionRecord& operator=(const CTransactionRecord&) = default;
    virtual ~CTransactionRecord() = default;

    // Back to the state of construction.
    void Clear();

    // The thirteen narrative lines joined by single spaces, untrimmed (so thirteen empty lines give
    // twelve spaces); also kept as the record's narrative.
    CString JoinAllText();
    // For each of "TEXTLINE2" to "TEXTLINE13" that is not empty, in order: a space and the line with
    // its leading spaces removed (spaces only, not tabs).
    CString JoinFurtherText() const;

    // Read accessors, in the layout's order.
    LONG GetUniqueId() const { return m_uniqueId; }                    // "UNIQUE_ID"
    DATE GetAsOfDate() const { return m_asOfDate; }                    // "ASOFDATE"
    double GetAsOfTime() const { return m_asOfTime; }                  // "ASOFTIME"
    LONG GetIntraEnd() const { return m_intraEnd; }                    // "INTRAEND"
    CString GetCurrencyCode() const { return m_currencyCode; }         // "CCYCODE"
    CString GetCurrencyCodeType() const { return m_currencyCodeType; } // "CCYCODETYP"
    CString GetAccountType() const { return m_accountType; }           // "ACCOUNTTYPE"
    CString GetAccountNo() const { return m_accountNo; }               // "ACCOUNTNO" after the sort code
    CString GetAccountNumber() const { return m_accountNumber; }       // its first eight characters
    CString GetSortCode() const { return m_branchId; }                 // "BRANCHID": the sort code
    CString GetInstitutionId() const { return m_institutionId; }       // "INSTTID"
    CString GetChipsId() const { return m_chipsId; }                   // "USCHIPSID"
    CString GetRoutingNumber() const { return m_routingNumber; }       // "XITROUTNUM"
    CString GetAccountName() const { return m_accountName; }           // "ACCNAME"
    CString GetUkSortCode() const { return m_ukSortCode; }             // "UKSORTCDE"
    DATE GetEntryDate() const { return m_entryDate; }                  // "ENTRYDATE"
    double GetLedgerBalance() const { return m_ledgerBalance; }        // "LEDGERBALA"
    double GetOpenAvailableBalance() const { return m_openAvailableBalance; } // "OPENAVLBAL"
    double GetOpenBalance() const { return m_openBalance; }                   // "OPENBAL"
    double GetClearedBalance() const { return m_clearedBalance; }             // "CLEAREDBAL"
    double GetAdjustedBalance() const { return m_adjustedBalance; }           // "ADJUSTBAL"
    double GetDepositBalance() const { return m_depositBalance; }             // "DEPOSITBAL"
    double GetTotalFloat() const { return m_totalFloat; }                     // "TOTALFLOAT"
    double GetSavingsAvailable() const { return m_savingsAvailable; }         // "SAVAVAIL"
    double GetOneDayFloat() const { return m_oneDayFloat; }                   // "ONEDAYFLOA"
    double GetTwoDayFloat() const { return m_twoDayFloat; }                   // "TWODAYFLOA"
    double GetThreeDayFloat() const { return m_threeDayFloat; }               // ">3DAYFLOAT"
    double GetTotalCredits() const { return m_totalCredits; }                 // "TOTAL_CRED"
    LONG GetNumberOfCredits() const { return m_numberOfCredits; }             // "NOOFCREDIT"
    double GetAutoCreditClearing() const { return m_autoCreditClearing; }     // "AUTOCRCLEA"
    double GetTotalDebits() const { return m_totalDebits; }                   // "TOTAL_DEBI"
    LONG GetNumberOfDebits() const { return m_numberOfDebits; }               // "NOOFDEBITS"
    double GetAutoDebitClearing() const { return m_autoDebitClearing; }       // "AUTODRCLEA"
    double GetHeadOfficeCollection() const { return m_headOfficeCollection; } // "HOCOLLECTI"
    double GetCreditFacility() const { return m_creditFacility; }             // "CREDITFAC"
    double GetInterestAccrued() const { return m_interestAccrued; }           // "INTACCR"
    double GetInterestRate() const { return m_interestRate; }                 // "INTRATE"
    CString GetTransactionType() const { return m_transactionType; }          // "XACTTYPE"
    DATE GetValueDate() const { return m_valueDate; }                         // "VAL_DATE"
    double GetTransactionTime() const { return m_transactionTime; }           // "XACTTIME"
    DATE GetStatementDate() const { return m_statementDate; }                 // "STMTDATE"
    double GetAmount() const { return m_amount; }                             // "FIELDAMOUN"
    // "TEXTLINE1" to "TEXTLINE13" by number (1 to 13); another number raises E_INVALIDARG.
    CString GetTextLine(LONG line) const;
    double GetHoldAmount() const { return m_holdAmount; } // "HOLDAMT"
    CString GetTFlag() const { return m_tFlag; }          // "TFLAG"

    // What the statement reader takes from a line.
    // The "ACCOUNTNO" value: its first six characters are the sort code, the rest is the member
    // "ACCOUNTNO", and the first eight characters of the rest are the account number.
    void SetAccountNoValue(const CString& value);
    void SetUkSortCode(const CString& value) { m_ukSortCode = value; }
    void SetEntryDate(const CString& text, DATE date) {
        m_entryDateText = text;
        m_entryDate = date;
    }
    void SetTransactionType(const CString& value) { m_transactionType = value; }
    void SetValueDate(const CString& text, DATE date) {
        m_valueDateText = text;
        m_valueDate = date;
    }
    void SetAmount(double amount) { m_amount = amount; }
    void SetAccountName(const CString& value) { m_accountName = value; }
    // `line` from 1 to 13; another number raises E_INVALIDARG.
    void SetTextLine(LONG line, const CString& value);

    // The same, from zero-terminated text read from a line, written into the members' own buffers
    // (no text is made on the way). `length` is the text's length.
    void SetAccountNoValue(const char* value, LONG length);
    void SetUkSortCode(const char* value) { m_ukSortCode = value; }
    void SetEntryDate(const char* text, DATE date) {
        m_entryDateText = text;
        m_entryDate = date;
    }
    void SetTransactionType(const char* value) { m_transactionType = value; }
    void SetValueDate(const char* text, DATE date) {
        m_valueDateText = text;
        m_valueDate = date;
    }
    void SetAccountName(const char* value) { m_accountName = value; }
    void SetTextLine(LONG line, const char* value);

    // Members by reference, for the import, which reads them once per line and keeps no copy.
    const CString& SortCode() const { return m_branchId; }
    const CString& AccountNumber() const { return m_accountNumber; }
    const CString& TextLine(LONG line) const;

private:
    LONG m_uniqueId = 0;
    DATE m_asOfDate = 0;
    double m_asOfTime = 0;
    LONG m_intraEnd = 0;
    CString m_currencyCode;
    CString m_currencyCodeType;
    CString m_accountType;
    CString m_accountNo;
    CString m_accountNumber;
    CString m_branchId;
    CString m_institutionId;
    CString m_chipsId;
    CString m_routingNumber;
    CString m_accountName;
    CString m_ukSortCode;
    CString m_entryDateText;
    DATE m_entryDate = 0;
    double m_ledgerBalance = 0;
    double m_openAvailableBalance = 0;
    double m_openBalance = 0;
    double m_clearedBalance = 0;
    double m_adjustedBalance = 0;
    double m_depositBalance = 0;
    double m_totalFloat = 0;
    double m_savingsAvailable = 0;
    double m_oneDayFloat = 0;
    double m_twoDayFloat = 0;
    double m_threeDayFloat = 0;
    double m_totalCredits = 0;
    LONG m_numberOfCredits = 0;
    double m_autoCreditClearing = 0;
    double m_totalDebits = 0;
    LONG m_numberOfDebits = 0;
    double m_autoDebitClearing = 0;
    double m_headOfficeCollection = 0;
    double m_creditFacility = 0;
    double m_interestAccrued = 0;
    double m_interestRate = 0;
    CString m_transactionType;
    CString m_valueDateText;
    DATE m_valueDate = 0;
    double m_transactionTime = 0;
    DATE m_statementDate = 0;
    double m_amount = 0;
    CString m_textLines[kTextLines];
    double m_holdAmount = 0;
    CString m_tFlag;
    CString m_narrative;
};
