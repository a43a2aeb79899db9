// The sprite protocol and the Main and Field programs on a real context: atlas area uploads,
// placement with setScalePos, the image orientation rule, transparent texels, shader failure
// reports, and texture loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <stb/stb_image.h>

#include <cstring>
#include <vector>

#include "bridge/block_catalogue.h"
#include "bridge/texture_loader.h"
#include "elements.h"
#include "support/gl_fixture.h"
#include "render/gpu_resources.h"
#include "render/image_decode.h"

namespace zven {
namespace {

using test::makePng;
using test::pixelAt;
using test::pixelAtScreen;
using test::Rgba;
using test::toString;
using test::useTarget;

constexpr Rgba CLEAR{0, 0, 0, 0};
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba BLUE{0, 0, 255, 255};
constexpr Rgba WHITE{255, 255, 255, 255};

GLuint textureFrom(int width, int height, const std::vector<Rgba>& topRowFirst) {
    test::OwnedElement png = makePng(width, height, topRowFirst);
    GLuint texture = 0;
    loadTexture(&texture, png.get());
    return texture;
}

// One sprite with the Main program: the protocol every screen follows.
void drawSprite(GLuint texture, float scaleX, float scaleY, float offsetX, float offsetY) {
    glUseProgram(mainPS);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    setScalePos(scaleX, scaleY, offsetX, offsetY);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
}

std::vector<unsigned char> bufferBytes(GLuint buffer, std::size_t count) {
    std::vector<unsigned char> out(count);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count), out.data());
    return out;
}

// Runs first in this program: the kept area still has its initial value.
TEST(AtlasArea, UploadsOnlyWhenTheAreaChanges) {
    // A probe buffer bound as vertex buffer shows every upload setAtlasArea makes.
    const std::vector<unsigned char> sentinel(64, 0xAB);
    GLuint probe = 0;
    glGenBuffers(1, &probe);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, probe);
    auto resetProbe = [&] { glBufferData(GL_ARRAY_BUFFER, 64, sentinel.data(), GL_STREAM_DRAW); };
    resetProbe();

    setAtlasArea(0.0f, 0.0f, 1.0f);  // the initial area: nothing to upload
    EXPECT_EQ(bufferBytes(probe, 64), sentinel);

    setAtlasArea(0.25f, 0.5f, 0.25f);
    std::vector<unsigned char> expected = sentinel;
    const float corners[8] = {0.25f, 0.5f, 0.25f, 0.75f, 0.5f, 0.75f, 0.5f, 0.5f};
    std::memcpy(expected.data() + 32, corners, sizeof corners);
    EXPECT_EQ(bufferBytes(probe, 64), expected);
    EXPECT_EQ(std::memcmp(mainBF + 8, corners, sizeof corners), 0);

    resetProbe();
    setAtlasArea(0.25f, 0.5f, 0.25f);  // unchanged
    EXPECT_EQ(bufferBytes(probe, 64), sentinel);

    // Any one of the three values changing is a change.
    const float changes[3][3] = {{0.5f, 0.5f, 0.25f}, {0.5f, 0.25f, 0.25f}, {0.5f, 0.25f, 0.125f}};
    for (const auto& area : changes) {
        resetProbe();
        glBindBuffer(GL_ARRAY_BUFFER, probe);
        setAtlasArea(area[0], area[1], area[2]);
        EXPECT_NE(bufferBytes(probe, 64), sentinel) << area[0] << " " << area[1] << " " << area[2];
    }

    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    setAtlasArea(0.0f, 0.0f, 1.0f);
    glDeleteBuffers(1, &probe);
}

struct PlacementCase {
    float scaleX, scaleY, offsetX, offsetY;
};

