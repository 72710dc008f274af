// The label records of a Standard 18 payment file, and the five-digit date form they carry.
//
// A payment file is, in this order: VOL1, HDR1, HDR2, UHL1 (WriteVolumeLabel, WriteHeaderLabel1,
// WriteHeaderLabel2, WriteUserHeaderLabel), one data record per payment (WritePaymentRecord), the
// contra record (WriteContraRecord), then EOF1, EOF2 and UTL1 (WriteEndOfFileLabel1,
// WriteEndOfFileLabel2, WriteUserTrailerLabel).
//
// Every label is exactly 80 characters followed by a carriage return and a line feed, whatever the
// values given: text is cut to its field or filled with blanks, and a control character in a text
// is written as a blank so that it cannot break the line. The serial number is folded into the BACS
// character set first (BacsText.h): the user types it in the dialog. Each writer formats its record
// in one buffer and writes it with one call. The line end is written as its two bytes, so the file
// must be opened in binary mode for the records to reach it unchanged on every platform.
//
// A writer given a null file does nothing. Write errors are not examined: the caller closes the file
// after the last record.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "support/CString.h"

// The five yyddd digits of a date: the last two digits of its year and its day of the year, with
// leading zeros (31 December 2008 gives 08366). Only the whole day counts. A date outside 1 January
// 100 to 31 December 9999, or not a number, gives 00000.
CString FormatBacsDate(DATE date);

// VOL1. Removes the leading blanks from the caller's Service User Number, so that the labels written
// after it see the trimmed value too; a number that is then empty (none, or six blanks) makes the
// label carry the owner "TARQ".
void WriteVolumeLabel(FILE* file, const CString& serialNumber, CString& serviceUserNumber);

// HDR1: the file identifier (Service User Number twice), the serial number as file set identifier,
// and the creation and expiration dates.
void WriteHeaderLabel1(FILE* file, const CString& serviceUserNumber, const CString& serialNumber,
                       DATE creationDate, DATE expirationDate);

// HDR2: fixed values.
void WriteHeaderLabel2(FILE* file);

// UHL1: the processing date and the file number (three characters).
void WriteUserHeaderLabel(FILE* file, DATE processingDate, const CString& fileNumber);

// EOF1: HDR1 with "EOF1" for "HDR1"; given the same values as the file's HDR1.
void WriteEndOfFileLabel1(FILE* file, const CString& serviceUserNumber, const CString& serialNumber,
                          DATE creationDate, DATE expirationDate);

// EOF2: HDR2 with "EOF2" for "HDR2".
void WriteEndOfFileLabel2(FILE* file);

// UTL1: totals in pence (13 digits) and item counts (7 digits), zero-filled. A count too large for
// its seven digits is written as 9999999.
void WriteUserTrailerLabel(FILE* file, LONG debitTotal, LONG creditTotal, LONG debitCount, LONG creditCount);
