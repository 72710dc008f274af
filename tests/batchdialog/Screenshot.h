// Pictures of real windows for the record: a window drawn into a bitmap, written as a PNG file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// An image of 8-bit red, green and blue, row by row from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The number of different colours (to tell a drawn window from a blank one).
    size_t ColourCount() const;
};

// The window with its frame and its child windows as they are drawn on the screen, read from the
// window's device context. Empty when it cannot be read.
Picture CaptureWindow(HWND window);

// The picture as a PNG file (no compression): signature, header, one data chunk, end. Gives false
// when the file cannot be written.
bool WritePng(const Picture& picture, const std::string& path);

} // namespace desktop
