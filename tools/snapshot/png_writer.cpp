#include "tools/snapshot/png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace snapshot {

namespace {

void WriteRows(const std::string& path, int width, int height, png_uint_32 format,
               const std::vector<std::uint8_t>& bytes)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = format;
    if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        const std::string why = png.message[0] != '\0' ? png.message : "unknown libpng error";
        png_image_free(&png);
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

void CheckSize(const platform::Bitmap& image)
{
    if (image.empty())
        throw std::invalid_argument("cannot write an empty picture as PNG");
}

} // namespace

void WritePng(const std::string& path, const platform::Bitmap& image)
{
    CheckSize(image);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const platform::Pixel p = image.at(x, y);
            bytes.push_back(static_cast<std::uint8_t>((p >> 16) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((p >> 8) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(p & 0xFF));
        }
    }
    WriteRows(path, image.width(), image.height(), PNG_FORMAT_RGB, bytes);
}

void WritePng(const std::string& path, const platform::Bitmap& image, const platform::MonoImage& opaque)
{
    CheckSize(image);
    if (opaque.width() != image.width() || opaque.height() != image.height())
        throw std::invalid_argument("the PNG's mask must be as large as its picture");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool on = opaque.at(x, y);
            const platform::Pixel p = on ? image.at(x, y) : 0;
            bytes.push_back(static_cast<std::uint8_t>((p >> 16) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((p >> 8) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(p & 0xFF));
            bytes.push_back(on ? 0xFF : 0x00);
        }
    }
    WriteRows(path, image.width(), image.height(), PNG_FORMAT_RGBA, bytes);
}

} // namespace snapshot
