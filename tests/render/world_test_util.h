// Helpers of the world-pass GL tests: textures made straight from a pixel rule, the world state
// returned to empty, and buffer read-back.
#pragma once

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <vector>

#include "bridge/frame_clock.h"
#include "bridge/shared_state.h"
#include "render/field_renderer.h"
#include "render/gpu_resources.h"
#include "support/gl_fixture.h"
#include "world/lighting.h"
#include "world/world_state.h"
#include "worldgen/world_generator.h"

namespace zven::test {

// A texture of width x height whose pixel (x, y), y counted from the bottom of the image, is
// rule(x, y); uploaded top row first like every client image, nearest filtering, repeating.
inline GLuint ruleTexture(int width, int height, const std::function<Rgba(int, int)>& rule) {
    std::vector<Rgba> pixels(static_cast<std::size_t>(width) * height);
    for (int yTop = 0; yTop < height; ++yTop)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(yTop) * width + x] = rule(x, height - 1 - yTop);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}

inline GLuint flatTexture(Rgba colour) {
    return ruleTexture(1, 1, [colour](int, int) { return colour; });
}

// The 3 x 3 window empty, every redraw flag down, the light map flat at `light` without shade, no
// entities, the own entity the stand-in at the centre of field (0, 0).
inline void resetWorld(float light = 1.0f) {
    std::memset(static_cast<void*>(local), 0, sizeof local);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            local[x][y].fldX = x - 1;
            local[x][y].fldY = y - 1;
        }
    for (auto& a : fieldBlockTK) for (auto& b : a) for (auto& c : b) c.store(false);
    for (auto& a : fieldLightTK) for (auto& b : a) for (auto& c : b) c.store(false);
    for (auto& a : blockTK) for (auto& b : a) for (auto& c : b) for (auto& d : c) for (auto& e : d) e.store(false);
    for (auto& a : lightTK) for (auto& b : a) for (auto& c : b) c.store(false);
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y) lightMap[x][y] = {light, light, light, false};
    std::memset(entityTable, 0, sizeof entityTable);
    std::memset(static_cast<void*>(&entityDF), 0, sizeof entityDF);
    entityDF.posX = 64.0f;
    entityDF.posY = 64.0f;
    entitySelf = &entityDF;
    zFrameStart.tv_usec = 0;
    zTime = 10.0f;
    zFactor = 0.0f;
    dropFieldView();  // a new world: nothing of the last test's picture is kept
}

// Generates the 3 x 3 window of `zone` around field (centreX, centreY) into `local`, as the client
// holds it. Call it under ASSERT_NO_FATAL_FAILURE: it fails the test when the generator does.
inline void generateWindow(zint_t zone, std::int32_t centreX, std::int32_t centreY, std::int32_t seed) {
    ASSERT_TRUE(initGenerator(seed));
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            field_t& f = local[x][y];
            f.zone = zone;
            f.fldX = centreX + x - 1;
            f.fldY = centreY + y - 1;
            ASSERT_TRUE(useGenerator(&f));
        }
    stopGenerator();
}

inline std::vector<float> bufferFloats(GLuint buffer, std::size_t firstFloat, std::size_t count) {
    std::vector<float> out(count);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(firstFloat * sizeof(float)),
                       static_cast<GLsizeiptr>(count * sizeof(float)), out.data());
    return out;
}

// Vertices of a field mesh's block section as the GPU holds them.
inline std::vector<field_vertex_t> bufferVertices(GLuint buffer, std::size_t firstVertex, std::size_t count) {
    std::vector<field_vertex_t> out(count);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(firstVertex * sizeof(field_vertex_t)),
                       static_cast<GLsizeiptr>(count * sizeof(field_vertex_t)), out.data());
    return out;
}

inline bool sameVertices(const field_vertex_t* a, const field_vertex_t* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(field_vertex_t)) == 0;
}

inline std::vector<Rgba> readTarget() {
    const int side = targetSide();
    std::vector<Rgba> all(static_cast<std::size_t>(side) * side);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    return all;
}

// Pixels read from a square target of `side` (bottom row first) saved top row first as `file`.
inline void savePicture(const std::vector<Rgba>& pixels, int side, const char* file) {
    std::vector<Rgba> topRowFirst(pixels.size());
    for (int y = 0; y < side; ++y)
        std::copy_n(pixels.begin() + static_cast<long>(y) * side, side,
                    topRowFirst.begin() + static_cast<long>(side - 1 - y) * side);
    EXPECT_NE(stbi_write_png(file, side, side, 4, topRowFirst.data(), side * 4), 0);
}

// The pixel under a point given in tiles from the player (the screen centre).
inline Rgba pixelAtTile(float tileX, float tileY) { return pixelAtScreen(tileX * zBlock, tileY * zBlock); }

}  // namespace zven::test
