#include "icon_scale.h"

#include <algorithm>
#include <cmath>

namespace zven::icons {

namespace {

// How much of source cell `s` (of `from` cells) lies under target cell `t` (of `to` cells), in
// target cells: 0..1, with the whole axis mapped onto itself.
double overlap(int s, int t, int from, int to) {
    const double start = std::max(static_cast<double>(s) * to, static_cast<double>(t) * from);
    const double end = std::min(static_cast<double>(s + 1) * to, static_cast<double>(t + 1) * from);
    return end > start ? (end - start) / from : 0.0;
}

std::uint8_t toByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

rgba_image scaleIcon(const rgba_image& source, int width, int height) {
    rgba_image out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (int ty = 0; ty < height; ++ty) {
        // The source rows under this target row: those whose span meets [ty, ty + 1) scaled back.
        const int y0 = ty * source.height / height;
        const int y1 = std::min(source.height, ((ty + 1) * source.height + height - 1) / height);
        for (int tx = 0; tx < width; ++tx) {
            const int x0 = tx * source.width / width;
            const int x1 = std::min(source.width, ((tx + 1) * source.width + width - 1) / width);
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const double wy = overlap(sy, ty, source.height, height);
                for (int sx = x0; sx < x1; ++sx) {
                    const double w = wy * overlap(sx, tx, source.width, width);
                    const std::uint8_t* p = &source.pixels[4 * (static_cast<std::size_t>(sy) * source.width + sx)];
                    const double alpha = p[3] / 255.0;
                    r += w * p[0] * alpha, g += w * p[1] * alpha, b += w * p[2] * alpha, a += w * alpha;
                    area += w;
                }
            }
            std::uint8_t* q = &out.pixels[4 * (static_cast<std::size_t>(ty) * width + tx)];
            if (a > 0) q[0] = toByte(r / a), q[1] = toByte(g / a), q[2] = toByte(b / a);
            q[3] = area > 0 ? toByte(255.0 * a / area) : 0;
        }
    }
    return out;
}

}  // namespace zven::icons
