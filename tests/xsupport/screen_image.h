// Pixels read back from the X server: a rectangle of 0x00RRGGBB values, with
// the few questions the tests ask of them, and a PNG writer for looking at a
// picture by eye.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/types.h"

namespace kelvaro::xtest {

using Rgb = std::uint32_t;  // 0x00RRGGBB

constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kNavy = 0x000080;     // the active caption
constexpr Rgb kInactiveGrey = 0x808080; // an inactive caption
constexpr Rgb kFaceGrey = 0xC0C0C0; // 3-D face: buttons and frame

class ScreenImage {
public:
    ScreenImage() = default;
    ScreenImage(int width, int height, std::vector<Rgb> pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    Rgb at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

    // The part of this image inside `rect` (image coordinates), clipped.
    ScreenImage crop(const RECT& rect) const;
    int count(const std::function<bool(Rgb)>& test) const;
    int countColour(Rgb colour) const;
    // Pixels within `tolerance` of `colour` in each channel: a compositing
    // manager may shift a colour by a step or two.
    int countNear(Rgb colour, int tolerance) const;
    // Whether at least `share` of the pixels are near `colour`.
    bool mostlyNear(Rgb colour, double share, int tolerance = 4) const
    {
        return countNear(colour, tolerance) >= share * width_ * height_ && !empty();
    }
    // The colour most pixels have (the lowest value on a tie).
    Rgb mostCommon() const;
    bool all(Rgb colour) const { return countColour(colour) == width_ * height_; }
    bool operator==(const ScreenImage& other) const = default;

    // Writes an RGB PNG, each pixel a `scale` x `scale` square. False on error.
    bool savePng(const std::string& path, int scale) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

// Dark enough to be the black text of the greeting, not the grey of a frame.
inline bool IsDark(Rgb pixel)
{
    return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
}

} // namespace kelvaro::xtest
