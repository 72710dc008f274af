// The modulus check of bank details as a further check of `dorvnet check`.
#pragma once

#include "PaymentFileCheck.h"
#include "modulus/ModulusTables.h"

namespace dorvnet {

// The modulus check of `dorvnet check`: for every data record the payee's sort code and account
// number (columns 1-14), for a contra the originator's, which it carries in the same columns. Details
// that fail are a warning at the account number's column (an error under --strict):
//
//     PAY.TXT:5:7: warning: the payee's account number 87654321 cannot exist at sort code 200000
//     (the modulus check MOD11 fails)
//
// Fields that are not six and eight digits are left to the record's own checks, and details that
// cannot be checked pass.
DataRecordCheck ModulusRecordCheck(modulus::Tables tables);

} // namespace dorvnet