TEST(ScalePos, UnitQuadCoversExactlyTheRequestedRectangle) {
    const GLuint white = textureFrom(1, 1, {WHITE});
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    setAtlasArea(0.0f, 0.0f, 1.0f);

    // The whole view: every pixel is drawn.
    useTarget(64, CLEAR);
    drawSprite(white, 2.0f, 2.0f, -1.0f, -1.0f);
    std::vector<Rgba> all(64 * 64);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], WHITE) << "pixel " << i;

    const PlacementCase cases[] = {
        {1.0f, 0.5f, 0.0f, -1.0f},
        {0.25f, 1.5f, -0.75f, -0.5f},
        {-0.5f, 0.5f, 0.5f, 0.0f},  // a negative scale mirrors: covers 0..0.5 in x
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale (" << c.scaleX << ", " << c.scaleY << ") offset (" << c.offsetX
                                        << ", " << c.offsetY << ")");
        useTarget(64, CLEAR);
        drawSprite(white, c.scaleX, c.scaleY, c.offsetX, c.offsetY);
        // The matrix maps the unit quad's (x, y) to (scaleX x + offsetX, scaleY y + offsetY).
        EXPECT_FLOAT_EQ(motion[0][0], c.scaleX);
        EXPECT_FLOAT_EQ(motion[1][1], c.scaleY);
        EXPECT_FLOAT_EQ(motion[2][0], c.offsetX);
        EXPECT_FLOAT_EQ(motion[2][1], c.offsetY);
        float uploaded[9];
        glGetUniformfv(mainPS, matrixUNI, uploaded);
        EXPECT_EQ(std::memcmp(uploaded, motion, sizeof uploaded), 0);

        const float left = std::min(c.offsetX, c.offsetX + c.scaleX), right = std::max(c.offsetX, c.offsetX + c.scaleX);
        const float bottom = c.offsetY, top = c.offsetY + c.scaleY;
        const float margin = 0.05f;
        EXPECT_EQ(pixelAtScreen(left + margin, bottom + margin), WHITE);
        EXPECT_EQ(pixelAtScreen(right - margin, top - margin), WHITE);
        if (left - margin > -1.0f) {
            EXPECT_EQ(pixelAtScreen(left - margin, bottom + margin), CLEAR);
        }
        if (right + margin < 1.0f) {
            EXPECT_EQ(pixelAtScreen(right + margin, bottom + margin), CLEAR);
        }
        if (bottom - margin > -1.0f) {
            EXPECT_EQ(pixelAtScreen(left + margin, bottom - margin), CLEAR);
        }
        if (top + margin < 1.0f) {
            EXPECT_EQ(pixelAtScreen(left + margin, top + margin), CLEAR);
        }
    }
}

struct OrientationCase {
    float v;  // lower edge of a 0.1-high area
    Rgba expected;
};

TEST(Orientation, VNearZeroShowsTheBottomRowVNearOneTheTop) {
    // One column, stored top row first: red, green, blue, white.
    const GLuint strip = textureFrom(1, 4, {RED, GREEN, BLUE, WHITE});
    const OrientationCase cases[] = {
        {0.02f, WHITE},  // slightly above v = 0: the bottom row
        {0.3f, BLUE},
        {0.55f, GREEN},
        {0.88f, RED},    // slightly below v = 1: the top row
    };
    for (const OrientationCase& c : cases) {
        useTarget(32, CLEAR);
        glBindVertexArray(mainVA);
        glBindBuffer(GL_ARRAY_BUFFER, mainVB);
        setAtlasArea(0.0f, c.v, 0.1f);
        drawSprite(strip, 2.0f, 2.0f, -1.0f, -1.0f);
        EXPECT_EQ(pixelAt(1, 1), c.expected) << "v " << c.v << ": " << toString(pixelAt(1, 1));
        EXPECT_EQ(pixelAt(30, 30), c.expected) << "v " << c.v;
    }

    // The whole image shows upright: its top row at the top of the view.
    useTarget(32, CLEAR);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    setAtlasArea(0.0f, 0.0f, 1.0f);
    drawSprite(strip, 2.0f, 2.0f, -1.0f, -1.0f);
    EXPECT_EQ(pixelAtScreen(0.0f, 0.9f), RED);
    EXPECT_EQ(pixelAtScreen(0.0f, 0.1f), GREEN);
    EXPECT_EQ(pixelAtScreen(0.0f, -0.1f), BLUE);
    EXPECT_EQ(pixelAtScreen(0.0f, -0.9f), WHITE);
}

struct FlickerCase {
    float r, g, b;
    Rgba drawn;  // the opaque texel (0, 0, 255, 255) plus the flicker
};

