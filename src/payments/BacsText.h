// The BACS character set, and the folding of the texts a payment file carries into it.
//
// The names, references, serial number and narrative of a payment file may hold only the capitals A
// to Z, the digits 0 to 9, the blank, ".", "&", "/" and "-": bureau software refuses a file with any
// other character, and BACS itself turns one into a blank. Every such text is folded into the set one
// character for one, before it is cut to its field, so that no width or position moves:
//
//   - a lower-case letter becomes its capital (a to A);
//   - a Latin letter with a diacritic becomes its plain capital (é to E, Ö to O, ç to C, and letters
//     the user's code page lacks, such as ł to L), taken from the host's wide text before any 8-bit
//     conversion could lose it;
//   - every other character becomes one blank: punctuation, "£", a tab, a letter of its own such as
//     ß or æ, a character outside the basic plane (its two code units are one character);
//   - a combining mark (U+0300 to U+036F) is dropped: it is the diacritic of the letter before it,
//     which is already folded.
//
//     "Zoë O'Brien-Smith, Café & Co." folds to "ZOE O BRIEN-SMITH  CAFE & CO "
//
// A reference keeps only letters, digits and white space, in their order, before it is folded: a
// letter with a diacritic counts as its plain letter, every other character is left out, and white
// space becomes a blank ("Réf: INV-0042" gives "REF INV0042").
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "support/CString.h"

// The plain capital of a letter: 'A' to 'Z' for an ASCII letter or a Latin letter with a diacritic,
// 0 for every other code unit.
char PlainCapital(OLECHAR unit);

// Folds the zero-terminated wide `text` (null counts as empty) into `out`, at most `limit`
// characters of the set; gives how many were written. `out` is not zero-terminated.
LONG FoldToBacs(const OLECHAR* text, char* out, LONG limit);

// A reference: keeps the letters (with or without diacritics), digits and white space of `text`, in
// their order, folded into the set; at most `limit` characters. Gives how many were written.
LONG FoldReferenceToBacs(const OLECHAR* text, char* out, LONG limit);

// 8-bit text in the ANSI code page (the dialog's answers), folded as its wide form would be.
CString FoldToBacs(const CString& text);
