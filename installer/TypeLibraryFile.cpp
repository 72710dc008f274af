#include "TypeLibraryFile.h"

#include <cstdio>

namespace installer {

namespace {

// The file's layout: a header of 21 32-bit fields (an optional file name offset after it when bit
// 0x100 of the variant flags is set), one offset per type into the type table, then the directory
// of 15 segments (offset, length and two reserved words each). Texts are found through offsets
// into the name segment (a 12-byte entry whose third word holds the length in its low byte, then
// the characters) and the string segment (a 16-bit length, then the characters); identifiers
// through offsets into the GUID segment (16 bytes of GUID, then two words).
constexpr uint32_t kMagic = 0x5446534D; // "MSFT"
constexpr size_t kHeaderSize = 0x54;
constexpr uint32_t kHasFileName = 0x100;
constexpr size_t kSegmentCount = 15;
constexpr size_t kSegmentEntrySize = 16;
enum Segment { TypeInfoTable = 0, GuidTable = 5, NameTable = 7, StringTable = 8 };
constexpr size_t kTypeInfoSize = 0x64;

class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    uint32_t Word(size_t at) const {
        Need(at, 4);
        return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
    }
    uint16_t Half(size_t at) const {
        Need(at, 2);
        return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::string Text(size_t at, size_t length) const {
        Need(at, length);
        return std::string(bytes_.begin() + static_cast<long>(at), bytes_.begin() + static_cast<long>(at + length));
    }
    std::string Guid(size_t at) const {
        Need(at, 16);
        char text[40];
        std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Word(at), Half(at + 4),
                      Half(at + 6), bytes_[at + 8], bytes_[at + 9], bytes_[at + 10], bytes_[at + 11], bytes_[at + 12],
                      bytes_[at + 13], bytes_[at + 14], bytes_[at + 15]);
        return text;
    }

private:
    void Need(size_t at, size_t length) const {
        if (at > bytes_.size() || length > bytes_.size() - at)
            throw TypeLibraryError("the type library ends before offset " + std::to_string(at + length));
    }
    const std::vector<unsigned char>& bytes_;
};

struct Segments {
    uint32_t offset[kSegmentCount];
    uint32_t length[kSegmentCount];

    // The file offset of `at` within segment `segment`, checked against the segment's length.
    size_t At(Segment segment, uint32_t at, size_t size) const {
        if (offset[segment] == 0xFFFFFFFF || at > length[segment] || size > length[segment] - at)
            throw TypeLibraryError("an offset points outside segment " + std::to_string(segment));
        return static_cast<size_t>(offset[segment]) + at;
    }
};

std::string Name(const Reader& reader, const Segments& segments, uint32_t at) {
    size_t entry = segments.At(NameTable, at, 12);
    size_t length = reader.Word(entry + 8) & 0xFF;
    return reader.Text(segments.At(NameTable, at + 12, length), length);
}

std::string String(const Reader& reader, const Segments& segments, uint32_t at) {
    if (at == 0xFFFFFFFF)
        return {};
    size_t entry = segments.At(StringTable, at, 2);
    size_t length = reader.Half(entry);
    return reader.Text(segments.At(StringTable, at + 2, length), length);
}

} // namespace

TypeLibraryFacts ReadTypeLibrary(const std::vector<unsigned char>& bytes) {
    Reader reader(bytes);
    if (reader.Word(0) != kMagic)
        throw TypeLibraryError("not a type library (no MSFT header)");
    const uint32_t variantFlags = reader.Word(0x14);
    const uint32_t typeCount = reader.Word(0x20);
    if (typeCount > bytes.size() / kTypeInfoSize)
        throw TypeLibraryError("the type library claims more types than it can hold");
    size_t typeOffsets = kHeaderSize + ((variantFlags & kHasFileName) ? 4 : 0);
    size_t directory = typeOffsets + 4 * static_cast<size_t>(typeCount);
    Segments segments{};
    for (size_t i = 0; i < kSegmentCount; ++i) {
        segments.offset[i] = reader.Word(directory + i * kSegmentEntrySize);
        segments.length[i] = reader.Word(directory + i * kSegmentEntrySize + 4);
        if (segments.offset[i] != 0xFFFFFFFF)
            reader.Text(segments.offset[i], segments.length[i]); // the whole segment lies in the file
    }

    TypeLibraryFacts facts;
    facts.guid = reader.Guid(segments.At(GuidTable, reader.Word(0x08), 16));
    facts.locale = reader.Word(0x0C);
    const uint32_t version = reader.Word(0x18);
    facts.majorVersion = static_cast<uint16_t>(version & 0xFFFF);
    facts.minorVersion = static_cast<uint16_t>(version >> 16);
    facts.flags = static_cast<uint16_t>(reader.Word(0x1C));
    facts.helpString = String(reader, segments, reader.Word(0x24));
    for (uint32_t i = 0; i < typeCount; ++i) {
        size_t base = segments.At(TypeInfoTable, reader.Word(typeOffsets + 4 * i), kTypeInfoSize);
        TypeInfoFacts type;
        type.kind = static_cast<TypeKind>(reader.Word(base) & 0xF);
        uint32_t guid = reader.Word(base + 0x2C);
        if (guid != 0xFFFFFFFF)
            type.guid = reader.Guid(segments.At(GuidTable, guid, 16));
        type.flags = reader.Word(base + 0x30);
        type.name = Name(reader, segments, reader.Word(base + 0x34));
        facts.types.push_back(std::move(type));
    }
    return facts;
}

} // namespace installer
