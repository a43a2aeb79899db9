// The Particle program on a real context: where each kind is drawn for a given age and parameter,
// its size, texture cell, colour and fade, and that a slot older than two seconds draws nothing.
// Blending is off so the written colour and alpha can be read as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/gl_fixture.h"
#include "render/gpu_resources.h"

namespace zven {
namespace {

using test::pixelAtScreen;
using test::Rgba;
using test::toString;

constexpr int SIDE = 1024;  // 16 pixels per tile
constexpr Rgba CLEAR{0, 0, 0, 0};

// A particle atlas whose cells are flat colours: kind 1's cell (the 8 pixels at the lower-left)
// red, kind 2's (the 8 pixels to its right) green, kind 3's (16 pixels from u = 1/8) blue; the rest
// transparent.
GLuint particleAtlas() {
    std::vector<Rgba> pixels(128 * 128, CLEAR);
    for (int yTop = 0; yTop < 128; ++yTop) {
        const int y = 127 - yTop;  // counted from the bottom
        for (int x = 0; x < 128; ++x) {
            Rgba& p = pixels[static_cast<std::size_t>(yTop) * 128 + x];
            if (y < 8 && x < 8) p = {255, 0, 0, 255};
            else if (y < 8 && x < 16) p = {0, 255, 0, 255};
            else if (y < 16 && x >= 16 && x < 32) p = {0, 0, 255, 255};
        }
    }
    const test::OwnedElement png = test::makePng(128, 128, pixels);
    GLuint texture = 0;
    loadTexture(&texture, png.get());
    return texture;
}

struct ParticleCase {
    const char* name;
    std::uint16_t kind;
    float parameter, age;
    float posX, posY;            // tiles, relative to the pivot
    float pivotX, pivotY;
    float red, green, blue;      // light
    float centreX, centreY;      // where the quad's centre should be drawn, tiles from the player
    float half;                  // half its side, tiles
    Rgba colour;                 // as written, blending off
    bool drawn;
};

Rgba rgba(float r, float g, float b, float a) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(r), byte(g), byte(b), byte(a)};
}

void expectNear(const Rgba& got, const Rgba& expected, const char* where) {
    EXPECT_NEAR(got.r, expected.r, 1) << where << ": " << toString(got) << " expected " << toString(expected);
    EXPECT_NEAR(got.g, expected.g, 1) << where << ": " << toString(got) << " expected " << toString(expected);
    EXPECT_NEAR(got.b, expected.b, 1) << where << ": " << toString(got) << " expected " << toString(expected);
    EXPECT_NEAR(got.a, expected.a, 1) << where << ": " << toString(got) << " expected " << toString(expected);
}

