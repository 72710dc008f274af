#!/usr/bin/env python3
"""Writes src/payments/BacsLetters.inc: every Latin letter with a diacritic and its plain capital.

A letter qualifies when its Unicode name is "LATIN CAPITAL LETTER X WITH ..." or "LATIN SMALL LETTER
X WITH ..." for a single letter X (e with acute, o with stroke, l with stroke, d with stroke); the
dotless i counts as an i. Letters of their own (sharp s, ae, eth, thorn, kra) are not in the table:
they have no plain letter. Run it again with a newer Python to take in a newer Unicode:

    python3 scripts/bacs-letters.py > src/payments/BacsLetters.inc
"""
import re
import unicodedata

PATTERN = re.compile(r"^LATIN (CAPITAL|SMALL) LETTER ([A-Z]) WITH ")
EXTRA = {0x0131: "I"}  # LATIN SMALL LETTER DOTLESS I

rows = []
for code in range(0x80, 0x10000):
    name = unicodedata.name(chr(code), "")
    match = PATTERN.match(name)
    if match:
        rows.append((code, match.group(2)))
    elif code in EXTRA:
        rows.append((code, EXTRA[code]))

print("// Made by scripts/bacs-letters.py from the character names of Unicode %s: each Latin letter with"
      % unicodedata.unidata_version)
print("// a diacritic and its plain capital, sorted by code unit. Do not edit by hand.")
line = ""
for code, letter in rows:
    item = "{0x%04X, '%s'}," % (code, letter)
    if len(line) + len(item) + 1 > 100:
        print(line.rstrip())
        line = ""
    line += item + " "
print(line.rstrip())
