#include "screen_image.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <png.h>

namespace kelvaro::xtest {

ScreenImage::ScreenImage(int width, int height, std::vector<Rgb> pixels)
    : width_(width)
    , height_(height)
    , pixels_(std::move(pixels))
{
}

int ScreenImage::countNear(Rgb colour, int tolerance) const
{
    const auto near = [&](Rgb pixel) {
        for (const int shift : {16, 8, 0}) {
            const int a = static_cast<int>((pixel >> shift) & 0xFF);
            const int b = static_cast<int>((colour >> shift) & 0xFF);
            if (a - b > tolerance || b - a > tolerance)
                return false;
        }
        return true;
    };
    return count(near);
}

ScreenImage ScreenImage::crop(const RECT& rect) const
{
    const int left = std::clamp<int>(rect.left, 0, width_);
    const int top = std::clamp<int>(rect.top, 0, height_);
    const int right = std::clamp<int>(rect.right, left, width_);
    const int bottom = std::clamp<int>(rect.bottom, top, height_);
    std::vector<Rgb> part;
    part.reserve(static_cast<std::size_t>(right - left) * (bottom - top));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            part.push_back(at(x, y));
    return ScreenImage(right - left, bottom - top, std::move(part));
}

int ScreenImage::count(const std::function<bool(Rgb)>& test) const
{
    return static_cast<int>(std::count_if(pixels_.begin(), pixels_.end(), test));
}

int ScreenImage::countColour(Rgb colour) const
{
    return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), colour));
}

Rgb ScreenImage::mostCommon() const
{
    std::map<Rgb, int> counts;
    for (const Rgb pixel : pixels_)
        ++counts[pixel];
    Rgb best = 0;
    int bestCount = -1;
    for (const auto& [colour, n] : counts)
        if (n > bestCount) {
            best = colour;
            bestCount = n;
        }
    return best;
}

bool ScreenImage::savePng(const std::string& path, int scale) const
{
    if (empty() || scale < 1)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const int outWidth = width_ * scale;
    const int outHeight = height_ * scale;
    std::vector<png_byte> row(static_cast<std::size_t>(outWidth) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(outWidth), static_cast<png_uint_32>(outHeight), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            const Rgb pixel = at(x / scale, y / scale);
            row[static_cast<std::size_t>(x) * 3 + 0] = static_cast<png_byte>(pixel >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(pixel >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace kelvaro::xtest
