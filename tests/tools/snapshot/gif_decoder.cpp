#include "gif_decoder.h"

#include <algorithm>
#include <string>

namespace testing_support {

namespace {

class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes)
        : bytes_(bytes)
    {
    }

    std::uint8_t u8()
    {
        if (at_ >= bytes_.size())
            throw GifFormatError("the file ends early");
        return bytes_[at_++];
    }

    int u16()
    {
        const int low = u8();
        return low | (u8() << 8);
    }

    bool atEnd() const { return at_ == bytes_.size(); }

    // The data of a run of sub-blocks, up to the empty one.
    std::vector<std::uint8_t> subBlocks()
    {
        std::vector<std::uint8_t> data;
        for (int n = u8(); n != 0; n = u8())
            for (int i = 0; i < n; ++i)
                data.push_back(u8());
        return data;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

} // namespace

DecodedLzw DecodeLzw(const std::vector<std::uint8_t>& data, int minCodeSize, std::size_t expected)
{
    if (minCodeSize < 2 || minCodeSize > 8)
        throw GifFormatError("LZW minimum code size " + std::to_string(minCodeSize) + " is out of range");
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;

    // Each entry is a prefix code and a final index; the strings are
    // rebuilt by walking the prefixes.
    std::vector<int> prefix(4096, -1);
    std::vector<std::uint8_t> suffix(4096, 0);
    std::vector<std::uint8_t> first(4096, 0);
    for (int i = 0; i < clear; ++i) {
        suffix[i] = static_cast<std::uint8_t>(i);
        first[i] = static_cast<std::uint8_t>(i);
    }

    DecodedLzw out;
    int size = minCodeSize + 1;
    int next = end + 1;
    int previous = -1;
    std::size_t bit = 0;
    bool ended = false;
    auto emit = [&](int code) {
        const std::size_t start = out.indices.size();
        for (int c = code; c != -1; c = prefix[c])
            out.indices.push_back(suffix[c]);
        std::reverse(out.indices.begin() + static_cast<std::ptrdiff_t>(start), out.indices.end());
    };

    while (!ended) {
        if (bit + size > data.size() * 8)
            throw GifFormatError("the LZW data ends before its end code");
        int code = 0;
        for (int i = 0; i < size; ++i, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        out.largestCodeSize = std::max(out.largestCodeSize, size);

        if (code == clear) {
            ++out.clearCodes;
            size = minCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            ended = true;
            continue;
        }
        if (out.clearCodes == 0)
            throw GifFormatError("the LZW data does not start with a clear code");
        if (previous == -1) {
            if (code >= clear)
                throw GifFormatError("the first code after a clear is not a single index");
            emit(code);
        } else {
            if (code > next || (code == next && next >= 4096))
                throw GifFormatError("code " + std::to_string(code) + " is not yet defined");
            const std::uint8_t head = code < next ? first[code] : first[previous];
            if (next < 4096) {
                prefix[next] = previous;
                suffix[next] = head;
                first[next] = first[previous];
                ++next;
                if (next == (1 << size) && size < 12)
                    ++size;
            }
            emit(code);
        }
        previous = code;
        if (out.indices.size() > expected)
            throw GifFormatError("the LZW data holds more pixels than the image");
    }
    if (out.indices.size() != expected)
        throw GifFormatError("the LZW data holds " + std::to_string(out.indices.size()) + " pixels, not " +
                             std::to_string(expected));
    // Only the padding of the last byte may follow the end code.
    if ((bit + 7) / 8 != data.size())
        throw GifFormatError("bytes follow the LZW end code");
    return out;
}

DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes)
{
    Reader in(bytes);
    const std::string signature = {static_cast<char>(in.u8()), static_cast<char>(in.u8()), static_cast<char>(in.u8()),
                                   static_cast<char>(in.u8()), static_cast<char>(in.u8()), static_cast<char>(in.u8())};
    if (signature != "GIF89a")
        throw GifFormatError("not a GIF89a file");

    DecodedGif gif;
    gif.width = in.u16();
    gif.height = in.u16();
    const int flags = in.u8();
    in.u8();  // background colour
    in.u8();  // aspect ratio
    if (!(flags & 0x80))
        throw GifFormatError("no global colour table");
    const int entries = 2 << (flags & 7);
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t r = in.u8(), g = in.u8(), b = in.u8();
        gif.palette.push_back((r << 16) | (g << 8) | b);
    }

    DecodedGifFrame pending;
    for (;;) {
        const int introducer = in.u8();
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            const int label = in.u8();
            const std::vector<std::uint8_t> data = in.subBlocks();
            if (label == 0xF9) {
                if (data.size() != 4)
                    throw GifFormatError("a graphic control extension is not 4 bytes");
                pending.hasGraphicControl = true;
                pending.disposal = (data[0] >> 2) & 7;
                pending.delayCentiseconds = data[1] | (data[2] << 8);
            } else if (label == 0xFF) {
                // Application extension: 11 bytes of name, then its data.
                const std::string name(data.begin(), data.begin() + std::min<std::size_t>(11, data.size()));
                if (name == "NETSCAPE2.0") {
                    if (data.size() != 14 || data[11] != 1)
                        throw GifFormatError("a malformed NETSCAPE2.0 extension");
                    gif.loops = true;
                    gif.loopCount = data[12] | (data[13] << 8);
                }
            }
            continue;
        }
        if (introducer != 0x2C)
            throw GifFormatError("unexpected block " + std::to_string(introducer));

        const int left = in.u16(), top = in.u16(), w = in.u16(), h = in.u16();
        const int imageFlags = in.u8();
        if (left != 0 || top != 0 || w != gif.width || h != gif.height)
            throw GifFormatError("a frame does not cover the screen");
        if (imageFlags & 0xC0)
            throw GifFormatError("a local palette or interlacing, which the reader does not handle");
        const int minCodeSize = in.u8();
        pending.lzw = DecodeLzw(in.subBlocks(), minCodeSize, static_cast<std::size_t>(w) * h);
        for (std::uint8_t index : pending.lzw.indices) {
            if (index >= gif.palette.size())
                throw GifFormatError("a pixel indexes past the palette");
            pending.pixels.push_back(gif.palette[index]);
        }
        gif.frames.push_back(std::move(pending));
        pending = DecodedGifFrame{};
    }
    if (!in.atEnd())
        throw GifFormatError("bytes follow the trailer");
    return gif;
}

} // namespace testing_support
