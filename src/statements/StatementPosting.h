// Posting statement lines into the host's bank reconciliation: the preparation of the reconciliation
// target at the start of an import, and one host transaction per statement record.
//
// The statuses of the target's and the transactions' operations are not examined: a host that
// fails, say, SetAmount does not stop the import.
#pragma once

#include <TarqBankReconciliation.h>

#include "statements/TransactionFile.h"

// Tells the target that an import begins (BeginImport) and sets its balance to 0 (SetBalance). A
// missing target fails as a host call with E_POINTER.
void PrepareStatement(IBankStatement* target);

// Adds one transaction to the target and fills it from the values the import read from a line of
// the host's account (CJKBTransactionFile::ReadPostingOfAccount), in this order: SetId (a VT_I4
// variant holding `sequence`), SetIsCredit (1 when the amount is above 0.000005, else 0), SetAmount
// (the amount with its sign), SetDate (the value date), SetReference ("TEXTLINE1") and
// SetDescription (the further narrative lines, each left-trimmed of spaces after a space, when
// "TEXTLINE1" is not empty; else all thirteen joined by single spaces). The texts are read in the
// file's code page. A missing target, or an AddTransaction that gives no transaction, fails as a
// host call with E_POINTER (taking the host's error object when AddTransaction failed and the target
// reports error information for IBankStatement); a text that cannot be converted raises
// E_OUTOFMEMORY before anything reaches the target.
void PostLine(IBankStatement* target, const CJKBTransactionFile::LinePosting& line, LONG sequence);
