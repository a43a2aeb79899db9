// Canvas drawing operations and PNG output through stb_image_write.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace zven::art {

Canvas::Canvas(int w, int h, Rgba fillColour) : w_(w), h_(h), px_(std::size_t(w) * h, fillColour) {}

// Coordinates outside the canvas read as kClear, so callers such as outline and blend treat
// everything past the edges as transparent.
Rgba Canvas::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return kClear;
    // Pixels are stored row by row, top row first. For example, (3, 2) on a 16-wide canvas is
    // index 2 * 16 + 3 = 35.
    return px_[std::size_t(y) * w_ + x];
}

void Canvas::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    px_[std::size_t(y) * w_ + x] = c;
}

// Non-premultiplied "over" compositing. The output alpha is sa + da(1 - sa), and each channel is
// weighted by its own alpha and then divided by that output alpha. Half-alpha red over opaque
// white gives oa = 1 and each channel (s + t) / 2. Over a fully transparent pixel, da = 0, so the
// source colour is kept unchanged at its own alpha.
void Canvas::blend(int x, int y, Rgba c) {
    if (c.a == 255) return set(x, y, c);
    if (c.a == 0) return;
    Rgba d = get(x, y);
    float sa = c.a / 255.f, da = d.a / 255.f;
    float oa = sa + da * (1 - sa);
    // Guards the division by oa in the channel lambda.
    if (oa <= 0) return;
    auto ch = [&](std::uint8_t s, std::uint8_t t) { return clampByte((s * sa + t * da * (1 - sa)) / oa); };
    set(x, y, Rgba{ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), clampByte(oa * 255)});
}

// Overwrites every pixel, alpha included; nothing is blended.
void Canvas::fill(Rgba c) { std::fill(px_.begin(), px_.end(), c); }

// A width or height of zero or less draws nothing. Parts outside the canvas are dropped one pixel
// at a time by set.
void Canvas::rect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

// Corner pixels are set twice. With h or w equal to 1, the two opposite edges fall on the same row
// or column.
void Canvas::frame(int x, int y, int w, int h, Rgba c) {
    for (int i = x; i < x + w; ++i) { set(i, y, c); set(i, y + h - 1, c); }
    for (int j = y; j < y + h; ++j) { set(x, j, c); set(x + w - 1, j, c); }
}

// Integer Bresenham for all octants, with dy kept negative so one error term serves both axes;
// both endpoints are drawn. Tracing (0,0) to (3,1): dx = 3, dy = -1, err starts at 2. The pixels
// set are (0,0), (1,0), (2,1) and (3,1).
void Canvas::line(int x0, int y0, int x1, int y1, Rgba c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

// The loops scan the bounding box padded by one pixel, and each pixel's centre is tested. For
// disc(8, 8, 2.5), pixel (7,7) has centre offset (-0.5,-0.5), squared distance 0.5, so it is
// drawn. Pixel (5,8) gives 6.25 + 0.25 = 6.5 > 6.25, so it is skipped.
void Canvas::disc(float cx, float cy, float r, Rgba c) {
    for (int y = int(std::floor(cy - r - 1)); y <= int(std::ceil(cy + r + 1)); ++y)
        for (int x = int(std::floor(cx - r - 1)); x <= int(std::ceil(cx + r + 1)); ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r) set(x, y, c);
        }
}

// Both radii are inclusive. If r0 exceeds r1, no pixel passes.
void Canvas::ring(float cx, float cy, float r0, float r1, Rgba c) {
    for (int y = int(std::floor(cy - r1 - 1)); y <= int(std::ceil(cy + r1 + 1)); ++y)
        for (int x = int(std::floor(cx - r1 - 1)); x <= int(std::ceil(cx + r1 + 1)); ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d = dx * dx + dy * dy;
            if (d <= r1 * r1 && d >= r0 * r0) set(x, y, c);
        }
}

void Canvas::grid(int x, int y, const std::vector<std::string>& rows, const Palette& pal, int scale) {
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (std::size_t i = 0; i < rows[j].size(); ++i) {
            char ch = rows[j][i];
            // Blank characters leave the pixels already there untouched.
            if (ch == '.' || ch == ' ') continue;
            auto it = pal.find(ch);
            // A character with no palette entry stops the whole generator, so every letter in a
            // mask must be mapped.
            if (it == pal.end()) {
                std::fprintf(stderr, "zven-artgen: no colour for '%c'\n", ch);
                std::abort();
            }
            // Each cell is drawn with rect, so it overwrites rather than blends. Rows may differ
            // in length.
            rect(x + int(i) * scale, y + int(j) * scale, scale, scale, it->second);
        }
}

void Canvas::grid(int x, int y, std::initializer_list<const char*> rows, const Palette& pal, int scale) {
    std::vector<std::string> v(rows.begin(), rows.end());
    grid(x, y, v, pal, scale);
}

// Walks destination pixels and samples the source with integer division, so scale must be at least
// 1. At scale 2, destination columns 0 and 1 both read source column 0.
void Canvas::blit(const Canvas& src, int x, int y, int scale, bool opaque) {
    for (int j = 0; j < src.h_ * scale; ++j)
        for (int i = 0; i < src.w_ * scale; ++i) {
            Rgba c = src.get(i / scale, j / scale);
            if (opaque) set(x + i, y + j, c); else blend(x + i, y + j, c);
        }
}

// The output size is truncated: a 64-wide source with div 4 gives 16 columns sampled at x = 0, 4,
// …, 60. The result is always alpha-blended.
void Canvas::blitReduced(const Canvas& src, int x, int y, int div) {
    for (int j = 0; j < src.h_ / div; ++j)
        for (int i = 0; i < src.w_ / div; ++i) blend(x + i, y + j, src.get(i * div, j * div));
}

Canvas Canvas::flippedH() const {
    // The new canvas starts fully transparent, and each column x moves to w_ - 1 - x.
    Canvas out(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) out.set(w_ - 1 - x, y, get(x, y));
    return out;
}

void Canvas::outline(Rgba c) {
    // Reads come from a snapshot, so freshly drawn outline pixels do not count as opaque
    // neighbours. Without it, the outline would keep growing across the row.
    Canvas src = *this;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // Only pixels with alpha exactly zero can become outline; any non-zero neighbour alpha
            // triggers one. The outline never extends past the canvas.
            if (src.get(x, y).a != 0) continue;
            if (src.get(x - 1, y).a || src.get(x + 1, y).a || src.get(x, y - 1).a || src.get(x, y + 1).a)
                set(x, y, c);
        }
}

bool Canvas::writePng(const std::string& path) const {
    // The pixel vector is handed over as raw bytes with four channels per pixel and a stride of w_
    // * 4. This relies on Rgba being four bytes in r, g, b, a order. stbi_write_png returns 0 on
    // failure.
    return stbi_write_png(path.c_str(), w_, h_, 4, px_.data(), w_ * 4) != 0;
}

}  // namespace zven::art
