// A desktop scale: how many physical pixels one 96-DPI logical pixel is
// across, in quarter steps from 1 to the largest a desktop may ask for
// (1.25, 1.5 and 1.75 are the scales laptops ship with). Being rational, it
// converts coordinates exactly, with no floating point in between.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>

namespace platform {

// The largest desktop scale taken: beyond it a window would not fit any
// screen sold today.
constexpr int kMaxDesktopScale = 8;

class ScaleFactor {
public:
    static constexpr int kSteps = 4;  // quarters of a pixel

    constexpr ScaleFactor() = default;
    // A whole scale; out of range it is clamped, as any scale is. Implicit,
    // since a whole number is the common case and reads as one.
    constexpr ScaleFactor(int whole)  // NOLINT(google-explicit-constructor)
        : quarters_(std::clamp(whole, 1, kMaxDesktopScale) * kSteps)
    {
    }
    static constexpr ScaleFactor FromQuarters(int quarters)
    {
        ScaleFactor scale;
        scale.quarters_ = Clamped(quarters);
        return scale;
    }

    constexpr int quarters() const { return quarters_; }
    constexpr bool isWhole() const { return quarters_ % kSteps == 0; }
    // The smallest whole scale at or above this one.
    constexpr int ceilWhole() const { return (quarters_ + kSteps - 1) / kSteps; }
    constexpr double value() const { return static_cast<double>(quarters_) / kSteps; }

    constexpr bool operator==(const ScaleFactor&) const = default;

    // "1", "1.25", "1.5", ...: for messages and test names.
    std::string text() const
    {
        std::string shown = std::to_string(quarters_ / kSteps);
        static constexpr char kParts[][4] = {"", ".25", ".5", ".75"};
        return shown + kParts[quarters_ % kSteps];
    }

    friend std::ostream& operator<<(std::ostream& out, ScaleFactor scale) { return out << scale.text(); }

private:
    static constexpr int Clamped(int quarters) { return std::clamp(quarters, kSteps, kMaxDesktopScale * kSteps); }

    int quarters_ = kSteps;
};

} // namespace platform
