#include "gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace testing_support {

namespace {

struct MemoryInput {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* into, int length)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t left = input->bytes->size() - input->at;
    const std::size_t n = std::min(left, static_cast<std::size_t>(length));
    std::memcpy(into, input->bytes->data() + input->at, n);
    input->at += n;
    return static_cast<int>(n);
}

[[noreturn]] void Fail(const std::string& what, int error)
{
    const char* text = GifErrorString(error);
    throw GifFormatError(what + ": " + (text != nullptr ? text : "unknown error"));
}

// The NETSCAPE2.0 application block and the sub-block after it that holds
// the loop count.
void ReadLoop(const SavedImage& image, DecodedGif& out)
{
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            if (data.Function != CONTINUE_EXT_FUNC_CODE || data.ByteCount != 3 || data.Bytes[0] != 1)
                throw GifFormatError("a malformed NETSCAPE2.0 loop extension");
            out.loops = true;
            out.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
        }
    }
}

} // namespace

DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF89a", 6) != 0)
        throw GifFormatError("not a GIF89a file");
    MemoryInput input{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadBytes, &error);
    if (gif == nullptr)
        Fail("not a GIF", error);
    struct Closer {
        GifFileType* gif;
        ~Closer() { DGifCloseFile(gif, nullptr); }
    } closer{gif};
    if (DGifSlurp(gif) == GIF_ERROR)
        Fail("a malformed GIF", gif->Error);
    if (gif->SColorMap == nullptr)
        throw GifFormatError("no global colour table");

    DecodedGif out;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        out.palette.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        if (i == 0)
            ReadLoop(image, out);
        const GifImageDesc& desc = image.ImageDesc;
        if (desc.Left != 0 || desc.Top != 0 || desc.Width != out.width || desc.Height != out.height)
            throw GifFormatError("frame " + std::to_string(i) + " does not cover the screen");
        if (desc.ColorMap != nullptr || desc.Interlace)
            throw GifFormatError("frame " + std::to_string(i) + " has its own palette or is interlaced");
        DecodedGifFrame frame;
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.hasGraphicControl = true;
            frame.delayCentiseconds = control.DelayTime;
            frame.disposal = control.DisposalMode;
        }
        const std::size_t count = static_cast<std::size_t>(desc.Width) * desc.Height;
        for (std::size_t p = 0; p < count; ++p) {
            const int index = image.RasterBits[p];
            if (index >= static_cast<int>(out.palette.size()))
                throw GifFormatError("a pixel outside the palette");
            frame.pixels.push_back(out.palette[static_cast<std::size_t>(index)]);
        }
        out.frames.push_back(std::move(frame));
    }
    return out;
}

} // namespace testing_support