// Blending is off here: with it, a transparent fragment would leave the pixel unchanged anyway,
// and the test could not tell a discarded fragment from a drawn one.
TEST(Transparency, MainProgramDropsTexelsWithAlphaZeroWhateverTheFlicker) {
    // Left texel fully transparent (with colour), right texel opaque blue.
    const GLuint pair = textureFrom(2, 1, {{255, 0, 0, 0}, BLUE});
    const Rgba background{0, 255, 0, 255};
    const FlickerCase cases[] = {
        {0.0f, 0.0f, 0.0f, {0, 0, 255, 255}},
        {0.5f, 0.5f, 0.5f, {128, 128, 255, 255}},
        {1.0f, 1.0f, 1.0f, {255, 255, 255, 255}},
    };
    glDisable(GL_BLEND);
    glUseProgram(mainPS);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    setAtlasArea(0.0f, 0.0f, 1.0f);
    for (const FlickerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flicker " << c.r << " " << c.g << " " << c.b);
        useTarget(32, background);
        glUniform4f(colorUNI, 1.0f, 1.0f, 1.0f, 1.0f);
        glUniform3f(flickerUNI, c.r, c.g, c.b);
        drawSprite(pair, 2.0f, 2.0f, -1.0f, -1.0f);
        for (int y : {0, 15, 31}) {
            EXPECT_EQ(pixelAt(3, y), background) << toString(pixelAt(3, y));
            const Rgba right = pixelAt(28, y);
            EXPECT_NEAR(right.r, c.drawn.r, 1) << toString(right);
            EXPECT_NEAR(right.g, c.drawn.g, 1) << toString(right);
            EXPECT_EQ(right.b, c.drawn.b);
            EXPECT_EQ(right.a, c.drawn.a);
        }
    }
    // A colour with alpha 0 makes every texel transparent.
    useTarget(32, background);
    glUniform4f(colorUNI, 1.0f, 1.0f, 1.0f, 0.0f);
    glUniform3f(flickerUNI, 1.0f, 1.0f, 1.0f);
    drawSprite(pair, 2.0f, 2.0f, -1.0f, -1.0f);
    EXPECT_EQ(pixelAt(28, 15), background);

    glUniform4f(colorUNI, 1.0f, 1.0f, 1.0f, 1.0f);
    glUniform3f(flickerUNI, 0.0f, 0.0f, 0.0f);
    glEnable(GL_BLEND);
}

