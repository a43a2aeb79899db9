// Text rendering: builds one quad per drawn glyph in textBF and draws them in one call.
//
// Depends on glad (GL), the GPU resources (drawCalls among them). The font atlas is a 16 x 16
// grid of 16-pixel cells with row 0 at the bottom of the image; a byte is read as a signed 8-bit
// value, so bytes 0x80..0xFF give negative atlas coordinates that the repeating wrap mode brings
// back into the image. Main thread only.
#include "render/text_renderer.h"

#include <glad/gl.h>

#include <cstring>

#include "render/gpu_resources.h"

namespace zven {

namespace {
constexpr float LINE_STEP = 1.4f;   // line height in glyph sizes
constexpr float DESCENT = 0.375f;   // how far g, p, q and y hang below the line
constexpr float CELL = 0.0625f;     // one atlas cell
constexpr float GLYPH_TEX = 0.062f; // glyph rectangle in the atlas, a little inside the cell
}  // namespace

void renderText(const char* textIQ, float initX, float initY, float chSC, std::int32_t typeIQ) {
    const std::size_t textSZ = std::strlen(textIQ);
    glBindVertexArray(textVA);
    glBindBuffer(GL_ARRAY_BUFFER, textVB);
    glBindTexture(GL_TEXTURE_2D, highDensityTX);

    // The shift counts every byte, newlines and spaces included, so every line of a multi-line
    // text starts at the same x.
    if (typeIQ == TEXT_RIGHT) {
        initX = initX - static_cast<float>(textSZ) * chSC;
    } else if (typeIQ == TEXT_CENTER) {
        initX = initX - static_cast<float>(textSZ) * chSC * 0.5f;
    }

    float posX = initX;
    float posY = initY;
    float hang = 0.0f;
    std::size_t vertexSL = 0;
    for (std::size_t i = 0; i < textSZ; ++i) {
        const char c = textIQ[i];
        if (c == '\n') {
            posX = initX - chSC;
            posY = posY - LINE_STEP * chSC;
        } else if (c != ' ' && vertexSL < TEXT_TEX_FLOAT) {
            // Past 1000 drawn glyphs the buffer is full: the rest of the text is not drawn.
            if (c == 'g' || c == 'p' || c == 'q' || c == 'y') hang = DESCENT * chSC;
            const int s = static_cast<signed char>(c);
            // Truncating division: both parts are zero or negative for bytes 0x80..0xFF.
            const float texX = static_cast<float>(s % 16) * CELL;
            const float texY = static_cast<float>(s / 16) * CELL;
            fillVertices(textBF, vertexSL, posX, posY - hang, posX + chSC, posY + chSC - hang);
            fillVertices(textBF, vertexSL + TEXT_TEX_FLOAT, texX, texY, texX + GLYPH_TEX, texY + GLYPH_TEX);
            vertexSL += 8;
            hang = 0.0f;
        }
        posX = posX + chSC;
    }

    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof textBF, textBF);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertexSL / 8 * 6), GL_UNSIGNED_INT, nullptr);
    ++drawCalls;

    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
}

}  // namespace zven
