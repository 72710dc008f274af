#include "statements/FieldSeparators.h"

#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Where the double quotes, the separators and the zero bytes stand in 64 characters: bit i for
// character i.
struct BlockMasks {
    std::uint64_t quotes;
    std::uint64_t separators;
    std::uint64_t zeros;
};

BlockMasks PortableMasksOf(const char* block, char separator) {
    BlockMasks masks{0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        masks.quotes |= std::uint64_t(block[i] == '"') << i;
        masks.separators |= std::uint64_t(block[i] == separator) << i;
        masks.zeros |= std::uint64_t(block[i] == '\0') << i;
    }
    return masks;
}

#if defined(__SSE2__)
// Both are inlined into the walk: called, the masks would go through memory.
[[gnu::always_inline]] inline std::uint64_t MaskOf(__m128i a, __m128i b, __m128i c, __m128i d) {
    return std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(a))) |
           std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(b))) << 16 |
           std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(c))) << 32 |
           std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(d))) << 48;
}

[[gnu::always_inline]] inline BlockMasks VectorMasksOf(const char* block, char separator) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i split = _mm_set1_epi8(separator);
    const __m128i zero = _mm_setzero_si128();
    __m128i bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    }
    BlockMasks masks{0, 0, 0};
    masks.separators = MaskOf(_mm_cmpeq_epi8(bytes[0], split), _mm_cmpeq_epi8(bytes[1], split),
                              _mm_cmpeq_epi8(bytes[2], split), _mm_cmpeq_epi8(bytes[3], split));
    masks.quotes = MaskOf(_mm_cmpeq_epi8(bytes[0], quote), _mm_cmpeq_epi8(bytes[1], quote),
                          _mm_cmpeq_epi8(bytes[2], quote), _mm_cmpeq_epi8(bytes[3], quote));
    // A zero byte stands in almost no line: one test of the 64 characters (their least byte) tells
    // whether one does, and only then is their mask made.
    const __m128i least = _mm_min_epu8(_mm_min_epu8(bytes[0], bytes[1]), _mm_min_epu8(bytes[2], bytes[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, zero)) != 0) {
        masks.zeros = MaskOf(_mm_cmpeq_epi8(bytes[0], zero), _mm_cmpeq_epi8(bytes[1], zero),
                             _mm_cmpeq_epi8(bytes[2], zero), _mm_cmpeq_epi8(bytes[3], zero));
    }
    return masks;
}
#endif

// The number of bits set, worked out in the register: builds for processors in general have no
// population count instruction, and std::popcount then calls a library routine.
int BitCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// Bit i of the result is the parity of the bits 0 to i of `bits`.
std::uint64_t PrefixParity(std::uint64_t bits) {
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// The walk of FindFieldEnds, 64 characters at a time: a separator counts when the number of quotes
// before it, with the state at the start, is even. A separator that is itself a double quote never
// counts, as in CountFields, where the quote test comes first. The walk ends at a zero byte. Each
// block's counted separators go to `take` as a mask, with the offset of the block's first character.
template <BlockMasks (*MasksOf)(const char*, char), class Take>
void WalkSeparators(const char* line, size_t length, char separator, bool& inQuotes, Take take) {
    std::uint64_t quoted = inQuotes ? ~std::uint64_t(0) : 0;
    for (size_t base = 0; base < length; base += 64) {
        BlockMasks masks;
        std::uint64_t valid = ~std::uint64_t(0);
        if (length - base >= 64) {
            masks = MasksOf(line + base, separator);
        } else if (length >= 64) {
            // The last characters, as the end of the 64 that end the line: no copy, and the
            // characters before them shifted out.
            const size_t shift = 64 - (length - base);
            masks = MasksOf(line + length - 64, separator);
            masks.quotes >>= shift;
            masks.separators >>= shift;
            masks.zeros >>= shift;
            valid = (std::uint64_t(1) << (length - base)) - 1;
        } else {
            // The last characters, in a block of their own with nothing after them.
            char tail[64] = {};
            std::memcpy(tail, line + base, length - base);
            masks = MasksOf(tail, separator);
            valid = (std::uint64_t(1) << (length - base)) - 1;
        }
        const std::uint64_t zeros = masks.zeros & valid;
        if (zeros != 0) {
            valid &= (zeros & (~zeros + 1)) - 1; // the characters before the first zero byte
        }
        masks.quotes &= valid;
        // Most blocks of a line hold no quote: the state then runs through them unchanged.
        const std::uint64_t inside = masks.quotes != 0 ? PrefixParity(masks.quotes) ^ quoted : quoted;
        take(base, masks.separators & valid & ~masks.quotes & ~inside);
        // No quote stands past the last character, so the block's last bit is the state after it.
        quoted = (inside >> 63) != 0 ? ~std::uint64_t(0) : 0;
        if (zeros != 0) {
            break;
        }
    }
    inQuotes = quoted != 0;
}

template <BlockMasks (*MasksOf)(const char*, char)>
LONG FindSeparatorBlocksWith(const char* line, size_t length, char separator, std::uint64_t* blocks,
                             size_t& blockCount, bool& inQuotes) {
    LONG count = 0;
    blockCount = 0;
    WalkSeparators<MasksOf>(line, length, separator, inQuotes, [&](size_t, std::uint64_t counted) {
        blocks[blockCount++] = counted;
        count += BitCount(counted);
    });
    return count;
}

// The block walk with every offset taken from its masks: the reader's own path, whole.
template <BlockMasks (*MasksOf)(const char*, char)>
LONG FindFieldEndsWith(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes) {
    std::vector<std::uint64_t> blocks((length + 63) / 64);
    size_t blockCount = 0;
    const LONG count =
        FindSeparatorBlocksWith<MasksOf>(line, length, separator, blocks.data(), blockCount, inQuotes);
    LONG taken = 0;
    for (size_t block = 0; block < blockCount; ++block) {
        taken = TakeEnds(64 * block, blocks[block], ends, taken);
    }
    return count;
}

#if defined(__SSE2__)
constexpr BlockMasks (*kMasksOf)(const char*, char) = VectorMasksOf;
#else
constexpr BlockMasks (*kMasksOf)(const char*, char) = PortableMasksOf;
#endif

} // namespace

LONG FindFieldEndsPortable(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes) {
    return FindFieldEndsWith<PortableMasksOf>(line, length, separator, ends, inQuotes);
}

LONG FindFieldEnds(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes) {
    return FindFieldEndsWith<kMasksOf>(line, length, separator, ends, inQuotes);
}

LONG FindSeparatorBlocks(const char* line, size_t length, char separator, std::uint64_t* blocks,
                         size_t& blockCount, bool& inQuotes) {
    return FindSeparatorBlocksWith<kMasksOf>(line, length, separator, blocks, blockCount, inQuotes);
}

LONG CountFields(const char* text, char separator, bool& inQuotes) {
    if (text == nullptr) {
        return 0;
    }
    LONG count = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"') {
            inQuotes = !inQuotes;
        } else if (*p == separator && !inQuotes) {
            ++count;
        }
    }
    if (inQuotes && count > 0) {
        --count;
    }
    return count;
}