TEST(Transparency, FieldProgramDropsTexelsWithAlphaZeroAndDarkensNegativeLight) {
    // Left texel transparent white, right texel opaque white.
    const GLuint pair = textureFrom(2, 1, {{255, 255, 255, 0}, WHITE});
    // Field (1, 1) spans -2..2 and so covers the whole view. Tiles left of x = 0 show the
    // transparent texel, the others the opaque one; every vertex gets the light (0.5, 1, -1).
    field_mesh_t& mesh = fieldBF[1][1][0];
    for (int blockY = 0; blockY < 128; ++blockY) {
        for (int blockX = 0; blockX < 128; ++blockX) {
            const std::size_t quad = static_cast<std::size_t>((127 - blockY) * 128 + (127 - blockX));
            const float u = blockX < 64 ? 0.0f : 0.5f;
            const float x = -2.0f + static_cast<float>(blockX) / 32.0f, y = -2.0f + static_cast<float>(blockY) / 32.0f;
            float tex[8];
            fillVertices(tex, 0, u, 0.0f, u + 0.5f, 1.0f);
            fillFieldQuad(mesh, quad, x, y, x + 1.0f / 32.0f, y + 1.0f / 32.0f, tex);
        }
    }
    for (std::size_t vertex = 0; vertex < FIELD_VERTICES; ++vertex) {
        float* light = mesh.light + 3 * vertex;
        light[0] = 0.5f;
        light[1] = 1.0f;
        light[2] = -1.0f;
    }
    glBindBuffer(GL_ARRAY_BUFFER, fieldVB[1][1][0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof mesh, &mesh);

    const Rgba background{0, 0, 255, 255};
    useTarget(64, background);
    glDisable(GL_BLEND);
    glUseProgram(fieldPS);
    glUniformMatrix3fv(matrixFLD, 1, GL_FALSE, matrix[0]);
    glBindVertexArray(fieldVA[1][1][0]);
    glBindTexture(GL_TEXTURE_2D, pair);
    glDrawElements(GL_TRIANGLES, 6 * 16384, GL_UNSIGNED_INT, nullptr);
    glEnable(GL_BLEND);

    for (int y : {1, 30, 62}) {
        for (int x : {1, 17, 30}) EXPECT_EQ(pixelAt(x, y), background) << x << ", " << y << " " << toString(pixelAt(x, y));
        for (int x : {33, 47, 62}) {
            const Rgba lit = pixelAt(x, y);
            EXPECT_NEAR(lit.r, 128, 1) << toString(lit);
            EXPECT_EQ(lit.g, 255);
            EXPECT_EQ(lit.b, 0) << "negative light darkens to black";
            EXPECT_EQ(lit.a, 255);
        }
    }
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    glUseProgram(mainPS);
}

// A text asset built at run time, laid out like the embedded ones.
test::OwnedElement source(const char* text) {
    return test::OwnedElement(std::vector<unsigned char>(text, text + std::strlen(text)));
}

struct ProgramCase {
    const char* alias;
    const char* vertex;
    const char* fragment;
    bool vertexFails, fragmentFails, linkFails;
};

TEST(ShaderProgram, FailuresAreReportedWithTheProgramNameAndStartUpCarriesOn) {
    const char* goodVertex = shaders_mainVS_glsl.text();
    const char* goodFragment = shaders_mainFS_glsl.text();
    const char* brokenVertex = "#version 330 core\nvoid main() { gl_Position = undeclared; }\n";
    const char* brokenFragment = "#version 330 core\nout vec4 f;\nvoid main() { f = vec4(1.0) +; }\n";
    // Compiles, but its input does not match the Main vertex stage's output type.
    const char* mismatchedFragment =
        "#version 330 core\nin vec3 texV;\nout vec4 f;\nvoid main() { f = vec4(texV, 1.0); }\n";
    const ProgramCase cases[] = {
        {"Sound", goodVertex, goodFragment, false, false, false},
        {"Crooked", brokenVertex, goodFragment, true, false, true},
        {"Bent", goodVertex, brokenFragment, false, true, true},
        {"Mismatched", goodVertex, mismatchedFragment, false, false, true},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.alias);
        const test::OwnedElement vertex = source(c.vertex);
        const test::OwnedElement fragment = source(c.fragment);
        GLuint vertexShader = 0, fragmentShader = 0, program = 0;
        const std::string out = test::captureStdout(
            [&] { program = makeShaderProgram(c.alias, &vertexShader, &fragmentShader, vertex.get(), fragment.get()); });
        const std::string name = c.alias;
        const std::size_t vertexLine = out.find(" - " + name + " Vertex Shader\n");
        const std::size_t fragmentLine = out.find(" - " + name + " Fragment Shader\n");
        ASSERT_NE(vertexLine, std::string::npos) << out;
        ASSERT_NE(fragmentLine, std::string::npos) << out;
        EXPECT_LT(vertexLine, fragmentLine);
        const std::size_t vertexFailed = out.find("> " + name + " Vertex Shader failed to compile\n");
        EXPECT_EQ(vertexFailed != std::string::npos, c.vertexFails) << out;
        if (c.vertexFails) {
            EXPECT_LT(vertexFailed, fragmentLine) << "reported before the next stage";
        }
        EXPECT_EQ(out.find("> " + name + " Fragment Shader failed to compile\n") != std::string::npos, c.fragmentFails)
            << out;
        EXPECT_EQ(out.find("> " + name + " Shader Program failed to link\n") != std::string::npos, c.linkFails) << out;
        // A failing stage prints the compiler's log between its line and the failure report.
        if (c.vertexFails) {
            EXPECT_GT(vertexFailed - vertexLine, (" - " + name + " Vertex Shader\n").size()) << out;
        }

        // The program and both shaders exist either way, the shaders attached.
        EXPECT_TRUE(glIsProgram(program));
        EXPECT_TRUE(glIsShader(vertexShader));
        EXPECT_TRUE(glIsShader(fragmentShader));
        GLint attached = 0, linked = GL_FALSE;
        glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(attached, 2);
        EXPECT_EQ(linked == GL_TRUE, !c.linkFails);
    }
    glUseProgram(mainPS);
}

struct TextureCase {
    const char* name;
    const GLuint* texture;
    const element_t* asset;
    int side;
    bool compare;  // compare the content with the decoded image (the large atlases once only: slow)
    int rows = 0;  // rows uploaded, the image's bottom ones; 0: all
};

