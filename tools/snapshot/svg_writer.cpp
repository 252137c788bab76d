#include "tools/snapshot/svg_writer.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace snapshot {

std::string IconSvg(const platform::Bitmap& image, const platform::MonoImage& opaque)
{
    if (opaque.width() != image.width() || opaque.height() != image.height())
        throw std::invalid_argument("the mask is not the size of the image");
    const std::string w = std::to_string(image.width());
    const std::string h = std::to_string(image.height());
    // crispEdges keeps renderers from blurring the seams between squares.
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                      "\" viewBox=\"0 0 " + w + " " + h + "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            if (!opaque.at(x, y)) {
                ++x;
                continue;
            }
            const platform::Pixel color = image.at(x, y);
            int end = x + 1;
            while (end < image.width() && opaque.at(end, y) && image.at(end, y) == color)
                ++end;
            char rect[96];
            std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06x\"/>\n", x,
                          y, end - x, static_cast<unsigned>(color & 0xFFFFFFu));
            svg += rect;
            x = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

void WriteSvg(const std::string& path, const platform::Bitmap& image, const platform::MonoImage& opaque)
{
    const std::string svg = IconSvg(image, opaque);
    std::ofstream file(path, std::ios::binary);
    file << svg;
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

} // namespace snapshot
