// Immediate-mode widgets of the menus and the HUD: hover test, button, text prompt, vertical
// slider and status panel. Every frame a screen calls one function per control; the function
// draws it and reports whether it was used. Nothing is kept between calls beyond the input state
// of ui/input.h (one-shot clicks, focused prompt, dragged slider).
//
// Drawing: Main program, unit quad and the 4 x 4 interface atlas (rows from the bottom: grey,
// cyan and purple box sets, then arrows; columns: one-cell box, left end, middle, right end).
// The caller has the Main program in use with mainVA/mainVB bound; every widget leaves the matrix
// at the identity and the atlas area at (0, 0, 1). Main thread only.
//
// One click activates at most one widget: the widget that takes LeftClick plays the select sound
// and clears it, so the first widget drawn under the cursor wins.
//
// Depends on: render/gpu_resources.h, render/text_renderer.h, audio/sound_engine.h, ui/input.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zven {

// Highlight colour of a hovered or selected control's label.
inline constexpr float HIGHLIGHT_R = 0.22f, HIGHLIGHT_G = 0.0f, HIGHLIGHT_B = 0.82f;

// True when minX < cursorX < maxX and minY < cursorY < maxY (a cursor on an edge is outside).
bool hoverCheck(float minX, float minY, float maxX, float maxY) noexcept;

// The value a dragged slider takes at cursor height y: 0.5 + 0.666 y inside |y| <= 0.75, else 0
// below and 1 above the track.
float sliderValue(double cursorHeight) noexcept;

// x of a prompt's caret: the text box's left edge plus a quarter cell, one glyph (0.4 cell) per
// byte before the caret.
float caretX(float textBoxX, float scale, std::size_t caret) noexcept;

// Alpha of the caret at time zTime: 1 while sin(6.28 t) is positive, else 0.
float caretAlpha(float time) noexcept;

// A box of `length` cells of side `scale` at (posX, posY) with the centred label; true in the
// frame in which it was clicked.
bool zri_RenderButton(float posX, float posY, float scale, std::int32_t length, const char* textIQ);

// A square action button at (posX, posY) followed by a text box of `length` cells editing the
// zero-terminated buffer textIQ of lengthIQ bytes. A click on the box focuses it with the caret at
// 0. True when the action button was clicked or Enter was pressed while the text has the focus.
bool zri_RenderPrompt(float posX, float posY, float scale, std::int32_t length, char* textIQ, std::size_t lengthIQ);

// A vertical slider at posX setting *value in 0..1 while dragged, with caption and value text.
void zri_RenderSlider(std::uint16_t identity, float posX, float* value, const char* textIQ, const char* textVL);

// A status panel at the right side of the view at height posY with the right-aligned text.
void zri_RenderStatus(const char* textIQ, float posY);

}  // namespace zven
