// renderText on a real context: glyph placement (alignment, newlines, descenders), the signed-byte
// atlas arithmetic, one draw call per string with one quad per drawn glyph, the 1000-glyph limit,
// and a rendered string read back from the framebuffer with a colour-coded test font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gl_fixture.h"
#include "render/gpu_resources.h"
#include "render/text_renderer.h"
#include "ui/app.h"

namespace zven {
namespace {

using test::pixelAtScreen;
using test::Rgba;
using test::toString;

struct Drawn {
    int drawCalls;
    GLuint triangles;
};

// Runs renderText with the Main program set up as callers have it, and counts what it drew.
Drawn render(const std::string& text, float x, float y, float size, std::int32_t alignment) {
    glUseProgram(mainPS);
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
    glUniform4f(colorUNI, 1.0f, 1.0f, 1.0f, 1.0f);
    GLuint query = 0;
    glGenQueries(1, &query);
    const int before = drawCalls;
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    renderText(text.c_str(), x, y, size, alignment);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint triangles = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &triangles);
    glDeleteQueries(1, &query);
    return {drawCalls - before, triangles};
}

struct Corner {
    float x, y;
};

struct LayoutCase {
    const char* name;
    std::string text;
    float x, y, size;
    std::int32_t alignment;
    std::vector<Corner> glyphs;  // lower-left corner of each drawn glyph, in order
};

TEST(RenderText, PlacesGlyphsByAlignmentNewlinesAndDescenders) {
    const LayoutCase cases[] = {
        {"empty", "", 0.0f, 0.0f, 0.1f, TEXT_LEFT, {}},
        {"only blanks", "  \n \n", 0.3f, 0.2f, 0.1f, TEXT_CENTER, {}},
        {"a space only advances", "ab cd", 0.0f, 0.0f, 0.05f, TEXT_LEFT, {{0, 0}, {0.05f, 0}, {0.15f, 0}, {0.2f, 0}}},
        {"second line 1.4 sizes lower at the first line's x", "ab\ncd", -0.5f, 0.5f, 0.1f, TEXT_LEFT,
         {{-0.5f, 0.5f}, {-0.4f, 0.5f}, {-0.5f, 0.36f}, {-0.4f, 0.36f}}},
        {"right alignment shifts by the whole byte length", "ab\ncd", 1.0f, 0.0f, 0.1f, TEXT_RIGHT,
         {{0.5f, 0}, {0.6f, 0}, {0.5f, -0.14f}, {0.6f, -0.14f}}},
        {"centred alignment shifts by half of it", "ab\ncd", 0.0f, 0.0f, 0.1f, TEXT_CENTER,
         {{-0.25f, 0}, {-0.15f, 0}, {-0.25f, -0.14f}, {-0.15f, -0.14f}}},
        {"g, p, q and y hang below the line", "agpqyb", 0.0f, 0.0f, 0.08f, TEXT_LEFT,
         {{0, 0}, {0.08f, -0.03f}, {0.16f, -0.03f}, {0.24f, -0.03f}, {0.32f, -0.03f}, {0.4f, 0}}},
        {"an empty line", "a\n\nb", 0.0f, 0.0f, 0.1f, TEXT_LEFT, {{0, 0}, {0, -0.28f}}},
        {"an unknown alignment is left", "ab", 0.2f, 0.0f, 0.1f, 7, {{0.2f, 0}, {0.3f, 0}}},
        {"a negative alignment is left", "ab", 0.2f, 0.0f, 0.1f, -1, {{0.2f, 0}, {0.3f, 0}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = render(c.text, c.x, c.y, c.size, c.alignment);
        EXPECT_EQ(drawn.drawCalls, 1);
        EXPECT_EQ(drawn.triangles, 2 * c.glyphs.size());
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
            const float* quad = textBF + 8 * i;
            const float x = c.glyphs[i].x, y = c.glyphs[i].y, x2 = x + c.size, y2 = y + c.size;
            const float expected[8] = {x, y, x, y2, x2, y2, x2, y};
            for (int k = 0; k < 8; ++k) EXPECT_NEAR(quad[k], expected[k], 1e-5f) << "glyph " << i << " float " << k;
        }
    }
    // Sprite drawing can go on at once.
    GLint vertexArray = 0, arrayBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    EXPECT_EQ(static_cast<GLuint>(vertexArray), mainVA);
    EXPECT_EQ(static_cast<GLuint>(arrayBuffer), mainVB);
}

struct AtlasCase {
    unsigned char byte;
    float texX, texY;  // the glyph rectangle's lower-left atlas corner
};

TEST(RenderText, ReadsBytesAsSignedAtlasCells) {
    const AtlasCase cases[] = {
        {'A', 0.0625f, 0.25f},        // column 1, row 4
        {'~', 0.875f, 0.4375f},       // column 14, row 7
        {'0', 0.0f, 0.1875f},         // column 0, row 3
        {0x01, 0.0625f, 0.0f},        // the four HUD icons: row 0, columns 1 to 4
        {0x04, 0.25f, 0.0f},
        {0x80, 0.0f, -0.5f},          // -128: lands on column 0, row 8
        {0xC1, -0.9375f, -0.1875f},   // -63: wraps to column 1, row 13
        {0xFF, -0.0625f, 0.0f},       // -1: wraps to column 15, row 0
    };
    for (const AtlasCase& c : cases) {
        const std::string text(1, static_cast<char>(c.byte));
        ASSERT_EQ(render(text, 0.0f, 0.0f, 0.1f, TEXT_LEFT).triangles, 2u);
        const float* tex = textBF + 8000;
        const float x2 = c.texX + 0.062f, y2 = c.texY + 0.062f;
        const float expected[8] = {c.texX, c.texY, c.texX, y2, x2, y2, x2, c.texY};
        for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(tex[k], expected[k]) << "byte " << int(c.byte) << " float " << k;
    }
}

TEST(RenderText, UploadsTheWholeTextBuffer) {
    render("upload me", -1.0f, 0.0f, 0.1f, TEXT_LEFT);
    std::vector<float> gpu(TEXT_FLOATS);
    glBindBuffer(GL_COPY_READ_BUFFER, textVB);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, sizeof textBF, gpu.data());
    EXPECT_TRUE(std::equal(gpu.begin(), gpu.end(), textBF));
}

TEST(RenderText, StopsAtOneThousandDrawnGlyphs) {
    // Exactly 1000 drawn glyphs (spaces do not count) fill the buffer.
    std::string full;
    for (int i = 0; i < 1000; ++i) full += i % 10 == 9 ? "A " : "A";
    EXPECT_EQ(render(full, -1.0f, 0.0f, 0.001f, TEXT_LEFT).triangles, 2000u);

    // Longer texts are cut there: the glyph quads never run into the texture coordinates.
    for (std::size_t length : {1001u, 2500u, 40000u}) {
        const std::string text(length, 'A');
        const Drawn drawn = render(text, -1.0f, 0.0f, 0.00001f, TEXT_LEFT);
        EXPECT_EQ(drawn.drawCalls, 1);
        EXPECT_EQ(drawn.triangles, 2000u) << length;
        const float* firstTex = textBF + 8000;
        const float expected[8] = {0.0625f, 0.25f, 0.0625f, 0.3125f - 0.0005f, 0.1245f, 0.3125f - 0.0005f, 0.1245f, 0.25f};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(firstTex[k], expected[k], 1e-6f) << length;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A font whose every cell is one flat colour naming it: red = 16 column + 8, green = 16 row + 8,
// with row 0 at the bottom of the image.
GLuint colourCodedFont() {
    std::vector<Rgba> pixels(256 * 256);
    for (int yTop = 0; yTop < 256; ++yTop) {
        for (int x = 0; x < 256; ++x) {
            const int column = x / 16, row = 15 - yTop / 16;
            pixels[static_cast<std::size_t>(yTop) * 256 + x] = {static_cast<std::uint8_t>(16 * column + 8),
                                                               static_cast<std::uint8_t>(16 * row + 8), 200, 255};
        }
    }
    const test::OwnedElement png = test::makePng(256, 256, pixels);
    GLuint texture = 0;
    loadTexture(&texture, png.get());
    return texture;
}

Rgba cell(int column, int row) {
    return {static_cast<std::uint8_t>(16 * column + 8), static_cast<std::uint8_t>(16 * row + 8), 200, 255};
}

TEST(RenderText, RenderedStringShowsEachGlyphsCell) {
    const GLuint saved = highDensityTX;
    highDensityTX = colourCodedFont();
    test::useTarget(256, {0, 0, 0, 0});
    const Rgba clear{0, 0, 0, 0};

    // Glyphs of a quarter of the view's half-width from x = -1: centres at -0.875, -0.625, ...
    render("A \x01\xC1g~", -1.0f, 0.0f, 0.25f, TEXT_LEFT);
    struct Probe {
        float x, y;
        Rgba expected;
    };
    const Probe probes[] = {
        {-0.875f, 0.125f, cell(1, 4)},    // A
        {-0.625f, 0.125f, clear},         // the space
        {-0.375f, 0.125f, cell(1, 0)},    // HUD icon 1
        {-0.125f, 0.125f, cell(1, 13)},   // 0xC1 through the signed arithmetic
        {0.125f, 0.03f, cell(7, 6)},      // g, hanging 0.09375 lower
        {0.125f, -0.07f, cell(7, 6)},     // g below the line
        {0.125f, 0.2f, clear},            // where g would end without the descent
        {0.375f, 0.125f, cell(14, 7)},    // ~
        {0.375f, -0.05f, clear},          // the descent was that glyph's only
        {-0.875f, 0.3f, clear},           // above the line
    };
    for (const Probe& p : probes) {
        const Rgba got = pixelAtScreen(p.x, p.y);
        EXPECT_EQ(got, p.expected) << "at (" << p.x << ", " << p.y << "): " << toString(got) << ", expected "
                                   << toString(p.expected);
    }

    // The colour uniform tints the glyphs.
    test::useTarget(256, {0, 0, 0, 0});
    glUseProgram(mainPS);
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
    glUniform4f(colorUNI, 0.0f, 1.0f, 1.0f, 1.0f);
    renderText("A", -1.0f, 0.0f, 0.25f, TEXT_LEFT);
    EXPECT_EQ(pixelAtScreen(-0.875f, 0.125f), (Rgba{0, cell(1, 4).g, 200, 255}));
    glUniform4f(colorUNI, 1.0f, 1.0f, 1.0f, 1.0f);

    glDeleteTextures(1, &highDensityTX);
    highDensityTX = saved;
}

}  // namespace
}  // namespace zven
