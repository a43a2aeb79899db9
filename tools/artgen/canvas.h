// Pixel canvas for the asset generator.
//
// An RGBA image held top row first, as PNG files store it, with the small set of drawing
// operations the sprite descriptions use: pixel grids read from strings through a palette, lines,
// rectangles, discs and scaled blits. Coordinates given to the drawing helpers are image
// coordinates (x right, y down) unless a function says otherwise. No dependencies beyond the
// standard library; PNG output lives in canvas.cpp (stb_image_write).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "pixels/rgba.h"

namespace zven::art {

using pixels::clampByte;
using pixels::hex;
using pixels::mix;
using pixels::Rgba;
using pixels::shade;
inline constexpr Rgba kClear = pixels::clear;

// Character -> colour. '.' and ' ' are always transparent.
using Palette = std::map<char, Rgba>;

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h, Rgba fill = kClear);

    int width() const { return w_; }
    int height() const { return h_; }
    const std::vector<Rgba>& pixels() const { return px_; }

    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);         // ignores points outside
    void blend(int x, int y, Rgba c);       // alpha-over onto the canvas

    void fill(Rgba c);
    void rect(int x, int y, int w, int h, Rgba c);            // filled
    void frame(int x, int y, int w, int h, Rgba c);           // one-pixel outline
    void line(int x0, int y0, int x1, int y1, Rgba c);        // Bresenham
    void disc(float cx, float cy, float r, Rgba c);           // pixel centres within r
    void ring(float cx, float cy, float r0, float r1, Rgba c);

    // Draws rows of characters through the palette with the grid's top-left at (x, y); each
    // character becomes a scale × scale block.
    void grid(int x, int y, std::initializer_list<const char*> rows, const Palette& pal,
              int scale = 1);
    void grid(int x, int y, const std::vector<std::string>& rows, const Palette& pal,
              int scale = 1);

    // Copies `src` to (x, y) enlarged by `scale` (nearest), alpha-over unless `opaque`.
    void blit(const Canvas& src, int x, int y, int scale = 1, bool opaque = false);
    // Copies `src` reduced by the integer factor `div` (top-left sample of each block).
    void blitReduced(const Canvas& src, int x, int y, int div);

    Canvas flippedH() const;
    // Adds a one-pixel outline of colour c around every opaque region (4-neighbourhood).
    void outline(Rgba c);

    bool writePng(const std::string& path) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgba> px_;
};

}  // namespace zven::art
