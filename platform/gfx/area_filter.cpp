#include "platform/gfx/area_filter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/api/integer_division.h"
#include "platform/api/rect.h"

namespace platform {

namespace {

// The source pixels under each target pixel of one axis, with their weights
// in units of 1 / ratio.target of a source pixel.
class Taps {
public:
    Taps(LONG first, LONG last, AreaRatio ratio, LONG sourceExtent)
        : first_(first)
    {
        starts_.reserve(static_cast<std::size_t>(last - first) + 1);
        for (LONG i = first; i < last; ++i) {
            starts_.push_back(static_cast<int>(weights_.size()));
            // The target pixel in units of 1 / t: [i * s, (i + 1) * s).
            const long long from = static_cast<long long>(i) * ratio.source;
            const long long to = from + ratio.source;
            const long long j0 = from / ratio.target;
            const long long j1 = std::min<long long>(sourceExtent, CeilQuotient(to, ratio.target));
            if (j0 >= j1) {
                // Wholly beyond the source: the edge repeats.
                sources_.push_back(sourceExtent - 1);
                weights_.push_back(1);
                continue;
            }
            sources_.push_back(static_cast<LONG>(j0));
            for (long long j = j0; j < j1; ++j) {
                const long long left = std::max(from, j * ratio.target);
                const long long right = std::min(to, (j + 1) * ratio.target);
                weights_.push_back(static_cast<int>(right - left));
            }
        }
        starts_.push_back(static_cast<int>(weights_.size()));
    }

    LONG source(LONG i) const { return sources_[static_cast<std::size_t>(i - first_)]; }
    const int* begin(LONG i) const { return weights_.data() + starts_[static_cast<std::size_t>(i - first_)]; }
    const int* end(LONG i) const { return weights_.data() + starts_[static_cast<std::size_t>(i - first_) + 1]; }

private:
    LONG first_;
    std::vector<LONG> sources_;
    std::vector<int> starts_;
    std::vector<int> weights_;
};

// The common case, a picture shown larger (s <= t) with s a power of two no
// larger than 8: each target pixel reads at most two source pixels across
// and two down, and the weights of each axis add up to s, with what lies
// beyond the source's edge given to its last pixel (the same average as
// leaving it out, the weights being a product). Two channels share a
// 32-bit word with 16 bits each, which s * s * 255 cannot overflow.
struct Pair {
    LONG first;
    LONG second;
    std::uint32_t firstWeight;
    std::uint32_t secondWeight;
};

std::vector<Pair> Pairs(LONG first, LONG last, AreaRatio ratio, LONG sourceExtent)
{
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<std::size_t>(last - first));
    for (LONG i = first; i < last; ++i) {
        const long long from = static_cast<long long>(i) * ratio.source;
        const long long j = std::min<long long>(from / ratio.target, sourceExtent - 1);
        const long long split = std::clamp<long long>((j + 1) * ratio.target - from, 0, ratio.source);
        const bool nextOnSource = j + 1 < sourceExtent;
        pairs.push_back(Pair{static_cast<LONG>(j), static_cast<LONG>(nextOnSource ? j + 1 : j),
                             static_cast<std::uint32_t>(split), static_cast<std::uint32_t>(ratio.source - split)});
    }
    return pairs;
}

bool PairsWillDo(AreaRatio ratio)
{
    return ratio.source <= ratio.target && ratio.source <= 8 && (ratio.source & (ratio.source - 1)) == 0;
}

void AreaFilterByPairs(const Bitmap& source, AreaRatio ratio, const RECT& area, Bitmap& target)
{
    constexpr std::uint32_t kLanes = 0x00FF00FF;
    const std::vector<Pair> across = Pairs(area.left, area.right, ratio, source.width());
    const std::vector<Pair> down = Pairs(area.top, area.bottom, ratio, source.height());
    // First across, once for each source row the area reads: each lane a
    // sum of weights adding up to s.
    const LONG firstRow = down.front().first;
    const std::size_t rows = static_cast<std::size_t>(down.back().second - firstRow) + 1;
    const std::size_t width = across.size();
    std::vector<std::uint32_t> even(rows * width);
    std::vector<std::uint32_t> odd(rows * width);
    for (std::size_t r = 0; r < rows; ++r) {
        const Pixel* in = source.row(firstRow + static_cast<LONG>(r));
        std::uint32_t* evenOut = even.data() + r * width;
        std::uint32_t* oddOut = odd.data() + r * width;
        for (std::size_t i = 0; i < width; ++i) {
            const Pair& columns = across[i];
            const Pixel a = in[columns.first];
            const Pixel b = in[columns.second];
            evenOut[i] = columns.firstWeight * (a & kLanes) + columns.secondWeight * (b & kLanes);
            oddOut[i] = columns.firstWeight * ((a >> 8) & kLanes) + columns.secondWeight * ((b >> 8) & kLanes);
        }
    }
    // Then down: two filtered rows to one, contiguous, which vectorises.
    int shift = 0;
    while ((1 << shift) < ratio.source * ratio.source)
        ++shift;
    const std::uint32_t half = shift == 0 ? 0 : (1u << (shift - 1)) * 0x00010001u;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const Pair& pair = down[static_cast<std::size_t>(y - area.top)];
        const std::size_t upper = static_cast<std::size_t>(pair.first - firstRow) * width;
        const std::size_t lower = static_cast<std::size_t>(pair.second - firstRow) * width;
        const std::uint32_t* __restrict evenUpper = even.data() + upper;
        const std::uint32_t* __restrict evenLower = even.data() + lower;
        const std::uint32_t* __restrict oddUpper = odd.data() + upper;
        const std::uint32_t* __restrict oddLower = odd.data() + lower;
        Pixel* __restrict out = target.row(y) + area.left;
        const std::uint32_t w0 = pair.firstWeight;
        const std::uint32_t w1 = pair.secondWeight;
        for (std::size_t i = 0; i < width; ++i) {
            const std::uint32_t e = w0 * evenUpper[i] + w1 * evenLower[i] + half;
            const std::uint32_t o = w0 * oddUpper[i] + w1 * oddLower[i] + half;
            out[i] = ((e >> shift) & kLanes) | (((o >> shift) & kLanes) << 8);
        }
    }
}

} // namespace

