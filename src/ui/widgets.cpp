// Button, prompt, slider and status panel; see widgets.h.
#include "ui/widgets.h"

#include <glad/gl.h>

#include <cmath>

#include "audio/sound_engine.h"
#include "elements.h"
#include "render/gpu_resources.h"
#include "render/text_renderer.h"
#include "ui/app.h"
#include "bridge/frame_clock.h"
#include "ui/input.h"

namespace zven {

namespace {

// Atlas coordinates are fractions of the texture: a 4 x 4 atlas makes one cell a quarter, and each
// column and row constant is the cell's lower-left corner.
constexpr float CELL = 0.25f;  // one interface-atlas cell
constexpr float COL_BOX = 0.0f, COL_LEFT = 0.25f, COL_MIDDLE = 0.5f, COL_RIGHT = 0.75f;
constexpr float ROW_GREY = 0.0f, ROW_CYAN = 0.25f, ROW_ARROW = 0.75f;

// Takes a pending left click for the widget under the cursor: select sound, then cleared, so no
// later widget of this frame sees it.
bool takeClick() {
    if (!LeftClick) return false;
    playSound(&select_flac, 0.0f, 0.0f);
    LeftClick = false;
    return true;
}

// A wide box of `length` cells: the middle piece stretched over all of them, then the two ends
// over the first and last cell (a one-cell box draws all three on the same cell).
void drawWideBox(float posX, float posY, float scale, std::int32_t length, float row) {
    // The stretched middle is drawn first so the two caps overdraw its first and last cell; length
    // 3 at scale 0.1 spans 0.3, with the caps at posX and posX + 0.2.
    setAtlasArea(COL_MIDDLE, row, CELL);
    drawQuad(posX, posY, static_cast<float>(length) * scale, scale);
    setAtlasArea(COL_LEFT, row, CELL);
    drawQuad(posX, posY, scale, scale);
    setAtlasArea(COL_RIGHT, row, CELL);
    drawQuad(posX + static_cast<float>(length - 1) * scale, posY, scale, scale);
}

}  // namespace

bool hoverCheck(float minX, float minY, float maxX, float maxY) noexcept {
    const double x = cursorX.load(), y = cursorY.load();
    // With strict comparisons, two widgets sharing an edge never both report hover for a cursor
    // exactly on it.
    return minX < x && x < maxX && minY < y && y < maxY;
}

float sliderValue(double cursorHeight) noexcept {
    // The track runs from -0.75 to 0.75: height 0.3 gives 0.5 + 0.1998 = 0.6998, and exactly 0.75
    // gives 0.9995, just under 1.
    if (cursorHeight < -0.75) return 0.0f;
    if (cursorHeight > 0.75) return 1.0f;
    return static_cast<float>(0.5 + 0.666 * cursorHeight);
}

float caretX(float textBoxX, float scale, std::size_t caret) noexcept {
    // Caret 3 at scale 0.1 lies at boxX + 0.025 + 0.12 = boxX + 0.145.
    return textBoxX + 0.25f * scale + 0.4f * scale * static_cast<float>(caret);
}

// 0.5 sin lies in [-0.5, 0.5], so ceil gives 1 on the positive half-wave and 0 (or -0) otherwise;
// with 6.28 the blink repeats about once a second.
float caretAlpha(float time) noexcept { return std::ceil(0.5f * std::sin(6.28f * time)); }

bool zri_RenderButton(float posX, float posY, float scale, std::int32_t length, const char* textIQ) {
    // A length below one becomes one, so the width and the right cap's position never go negative.
    if (length < 1) length = 1;
    const float width = static_cast<float>(length) * scale;
    bool result = false;
    float row = ROW_GREY;
    float r = 1.0f, g = 1.0f, b = 1.0f;
    // Hover is tested before drawing, so this frame's cursor picks both the cyan row and the
    // highlight label, and a click is taken only under hover.
    if (hoverCheck(posX, posY, posX + width, posY + scale)) {
        row = ROW_CYAN;
        r = HIGHLIGHT_R, g = HIGHLIGHT_G, b = HIGHLIGHT_B;
        result = takeClick();
    }
    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    drawWideBox(posX, posY, scale, length, row);
    resetSprite();
    setColor(r, g, b, 1.0f);
    renderText(textIQ, posX + width * 0.5f, posY + 0.3f * scale, 0.4f * scale, TEXT_CENTER);
    // The colour goes back to white so the next widget starts untinted.
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    return result;
}

bool zri_RenderPrompt(float posX, float posY, float scale, std::int32_t length, char* textIQ, std::size_t lengthIQ) {
    if (length < 1) length = 1;
    bool result = false;
    const bool actionHovered = hoverCheck(posX, posY, posX + scale, posY + scale);
    // The action button takes the click before the text box is tested, so the box below sees
    // LeftClick only when the button was not hit.
    if (actionHovered) result = takeClick();

    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    setAtlasArea(COL_BOX, actionHovered ? ROW_CYAN : ROW_GREY, CELL);
    drawQuad(posX, posY, scale, scale);

    const float boxX = posX + scale;
    const float width = static_cast<float>(length) * scale;
    // A click on the box is consumed without a sound and focuses this buffer with the caret at 0,
    // even when text is already there.
    if (LeftClick && hoverCheck(boxX, posY, boxX + width, posY + scale)) {
        LeftClick = false;
        currentPM = textIQ;
        cursorPM = 0;
        lengthPM = lengthIQ;
    }
    drawWideBox(boxX, posY, scale, length, ROW_GREY);

    // The arrow glyph's column follows the hover: column 0 normally, the next column while
    // hovered.
    setAtlasArea(actionHovered ? 0.25f : 0.0f, ROW_ARROW, CELL);
    drawQuad(posX + 0.25f * scale, posY + 0.25f * scale, 0.5f * scale, 0.5f * scale);

    if (currentPM == textIQ) {
        // Only the focused prompt looks at Enter, and zeroing Keyboard keeps later widgets of this
        // frame from seeing it again.
        if (Keyboard == KEY_ENTER) {
            Keyboard = 0;
            result = true;
        }
        resetSprite();
        const float alpha = caretAlpha(zTime);
        if (alpha > 0.0f) {
            glBindTexture(GL_TEXTURE_2D, blankTX);
            setColor(1.0f, 1.0f, 1.0f, alpha);
            // A thin bar 0.05 cell wide and half a cell tall, at the x that caretX derives from
            // cursorPM.
            drawQuad(caretX(boxX, scale, cursorPM), posY + 0.25f * scale, 0.05f * scale, 0.5f * scale);
            setColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }

    resetSprite();
    renderText(textIQ, boxX + 0.3f * scale, posY + 0.3f * scale, 0.4f * scale, TEXT_LEFT);
    return result;
}

void zri_RenderSlider(std::uint16_t identity, float posX, float* value, const char* textIQ, const char* textVL) {
    glBindTexture(GL_TEXTURE_2D, blankTX);
    setColor(0.2f, 0.2f, 0.2f, 1.0f);
    drawQuad(posX, -0.75f, 0.025f, 1.5f);
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    resetSprite();

    renderText(textIQ, posX + 0.025f, 0.925f, 0.04f, TEXT_CENTER);
    renderText(textVL, posX + 0.025f, 0.85f, 0.04f, TEXT_CENTER);

    float row = ROW_GREY;
    // The hit area reaches 0.0275 beyond the 0.025 track on each side and covers the 0.08 knob at
    // either extreme: value 0 puts the knob's bottom at -0.7775, value 1 its top at 0.8025.
    if (hoverCheck(posX - 0.0275f, -0.7775f, posX + 0.0525f, 0.8025f)) {
        row = ROW_CYAN;
        if (takeClick()) currentSlider = identity;
    }
    // The dragged slider follows the cursor every frame, hovered or not, as long as currentSlider
    // holds its identity.
    if (currentSlider == identity) {
        row = ROW_CYAN;
        *value = sliderValue(cursorY.load());
    }

    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    setAtlasArea(COL_BOX, row, CELL);
    // The knob's bottom moves 1.5 per unit of value, the track's length, so value 0.5 puts it at
    // -0.0275.
    drawQuad(posX - 0.0275f, 1.5f * *value - 0.7775f, 0.08f, 0.08f);
    resetSprite();
}

void zri_RenderStatus(const char* textIQ, float posY) {
    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    setAtlasArea(COL_MIDDLE, ROW_GREY, CELL);
    // The middle spans 0.75 to 0.99; the 0.06 caps sit at 0.75 and 0.93, so both lie inside it,
    // and the text ends at 0.9775, just inside the right cap.
    drawQuad(0.75f, posY, 0.24f, 0.06f);
    setAtlasArea(COL_LEFT, ROW_GREY, CELL);
    drawQuad(0.75f, posY, 0.06f, 0.06f);
    setAtlasArea(COL_RIGHT, ROW_GREY, CELL);
    drawQuad(0.93f, posY, 0.06f, 0.06f);
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
    renderText(textIQ, 0.9775f, posY + 0.0125f, 0.035f, TEXT_RIGHT);
    // Restores the whole-texture atlas area that every widget leaves behind.
    setAtlasArea(0.0f, 0.0f, 1.0f);
}

}  // namespace zven
