#include "tools/snapshot/gif_writer.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace snapshot {

namespace {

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

void CheckFrames(const std::vector<GifFrame>& frames, const GifOptions& options)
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
    if (options.loopCount < 0 || options.loopCount > 0xFFFF)
        throw std::invalid_argument("a GIF loop count must be 0 to 65535");
}

// giflib hands the encoded bytes to this, a piece at a time.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Closes the file on every path; a failure to close is reported by Finish.
class GifEncoder {
public:
    explicit GifEncoder(std::vector<std::uint8_t>& out)
    {
        int error = 0;
        gif_ = EGifOpen(&out, AppendBytes, &error);
        if (gif_ == nullptr)
            Fail(error);
    }
    ~GifEncoder()
    {
        if (gif_ != nullptr)
            EGifCloseFile(gif_, nullptr);
    }
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    GifFileType* get() const { return gif_; }
    void Check(int status) const
    {
        if (status == GIF_ERROR)
            Fail(gif_->Error);
    }
    void Finish()
    {
        int error = 0;
        const int status = EGifCloseFile(gif_, &error);
        gif_ = nullptr;
        if (status == GIF_ERROR)
            Fail(error);
    }

private:
    [[noreturn]] static void Fail(int error)
    {
        const char* what = GifErrorString(error);
        throw std::runtime_error(std::string("giflib: ") + (what != nullptr ? what : "unknown error"));
    }

    GifFileType* gif_ = nullptr;
};

} // namespace

std::vector<std::uint8_t> EncodeGif(const std::vector<GifFrame>& frames, const GifOptions& options)
{
    CheckFrames(frames, options);
    const std::vector<platform::Pixel> palette = CollectPalette(frames);
    const int width = frames.front().image.width();
    const int height = frames.front().image.height();

    // GIF tables hold a power of two of entries, two at the least.
    int tableSize = 2;
    while (tableSize < static_cast<int>(palette.size()))
        tableSize *= 2;
    std::vector<GifColorType> colors(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
    std::unordered_map<platform::Pixel, GifPixelType> indexOf;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colors[i] = GifColorType{static_cast<GifByteType>((palette[i] >> 16) & 0xFF),
                                 static_cast<GifByteType>((palette[i] >> 8) & 0xFF),
                                 static_cast<GifByteType>(palette[i] & 0xFF)};
        indexOf.emplace(palette[i], static_cast<GifPixelType>(i));
    }
    const std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(tableSize, colors.data()));
    if (!map)
        throw std::runtime_error("giflib: cannot make the colour map");

    std::vector<std::uint8_t> out;
    GifEncoder gif(out);
    EGifSetGifVersion(gif.get(), true);  // GIF89a, for the delays and the loop
    gif.Check(EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()));

    if (options.writeLoopExtension && frames.size() > 1) {
        GifByteType loop[3] = {1, static_cast<GifByteType>(options.loopCount & 0xFF),
                               static_cast<GifByteType>(options.loopCount >> 8)};
        gif.Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE));
        gif.Check(EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0"));
        gif.Check(EGifPutExtensionBlock(gif.get(), sizeof loop, loop));
        gif.Check(EGifPutExtensionTrailer(gif.get()));
    }

    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (const GifFrame& frame : frames) {
        // The delay, and "leave the frame in place" so the next full frame
        // simply covers it.
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = frame.delayCentiseconds;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        gif.Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));

        // The whole screen, in the global palette, not interlaced.
        gif.Check(EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr));
        for (int y = 0; y < height; ++y) {
            const platform::Pixel* row = frame.image.row(y);
            for (int x = 0; x < width; ++x)
                line[static_cast<std::size_t>(x)] = indexOf.at(row[x]);
            gif.Check(EGifPutLine(gif.get(), line.data(), width));
        }
    }
    gif.Finish();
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