RECT AreaFilterReach(const RECT& sourceArea, AreaRatio ratio, SIZE sourceSize, SIZE targetSize)
{
    if (ratio.source < 1 || ratio.target < 1 || IsEmpty(sourceArea))
        return RECT{};
    // Target pixel i reads source [a, b) when i * s < b * t and (i + 1) * s > a * t.
    const auto low = [ratio](LONG a) {
        return static_cast<LONG>(std::clamp<long long>(FloorQuotient(static_cast<long long>(a) * ratio.target, ratio.source),
                                                       INT32_MIN, INT32_MAX));
    };
    const auto high = [ratio](LONG b) {
        return static_cast<LONG>(std::clamp<long long>(CeilQuotient(static_cast<long long>(b) * ratio.target, ratio.source),
                                                       INT32_MIN, INT32_MAX));
    };
    // The last column and row also stand for whatever of the target lies beyond the source.
    const LONG right = sourceArea.right >= sourceSize.cx ? targetSize.cx : high(sourceArea.right);
    const LONG bottom = sourceArea.bottom >= sourceSize.cy ? targetSize.cy : high(sourceArea.bottom);
    return Intersect(RECT{low(sourceArea.left), low(sourceArea.top), right, bottom},
                     RECT{0, 0, targetSize.cx, targetSize.cy});
}

void AreaFilter(const Bitmap& source, AreaRatio ratio, const RECT& targetArea, Bitmap& target)
{
    const RECT area = Intersect(targetArea, target.bounds());
    if (ratio.source < 1 || ratio.target < 1 || IsEmpty(area) || source.empty())
        return;
    if (PairsWillDo(ratio)) {
        AreaFilterByPairs(source, ratio, area, target);
        return;
    }
    const Taps across(area.left, area.right, ratio, source.width());
    const Taps down(area.top, area.bottom, ratio, source.height());
    for (LONG y = area.top; y < area.bottom; ++y) {
        Pixel* out = target.row(y);
        for (LONG x = area.left; x < area.right; ++x) {
            // Four channels of sums; the weights multiply to at most
            // (s + t)^2 per source pixel, well inside 64 bits.
            unsigned long long sums[4] = {0, 0, 0, 0};
            unsigned long long total = 0;
            LONG row = down.source(y);
            for (const int* wy = down.begin(y); wy != down.end(y); ++wy, ++row) {
                const Pixel* in = source.row(row);
                LONG column = across.source(x);
                for (const int* wx = across.begin(x); wx != across.end(x); ++wx, ++column) {
                    const unsigned long long w = static_cast<unsigned long long>(*wx) * static_cast<unsigned>(*wy);
                    const Pixel p = in[column];
                    sums[0] += w * (p & 0xFF);
                    sums[1] += w * ((p >> 8) & 0xFF);
                    sums[2] += w * ((p >> 16) & 0xFF);
                    sums[3] += w * (p >> 24);
                    total += w;
                }
            }
            Pixel averaged = 0;
            for (int c = 0; c < 4; ++c)
                averaged |= static_cast<Pixel>((2 * sums[c] + total) / (2 * total)) << (8 * c);
            out[x] = averaged;
        }
    }
}

Bitmap AreaFiltered(const Bitmap& image, AreaRatio ratio, SIZE size)
{
    Bitmap filtered(std::max<LONG>(size.cx, 0), std::max<LONG>(size.cy, 0));
    AreaFilter(image, ratio, filtered.bounds(), filtered);
    return filtered;
}

} // namespace platform
