// The separator walk of the statement reader: where a comma-separated line's fields end.
//
// A field may be enclosed in double quotes so that a separator inside it does not split it. There is
// no escape form: every double quote toggles the quoted state, wherever it stands.
#pragma once

#include <windows.h>

#include <bit>
#include <cstddef>
#include <cstdint>

// A field taken from a line is held in a buffer of this many bytes, so a longer field is cut to
// kFieldBufferSize - 1 characters.
inline constexpr int kFieldBufferSize = 512;

// The number of fields in `text`: one more than the separators met outside quotes. `inQuotes` is the
// quoted state, read at the start and left as the text ends; callers start it at false. A field
// left open by a quote at the end is not counted. The empty text gives 1; a null text gives 0.
LONG CountFields(const char* text, char separator, bool& inQuotes);

// The separators of `line` that stand outside quotes, found in one walk over its first `length`
// characters, or those before its first zero byte when that comes sooner, with the quote rules of
// CountFields: their offsets are written to `ends` in order (room for `length` of them is enough)
// and their number is given. Field n (from 1) runs from just after separator n - 1 (or the line's
// start) to separator n. `inQuotes` is read at the start and left as the line ends, as CountFields
// leaves it, so CountFields of the line gives the number plus one, less one when `inQuotes` is left
// true. The walk looks at 64 characters at a time: it is FindSeparatorBlocks below with every
// offset taken by TakeEnds, as the reader takes them.
LONG FindFieldEnds(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes);
// The same walk without the processor's vector instructions, as builds for processors without
// them run it; FindFieldEnds gives the same results.
LONG FindFieldEndsPortable(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes);

// The same walk, its separators given as masks: bit i of blocks[b] stands for character 64 * b + i
// (`blocks` has room for (length + 63) / 64 masks; their number is left in `blockCount`). Gives
// the number of separators. TakeEnds turns the masks into the offsets FindFieldEnds gives, block by
// block, so that a caller can take only those of the fields it reads.
LONG FindSeparatorBlocks(const char* line, size_t length, char separator, std::uint64_t* blocks,
                         size_t& blockCount, bool& inQuotes);
// Appends the offsets of the separators in `counted` (the mask of the block starting at `base`) to
// the `count` offsets in `ends`; gives the new count. Here, so that the reader's field taking has it
// inlined.
inline LONG TakeEnds(size_t base, std::uint64_t counted, LONG* ends, LONG count) {
    while (counted != 0) {
        ends[count++] = static_cast<LONG>(base) + std::countr_zero(counted);
        counted &= counted - 1;
    }
    return count;
}

