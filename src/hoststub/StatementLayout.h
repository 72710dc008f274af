// The column headings of the bank's statement export, in the file's order: the statement files the
// tests and the benchmarks write have this header line.
#pragma once

#include <iterator>

namespace hoststub {

inline constexpr const char* kStatementHeadings[] = {
    "UNIQUE_ID",  "ASOFDATE",   "ASOFTIME",   "INTRAEND",   "CCYCODE",    "CCYCODETYP", "ACCOUNTTYPE",
    "ACCOUNTNO",  "BRANCHID",   "INSTTID",    "USCHIPSID",  "XITROUTNUM", "ACCNAME",    "UKSORTCDE",
    "ENTRYDATE",  "LEDGERBALA", "OPENAVLBAL", "OPENBAL",    "CLEAREDBAL", "ADJUSTBAL",  "DEPOSITBAL",
    "TOTALFLOAT", "SAVAVAIL",   "ONEDAYFLOA", "TWODAYFLOA", ">3DAYFLOAT", "TOTAL_CRED", "NOOFCREDIT",
    "AUTOCRCLEA", "TOTAL_DEBI", "NOOFDEBITS", "AUTODRCLEA", "HOCOLLECTI", "CREDITFAC",  "INTACCR",
    "INTRATE",    "XACTTYPE",   "VAL_DATE",   "XACTTIME",   "STMTDATE",   "FIELDAMOUN", "TEXTLINE1",
    "TEXTLINE2",  "TEXTLINE3",  "TEXTLINE4",  "TEXTLINE5",  "TEXTLINE6",  "TEXTLINE7",  "TEXTLINE8",
    "TEXTLINE9",  "TEXTLINE10", "TEXTLINE11", "TEXTLINE12", "TEXTLINE13", "HOLDAMT",    "TFLAG"};
static_assert(std::size(kStatementHeadings) == 56);

} // namespace hoststub