// Each texture exists, was made after the one before it, is a square of its side in 8-bit RGBA (or
// the bottom `rows` rows of one), repeating with nearest filtering, and (where asked) holds the
// decoded image (those rows of it).
template <std::size_t N>
void expectTexturesInOrder(const TextureCase (&cases)[N]) {
    GLuint previous = 0;
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(glIsTexture(*c.texture));
        EXPECT_GT(*c.texture, previous) << "made after the one before it";
        previous = *c.texture;
        glBindTexture(GL_TEXTURE_2D, *c.texture);
        GLint width = 0, height = 0, format = 0, wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        const int rows = c.rows == 0 ? c.side : c.rows;
        EXPECT_EQ(width, c.side);
        EXPECT_EQ(height, rows);
        EXPECT_EQ(format, GL_RGBA);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        EXPECT_EQ(minFilter, GL_NEAREST);
        EXPECT_EQ(magFilter, GL_NEAREST);

        if (!c.compare) continue;
        // The texture holds the decoded image, first decoded row first.
        int w = 0, h = 0, channels = 0;
        stbi_uc* decoded = stbi_load_from_memory(c.asset->data(), static_cast<int>(c.asset->size), &w, &h, &channels, 4);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(height, rows);
        std::vector<unsigned char> uploaded(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
        const std::size_t skipped = static_cast<std::size_t>(h - rows) * w * 4;
        EXPECT_EQ(std::memcmp(uploaded.data(), decoded + skipped, uploaded.size()), 0);
        stbi_image_free(decoded);
    }
}

// Decoded on the spot, or by the start-up workers ahead of the upload: the same textures result.
class InterfaceTextures : public ::testing::TestWithParam<bool> {};
std::string decodeModeName(const ::testing::TestParamInfo<bool>& mode) {
    return mode.param ? "DecodedAhead" : "DecodedOnUpload";
}
INSTANTIATE_TEST_SUITE_P(Textures, InterfaceTextures, ::testing::Values(false, true), decodeModeName);

TEST_P(InterfaceTextures, LoadInOrderWithTheirSizesAndContent) {
    if (GetParam()) startInterfaceImageDecoding();
    const std::string out = test::captureStdout([] { loadInterfaceTextures(); });
    EXPECT_EQ(out, "> Loading Textures\n");

    const TextureCase cases[] = {
        {"z", &zTex, &z_png, 64, true},
        {"logo", &logoTex, &logo_png, 64, true},
        {"interface", &interfaceTX, &interface_png, 32, true},
        {"selection", &selectionTex, &selection_png, 8, true},
        {"blank", &blankTX, &blank_png, 1, true},
        {"background", &backgroundTX, &background_png, 864, true},
        {"warrior health", &healthTX[0], &warrior_health_png, 16, true},
        {"explorer health", &healthTX[1], &explorer_health_png, 16, true},
        {"builder health", &healthTX[2], &builder_health_png, 16, true},
        {"gardener health", &healthTX[3], &gardener_health_png, 16, true},
        {"engineer health", &healthTX[4], &engineer_health_png, 16, true},
        {"wizard health", &healthTX[5], &wizard_health_png, 16, true},
        {"boost", &boostTX, &boost_png, 16, true},
        {"font", &highDensityTX, &high_density_png, 256, true},
        {"particle", &particleTX, &particle_png, 128, true},
    };
    expectTexturesInOrder(cases);
}

// The block atlases, drawn only by the game view, load apart from the interface textures: the
// start-up load leaves them alone, and loadFieldTextures makes them in their own order (decoded on
// the spot here; Buffers.FieldMeshesWaitForTheGameView takes them decoded ahead).
TEST(FieldTextures, LoadApartInOrderWithTheirSizesAndContent) {
    std::uint32_t before[8];
    std::copy(floorTex, floorTex + 4, before);
    std::copy(wallTex, wallTex + 4, before + 4);
    startInterfaceImageDecoding();
    test::captureStdout([] { loadInterfaceTextures(); });
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(floorTex[i], before[i]) << "floor " << i;
        EXPECT_EQ(wallTex[i], before[4 + i]) << "wall " << i;
    }

    // Only the bottom rows the catalogue's blocks reach are uploaded: here a floor reaching 1.5
    // cells up (12 rows) and a wall four cells (32 rows).
    const block_st savedFloor = block[0][900], savedWall = block[1][900];
    block[0][900] = block_st{};
    block[0][900].texY = blockT;
    block[0][900].sizeY = blockT * 0.5f;
    block[1][900] = block_st{};
    block[1][900].sizeY = blockT * 4.0f;
    const std::string out = test::captureStdout([] { loadFieldTextures(); });
    block[0][900] = savedFloor;
    block[1][900] = savedWall;
    EXPECT_EQ(out, "");
    const TextureCase cases[] = {
        {"floor 0", &floorTex[0], &blocks_floor0_png, 1024, true, 12},
        {"floor 1", &floorTex[1], &blocks_floor1_png, 1024, false, 12},
        {"floor 2", &floorTex[2], &blocks_floor2_png, 1024, false, 12},
        {"floor 3", &floorTex[3], &blocks_floor3_png, 1024, false, 12},
        {"wall 0", &wallTex[0], &blocks_wall0_png, 1024, true, 32},
        {"wall 1", &wallTex[1], &blocks_wall1_png, 1024, false, 32},
        {"wall 2", &wallTex[2], &blocks_wall2_png, 1024, false, 32},
        {"wall 3", &wallTex[3], &blocks_wall3_png, 1024, false, 32},
    };
    for (int i = 0; i < 4; ++i) EXPECT_NE(floorTex[i], before[i]) << "floor " << i << " made anew";
    expectTexturesInOrder(cases);
    // The floor atlases hold only opaque and transparent texels: the floors are drawn unblended.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(opaqueFloorAtlas(floorTex[i])) << "floor " << i;
    EXPECT_FALSE(opaqueFloorAtlas(wallTex[0]));
}

