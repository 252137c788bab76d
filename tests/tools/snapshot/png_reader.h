// Reads a PNG back with libpng for the tests, whatever its colour type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ReadPng {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;                  // the file itself carries alpha
    std::vector<std::uint32_t> pixels;      // 0xAARRGGBB, row by row

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t rgb(int x, int y) const { return at(x, y) & 0xFFFFFF; }
};

// Throws std::runtime_error when the file is missing or not a PNG.
ReadPng ReadPngFile(const std::string& path);

} // namespace testing_support
