#include "png_reader.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace testing_support {

ReadPng ReadPngFile(const std::string& path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + png.message);

    ReadPng result;
    result.width = static_cast<int>(png.width);
    result.height = static_cast<int>(png.height);
    result.hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A; alpha 255 when the file has none
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot decode " + path + ": " + why);
    }
    result.pixels.resize(static_cast<std::size_t>(result.width) * result.height);
    for (std::size_t i = 0; i < result.pixels.size(); ++i) {
        const std::uint8_t* p = &bytes[i * 4];
        result.pixels[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    return result;
}

} // namespace testing_support
