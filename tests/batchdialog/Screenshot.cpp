/*
 * Copies a window's pixels through GDI into a top-down RGB picture and writes such a picture as an
 * uncompressed PNG. CaptureWindow fills the Picture only after a successful copy, so a failure
 * leaves it empty. WritePng has the whole file built in memory first: rows are prefixed with a
 * filter byte, wrapped in a stored zlib stream and framed as chunks, each with its own checksum.
 * The encoder expects rgb to hold exactly width * height * 3 bytes.
 */
#include "Screenshot.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>

namespace desktop {

namespace {

// CRC-32 of the PNG chunks (polynomial 0xEDB88320, reflected).
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    // Built once, on first use. Each entry is the effect of one byte shifted through eight steps:
    // 128 becomes 1 after seven shifts, and the eighth gives 0xEDB88320.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    // Inverting on entry and on exit lets an earlier result be passed in as crc to continue it;
    // with no data, crc comes back unchanged.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// Adler-32 of the zlib stream's uncompressed bytes.
uint32_t Adler32(const std::vector<uint8_t>& data) {
    // Both sums stay below 65521, so the additions cannot overflow. The single byte 97 gives a =
    // 98 and b = 98, hence 0x00620062; no bytes at all give 1.
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The length counts the data alone, while the checksum covers type and data, so start is taken
// after the length is written. The fifth character of type is the literal's null and is not
// written.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of deflate blocks that store the bytes as they are (at most 65535 to a block).
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t offset = 0;
    // The loop runs at least once, so empty input still gets the final block a deflate stream must
    // have. 70000 bytes become blocks of 65535 and 4465, the second marked last.
    do {
        const size_t length = std::min<size_t>(raw.size() - offset, 65535);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        // The length and its complement go low byte first, unlike the big-endian checksum that
        // ends the stream.
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(offset),
                   raw.begin() + static_cast<ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < raw.size());
    PutBigEndian(out, Adler32(raw));
    return out;
}

std::vector<uint8_t> EncodePng(const Picture& picture) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(picture.width));
    PutBigEndian(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, truecolour, deflate, no filter, no interlace
    PutChunk(out, "IHDR", header);

    // Each row starts with its filter type, 0 (none).
    std::vector<uint8_t> rows;
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    // One extra byte a row for the filter type: a 2 by 2 picture takes (6 + 1) * 2 = 14 bytes.
    rows.reserve((stride + 1) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(0);
        const auto row = picture.rgb.begin() + static_cast<ptrdiff_t>(y * stride);
        rows.insert(rows.end(), row, row + static_cast<ptrdiff_t>(stride));
    }
    PutChunk(out, "IDAT", StoredZlib(rows));
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace

// Each pixel is packed as 0xRRGGBB, so equal colours fall together. An empty picture gives 0 and a
// uniformly filled one gives 1.
size_t Picture::ColourCount() const {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        colours.insert(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    }
    return colours.size();
}

Picture CaptureWindow(HWND window) {
    Picture picture;
    RECT frame = {};
    if (!GetWindowRect(window, &frame)) {
        return picture;
    }
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0) {
        return picture;
    }

    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top row first
    format.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the bitmap's rows need no padding, which lets the copy below walk all the
    // pixels with one pointer.
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    // Any of the three can fail separately, so whatever was created is released before the empty
    // picture is returned.
    if (memory == nullptr || bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        if (memory != nullptr) {
            DeleteDC(memory);
        }
        return picture;
    }
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    // The window DC has its origin at the frame's corner, matching the size taken from
    // GetWindowRect; a client DC would leave the frame out.
    const HDC windowDc = GetWindowDC(window);
    const BOOL drawn = BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(window, windowDc);
    // GDI may batch drawing calls, so they are flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    if (drawn) {
        picture.width = width;
        picture.height = height;
        picture.rgb.resize(static_cast<size_t>(width) * height * 3);
        const uint8_t* pixel = static_cast<const uint8_t*>(bits); // blue, green, red, unused
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i, pixel += 4) {
            picture.rgb[i * 3] = pixel[2];
            picture.rgb[i * 3 + 1] = pixel[1];
            picture.rgb[i * 3 + 2] = pixel[0];
        }
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the previous one goes back
    // first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return picture;
}

bool WritePng(const Picture& picture, const std::string& path) {
    const std::vector<uint8_t> bytes = EncodePng(picture);
    // Binary mode keeps the line feeds in the signature and data from being expanded. If opening
    // fails, the write does nothing and the stream's state gives false.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace desktop
