#include "tools/snapshot/gif_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace snapshot {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;  // codes 0..4095

// Packs variable-width codes least significant bit first, as GIF wants.
class BitPacker {
public:
    void put(unsigned code, int width)
    {
        buffer_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(buffer_ & 0xFF));
            buffer_ >>= 8;
            bits_ -= 8;
        }
    }

    std::vector<std::uint8_t> finish()
    {
        if (bits_ > 0)
            bytes_.push_back(static_cast<std::uint8_t>(buffer_ & 0xFF));
        buffer_ = 0;
        bits_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t buffer_ = 0;
    int bits_ = 0;
};

// Byte by byte: GCC 12 warns falsely about inserting a character range.
void PutText(std::vector<std::uint8_t>& out, std::string_view text)
{
    for (char c : text)
        out.push_back(static_cast<std::uint8_t>(c));
}

void PutU16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The smallest n >= 1 with 2^n >= count.
int BitsFor(std::size_t count)
{
    int bits = 1;
    while ((std::size_t{1} << bits) < count)
        ++bits;
    return bits;
}

// The palette: the frames' colours in order of first appearance, so the
// same pictures always give the same file.
std::vector<platform::Pixel> CollectPalette(const std::vector<GifFrame>& frames)
{
    std::vector<platform::Pixel> palette;
    std::unordered_map<platform::Pixel, int> seen;
    for (const GifFrame& frame : frames) {
        const platform::Bitmap& image = frame.image;
        for (int y = 0; y < image.height(); ++y) {
            const platform::Pixel* row = image.row(y);
            for (int x = 0; x < image.width(); ++x) {
                if (seen.emplace(row[x], static_cast<int>(palette.size())).second) {
                    palette.push_back(row[x]);
                    if (palette.size() > 256)
                        throw std::invalid_argument("the frames use more than 256 colours; GIF cannot hold them");
                }
            }
        }
    }
    return palette;
}

void CheckFrames(const std::vector<GifFrame>& frames)
{
    if (frames.empty())
        throw std::invalid_argument("a GIF needs at least one frame");
    const int width = frames.front().image.width();
    const int height = frames.front().image.height();
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        throw std::invalid_argument("GIF frame sides must be 1 to 65535 pixels");
    for (const GifFrame& frame : frames) {
        if (frame.image.width() != width || frame.image.height() != height)
            throw std::invalid_argument("all GIF frames must have the same size");
        if (frame.delayCentiseconds < 0 || frame.delayCentiseconds > 0xFFFF)
            throw std::invalid_argument("GIF frame delays must be 0 to 65535 centiseconds");
    }
}

// Splits image data into the length-prefixed sub-blocks of at most 255
// bytes, ending with the empty block.
void PutSubBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data)
{
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
}

} // namespace

std::vector<std::uint8_t> CompressLzw(const std::vector<std::uint8_t>& indices, int minCodeSize)
{
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;

    // The dictionary maps (prefix code, next index) to the code of that
    // string; single indices are their own codes and are not stored.
    std::unordered_map<std::uint32_t, unsigned> dictionary;
    unsigned nextCode = endCode + 1;
    int codeSize = minCodeSize + 1;

    BitPacker packer;
    // A decoder adds each entry one code after the encoder does, and widens
    // its reads once its table reaches 2^size. So after every code, the
    // final one included, the width follows the entry the encoder is about
    // to add, whether or not it gets added.
    auto emit = [&](unsigned code) {
        packer.put(code, codeSize);
        if (nextCode == (1u << codeSize) && codeSize < kMaxCodeBits)
            ++codeSize;
    };

    emit(clearCode);
    if (!indices.empty()) {
        unsigned current = indices.front();
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const unsigned index = indices[i];
            const std::uint32_t key = (current << 8) | index;
            if (auto found = dictionary.find(key); found != dictionary.end()) {
                current = found->second;
                continue;
            }
            emit(current);
            if (nextCode < kMaxCodes) {
                dictionary.emplace(key, nextCode++);
            } else {
                // The table is full: start over rather than keep coding with
                // a stale dictionary.
                emit(clearCode);
                dictionary.clear();
                nextCode = endCode + 1;
                codeSize = minCodeSize + 1;
            }
            current = index;
        }
        emit(current);
    }
    emit(endCode);
    return packer.finish();
}

std::vector<std::uint8_t> EncodeGif(const std::vector<GifFrame>& frames, const GifOptions& options)
{
    CheckFrames(frames);
    const std::vector<platform::Pixel> palette = CollectPalette(frames);
    const int tableBits = BitsFor(palette.size());
    const int minCodeSize = std::max(2, tableBits);  // GIF allows no smaller LZW start
    const int width = frames.front().image.width();
    const int height = frames.front().image.height();

    std::vector<std::uint8_t> out;
    PutText(out, "GIF89a");

    // Logical screen descriptor: a global colour table of 2^tableBits
    // entries, 8 bits a primary.
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(static_cast<std::uint8_t>(0x80 | (7 << 4) | (tableBits - 1)));
    out.push_back(0);  // background colour index
    out.push_back(0);  // square pixels
    for (int i = 0; i < (1 << tableBits); ++i) {
        const platform::Pixel p = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        out.push_back(static_cast<std::uint8_t>((p >> 16) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((p >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(p & 0xFF));
    }

    if (options.writeLoopExtension && frames.size() > 1) {
        out.push_back(0x21);
        out.push_back(0xFF);
        out.push_back(11);
        PutText(out, "NETSCAPE2.0");
        out.push_back(3);
        out.push_back(1);
        PutU16(out, options.loopCount);
        out.push_back(0);
    }

    std::unordered_map<platform::Pixel, std::uint8_t> indexOf;
    for (std::size_t i = 0; i < palette.size(); ++i)
        indexOf.emplace(palette[i], static_cast<std::uint8_t>(i));

    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
    for (const GifFrame& frame : frames) {
        // Graphic control extension: the delay, and "leave the frame in
        // place" so the next full frame simply covers it.
        out.push_back(0x21);
        out.push_back(0xF9);
        out.push_back(4);
        out.push_back(1 << 2);
        PutU16(out, frame.delayCentiseconds);
        out.push_back(0);  // no transparent colour
        out.push_back(0);

        // Image descriptor: the whole screen, global palette, not interlaced.
        out.push_back(0x2C);
        PutU16(out, 0);
        PutU16(out, 0);
        PutU16(out, width);
        PutU16(out, height);
        out.push_back(0);

        for (int y = 0; y < height; ++y) {
            const platform::Pixel* row = frame.image.row(y);
            for (int x = 0; x < width; ++x)
                indices[static_cast<std::size_t>(y) * width + x] = indexOf.at(row[x]);
        }
        out.push_back(static_cast<std::uint8_t>(minCodeSize));
        PutSubBlocks(out, CompressLzw(indices, minCodeSize));
    }

    out.push_back(0x3B);
    return out;
}

void WriteGif(const std::string& path, const std::vector<GifFrame>& frames, const GifOptions& options)
{
    const std::vector<std::uint8_t> bytes = EncodeGif(frames, options);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

} // namespace snapshot
