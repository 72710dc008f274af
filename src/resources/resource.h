// Numeric identifiers of the module's resources, shared by the resource script, the component's code
// and the linux stand-in that reads the same resource sources. Plain #defines only: the resource
// compiler reads this file too.
#pragma once

// Icons.
#define IDI_DORVNET 10

// String resources (texts in strings.inc).
#define IDS_COMPONENT_NAME 100
#define IDS_TOO_MANY_PAYMENTS 340
#define IDS_INVALID_OWNER_ID 400
#define IDS_SERIAL_INVALID_CHARACTER 402
#define IDS_SERIAL_BLANK 403
#define IDS_SERIAL_ZERO 404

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
