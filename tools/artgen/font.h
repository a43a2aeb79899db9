// The font atlas: a 16 × 16 grid of 16-pixel cells, white glyphs on transparent.
//
// Cell of byte c: column c mod 16, row c div 16 counted from the bottom of the image (the client
// samples the atlas with v flipped, so the image itself is upright). Printable ASCII 0x21-0x7E sits
// in rows 2-7; the four status icons at bytes 1-4 in row 0. Glyphs are drawn on a 7 × 8 design
// grid doubled to 14 × 16 pixels; the client lowers g, p, q and y by 6 pixels (three design rows),
// so those four are drawn with their body three rows higher.
#pragma once

#include <string>

#include "canvas.h"

namespace zven::art {

Canvas makeFontAtlas();

// Top-left pixel of byte c's cell in the atlas image.
int fontCellX(unsigned char c);
int fontCellY(unsigned char c);

// Writes text with the atlas onto `dst`, one glyph per `size` pixels (nearest sampling), top-left
// of the first cell at (x, y), tinted by `tint`; lowers g, p, q, y as the client does.
void drawText(Canvas& dst, const Canvas& atlas, int x, int y, int size, const std::string& text,
              Rgba tint = Rgba{255, 255, 255, 255});

}  // namespace zven::art