TEST(ParticleShader, EachKindMovesTexturesAndFadesByAge) {
    const float ring = 1.5f - 2.0f * 0.25f * 0.25f;  // kind 4's radius at t = 0.25
    const ParticleCase cases[] = {
        {"flame rises", 1, 0.5f, 0.5f, 2, 3, 0, 0, 1, 1, 1, 2.0f, 3.25f, 0.5f, rgba(1, 0, 0, 0.5f), true},
        {"flame drifts sideways, dark light halves it", 1, 1.0f, 0.5f, 2, 3, 0, 0, 0, 0, 0, 3.0f, 3.0f, 0.5f,
         rgba(0.5f, 0, 0, 0.5f), true},
        {"flame gone after one second", 1, 0.5f, 1.2f, 2, 3, 0, 0, 1, 1, 1, 2.0f, 3.0f + 1.44f * 0.5f * 2.0f, 0.5f, CLEAR,
         false},
        {"shard shifted a tile left", 2, 0.0f, 1.0f, 2, 3, 0, 0, 1, 1, 1, 1.0f, 3.0f, 0.25f, rgba(0, 1, 0, 0.5f), true},
        {"shard shifted a tile right", 2, 1.0f, 0.0f, 2, 3, 0, 0, 1, 1, 1, 3.0f, 3.0f, 0.25f, rgba(0, 1, 0, 1), true},
        {"decay hop at its top", 3, 0.0f, 0.4f, 2, 3, 0, 0, 1, 1, 1, 2.0f, 4.0f, 0.375f, rgba(0, 0, 1, 0.4f), true},
        {"decay hop at its start", 3, 0.0f, 0.0f, -4, 0, 0, 0, 1, 1, 1, -4.0f, 0.36f, 0.375f, rgba(0, 0, 1, 0.8f), true},
        {"spark flies up the flattened ring", 4, 0.25f, 0.25f, 2, 3, 0, 0, 0.2f, 0.4f, 0.6f,
         2.0f + std::cos(1.57f) * ring, 3.0f + std::sin(1.57f) * ring * 0.5f, 0.1f, rgba(0.2f, 0.4f, 0.6f, 0.25f), true},
        {"spark flies left at full width", 4, 0.5f, 0.25f, 2, 3, 0, 0, 0.2f, 0.4f, 0.6f,
         2.0f + std::cos(3.14f) * ring, 3.0f + std::sin(3.14f) * ring * 0.5f, 0.1f, rgba(0.2f, 0.4f, 0.6f, 0.25f), true},
        {"unknown kind is opaque blue", 9, 0.0f, 1.0f, 2, 3, 0, 0, 1, 1, 1, 2.0f, 3.0f, 0.5f, rgba(0, 0, 1, 1), true},
        {"drawn relative to the pivot", 9, 0.0f, 1.0f, 2, 3, 5, -1, 1, 1, 1, -3.0f, 4.0f, 0.5f, rgba(0, 0, 1, 1), true},
        {"age exactly two is still drawn", 9, 0.0f, 2.0f, 2, 3, 0, 0, 1, 1, 1, 2.0f, 3.0f, 0.5f, rgba(0, 0, 1, 1), true},
        {"older than two seconds draws nothing", 9, 0.0f, 2.01f, 2, 3, 0, 0, 1, 1, 1, 2.0f, 3.0f, 0.5f, CLEAR, false},
    };

    const GLuint atlas = particleAtlas();
    glDisable(GL_BLEND);
    glUseProgram(particlePS);
    glBindVertexArray(particleVA);
    glBindBuffer(GL_ARRAY_BUFFER, particleVB);
    glBindTexture(GL_TEXTURE_2D, atlas);
    const float spawn = 10.0f;

    for (const ParticleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every slot empty (older than two seconds), then the particle in slot 0.
        for (particle_v& v : particleBF) v = particle_v{0, 0, -3.0f, 0, 0, 0, 0, 0, 0};
        for (int corner = 0; corner < 4; ++corner)
            particleBF[corner] = particle_v{c.kind, 0, spawn, c.parameter, c.posX, c.posY, c.red, c.green, c.blue};
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof particleBF, particleBF);
        glUniform2f(entityPos, c.pivotX, c.pivotY);
        glUniform1f(timeCT, spawn + c.age);

        test::useTarget(SIDE, CLEAR);
        glDrawElements(GL_TRIANGLES, 6000, GL_UNSIGNED_INT, nullptr);

        auto at = [](float tileX, float tileY) { return pixelAtScreen(tileX * zBlock, tileY * zBlock); };
        expectNear(at(c.centreX, c.centreY), c.colour, "centre");
        if (c.drawn) {
            // Just inside and just outside each side: the quad has the kind's size.
            const float in = c.half - 0.1f, out = c.half + 0.1f;
            expectNear(at(c.centreX - in, c.centreY), c.colour, "inside left");
            expectNear(at(c.centreX + in, c.centreY), c.colour, "inside right");
            expectNear(at(c.centreX, c.centreY + in), c.colour, "inside top");
            EXPECT_EQ(at(c.centreX - out, c.centreY), CLEAR) << "outside left";
            EXPECT_EQ(at(c.centreX + out, c.centreY), CLEAR) << "outside right";
            EXPECT_EQ(at(c.centreX, c.centreY + out), CLEAR) << "outside top";
            EXPECT_EQ(at(c.centreX, c.centreY - out), CLEAR) << "outside bottom";
        } else {
            std::vector<Rgba> all(static_cast<std::size_t>(SIDE) * SIDE);
            glReadPixels(0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
            EXPECT_EQ(std::count(all.begin(), all.end(), CLEAR), static_cast<long>(all.size())) << "nothing drawn";
        }
    }

    glEnable(GL_BLEND);
    glUseProgram(mainPS);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    glDeleteTextures(1, &atlas);
}

}  // namespace
}  // namespace zven
