// Text rendering: every word on screen, one draw call per string, from the 16 x 16 font atlas
// `highDensityTX` (square monospaced glyphs; one byte is one glyph).
//
// Depends on the GPU resources (textBF/textVA/textVB, the Main program, the shared index buffer).
// Limit: the text buffer holds 1000 drawn glyphs; glyphs past that are not drawn (spaces and
// newlines do not count). Main thread only.
#pragma once

#include <cstdint>

namespace zven {

// Alignment of renderText; any other value behaves as TEXT_LEFT.
enum text_e : std::int32_t {
    TEXT_LEFT = 0,
    TEXT_RIGHT = 1,
    TEXT_CENTER = 2,
};

// Draws the zero-terminated byte string textIQ with glyphs of side chSC screen units (the advance
// is the same). (initX, initY) is the lower-left corner of the first glyph for TEXT_LEFT; for
// TEXT_RIGHT initX is where the text ends, for TEXT_CENTER its middle, both measured over the
// whole byte length. A newline starts the next line 1.4 chSC lower at the first line's x; the
// letters g, p, q and y hang 0.375 chSC below the line.
//
// The caller has the Main program in use with its matrix and colour set (the colour tints the
// white glyphs). On return mainVA and mainVB are bound again.
void renderText(const char* textIQ, float initX, float initY, float chSC, std::int32_t typeIQ);

}  // namespace zven
