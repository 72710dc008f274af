// Numeric identifiers of the module's resources, shared by the resource script, the component's code
// and the linux stand-in that reads the same resource sources. Plain #defines only: the resource
// compiler reads this file too.
#pragma once

// Icons.
#define IDI_DORVNET 10

// String resources (texts in strings.inc).
#define IDS_COMPONENT_NAME 100
#define IDS_TOO_MANY_PAYMENTS 340
#define IDS_PAYMENT_FILE_NOT_WRITTEN 341
// The statement import's messages: its lines not imported, and a file that is no statement.
#define IDS_LINE_NOT_IMPORTED 345
#define IDS_LINES_NOT_IMPORTED 346
#define IDS_LINE_PROBLEM 347
#define IDS_MORE_LINES 348
#define IDS_TOO_FEW_FIELDS 349
#define IDS_QUOTE_NOT_CLOSED 350
#define IDS_LINE_TOO_LONG 351
#define IDS_AMOUNT_NOT_A_NUMBER 352
#define IDS_NO_SUCH_DATE 353
#define IDS_NOT_A_DATE 354
#define IDS_STATEMENT_NOT_OPENED 355
#define IDS_TOO_FEW_COLUMNS 356
#define IDS_COLUMN_MISSING 357
#define IDS_ONE_COLUMN 358
#define IDS_STATEMENT_EMPTY 359
#define IDS_TOO_MANY_FIELDS 360
#define IDS_STATEMENT_NOT_READ 361
#define IDS_STATEMENT_READ_STOPPED 362
#define IDS_MODULUS_ONE_PAYEE 370
#define IDS_MODULUS_PAYEES 371
#define IDS_MODULUS_ONLY_PAYER 372
#define IDS_MODULUS_PAYMENT 373
#define IDS_MODULUS_MORE 374
#define IDS_MODULUS_PAYER 375
#define IDS_MODULUS_QUESTION 376
#define IDS_INVALID_OWNER_ID 400
#define IDS_SERIAL_INVALID_CHARACTER 402
#define IDS_SERIAL_BLANK 403
#define IDS_SERIAL_ZERO 404
// The export's serial number: taken by another export while the dialog was open; not stored.
#define IDS_SERIAL_TAKEN 405
#define IDS_SERIAL_NOT_STORED 406

// The batch identification dialog (template in dialog1000.inc) and its controls.
#define IDD_PAYINFO 1000
#define IDC_IDENTIFICATION_GROUP 200
#define IDC_SERIAL_LABEL 201
#define IDC_SERVICE_USER_LABEL 202
#define IDC_FILE_NUMBER_LABEL 203
#define IDC_SERVICE_USER_NUMBER 204
#define IDC_SERIAL_NO 205
#define IDC_FILE_NUMBER 206
#define IDC_PROCESSING_DATE_GROUP 207
#define IDC_PROCESSING_DATE_NOTE 208
#define IDC_PROCESSING_DATE_LABEL 209
#define IDC_PROCESSING_DATE 210
#define IDC_NARRATIVE_LABEL 211
#define IDC_NARRATIVE 212