// The batch decoder hands back every image in the order given, byte for byte what a decode on
// the calling thread gives, whatever the thread count; a broken image comes back as a failure.
TEST(ImageBatchDecode, SameBytesInTheGivenOrder) {
    const std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const test::OwnedElement small = test::makeRgbPng(2, 2, rgb);
    const test::OwnedElement broken(std::vector<unsigned char>{0x89, 'P', 'N', 'G', 1, 2, 3});
    const std::vector<const element_t*> files = {&blocks_floor0_png, small.get(), &background_png,
                                                 broken.get(), &z_png, &blocks_wall3_png};
    for (unsigned threads : {0u, 1u, 2u, 3u, 16u}) {
        SCOPED_TRACE(threads);
        ImageBatch batch;
        EXPECT_FALSE(batch.started());
        batch.start(files, threads);
        EXPECT_TRUE(batch.started());
        std::vector<decoded_image> images = batch.take();
        EXPECT_FALSE(batch.started());
        ASSERT_EQ(images.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            decoded_image here = decodeImage(files[i]);
            EXPECT_EQ(images[i].file, files[i]) << i;
            EXPECT_EQ(images[i].width, here.width) << i;
            EXPECT_EQ(images[i].height, here.height) << i;
            ASSERT_EQ(images[i].pixels == nullptr, here.pixels == nullptr) << i;
            if (here.pixels) {
                EXPECT_EQ(std::memcmp(images[i].pixels, here.pixels,
                                      static_cast<std::size_t>(here.width) * here.height * 4), 0) << i;
                EXPECT_EQ(images[i].failure, nullptr) << i;
            } else {
                EXPECT_NE(images[i].failure, nullptr) << i;
            }
            freeDecodedImage(here);
            freeDecodedImage(images[i]);
            EXPECT_EQ(images[i].pixels, nullptr);
        }
        EXPECT_EQ(images[3].pixels, nullptr) << "the broken image";
        EXPECT_EQ(images[1].width, 2);
    }
    // A batch dropped without taking its images, or restarted, frees them (the leak check sees it).
    ImageBatch dropped;
    dropped.start(files, 2);
    dropped.start(files, 2);
}

TEST(Textures, CatalogueLoadsThroughTheInstalledGlLoader) {
    std::uint32_t texture = 0;
    loadCatalogueTexture(&texture, &boost_png);
    ASSERT_TRUE(glIsTexture(texture));
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 16);
}

TEST(Textures, ImagesWithoutAlphaAreExpandedToRgba) {
    // A three-channel PNG: read as it is, its bytes would be short of what an RGBA upload reads.
    std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const test::OwnedElement element = test::makeRgbPng(2, 2, rgb);
    GLuint texture = 0;
    loadTexture(&texture, element.get());
    std::vector<Rgba> texels(4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels, (std::vector<Rgba>{RED, GREEN, BLUE, WHITE}));
}

TEST(Textures, AnUndecodableImageIsReportedAndLeavesAnEmptyTexture) {
    test::OwnedElement garbage(std::vector<unsigned char>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    GLuint texture = 0;
    const std::string out = test::captureStdout([&] { loadTexture(&texture, garbage.get()); });
    EXPECT_NE(out.find("> Unable to decode an embedded image"), std::string::npos) << out;
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace zven
