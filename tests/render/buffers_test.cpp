// The CPU meshes laid out at start-up and the GPU objects made from them: index pattern, unit
// quad, menu grid, field meshes, vertex layouts, and the state the set-up leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/gl_fixture.h"
#include "render/gpu_resources.h"

namespace zven {
namespace {

using test::setUpLog;

// The helper leaves buffer bound to target, then reads count floats starting at float index
// firstFloat.
std::vector<float> bufferFloats(GLenum target, GLuint buffer, std::size_t firstFloat, std::size_t count) {
    std::vector<float> out(count);
    glBindBuffer(target, buffer);
    glGetBufferSubData(target, static_cast<GLintptr>(firstFloat * sizeof(float)),
                       static_cast<GLsizeiptr>(count * sizeof(float)), out.data());
    return out;
}

TEST(Buffers, IndexDataDrawsEveryQuadAsTwoTriangles) {
    // There are 16384 quads with 6 indices each. Each quad gives the triangles (v, v+1, v+3) and
    // (v+1, v+2, v+3), which share the diagonal from v+1 to v+3. For example, quad 2 gives 8, 9,
    // 11, 9, 10, 11.
    for (std::uint32_t quad = 0; quad < 16384; ++quad) {
        const std::uint32_t v = 4 * quad;
        const std::uint32_t expected[6] = {v, v + 1, v + 3, v + 1, v + 2, v + 3};
        for (int i = 0; i < 6; ++i) ASSERT_EQ(indexBF[6 * quad + i], expected[i]) << "quad " << quad << " index " << i;
    }
    // The GPU copy matches.
    std::vector<std::uint32_t> gpu(INDEX_COUNT);
    // The element array binding is part of vertex array state, so binding mainVA makes its index
    // buffer the one read below.
    glBindVertexArray(mainVA);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof indexBF, gpu.data());
    EXPECT_TRUE(std::equal(gpu.begin(), gpu.end(), indexBF));
}

TEST(Buffers, UnitQuadHoldsTheCornersInStandardOrder) {
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    // With the whole texture selected, the texture half of mainBF (floats 8 to 15) repeats the
    // position corners, so all 16 floats follow the same pattern.
    setAtlasArea(0.0f, 0.0f, 1.0f);  // the whole texture, as at start-up
    // The corners run lower-left, upper-left, upper-right, lower-right, which is the order the
    // index pattern above expects.
    const float corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mainBF[i], corners[i % 8]) << "float " << i;
    // The readback shows that the CPU floats were uploaded to mainVB.
    EXPECT_EQ(bufferFloats(GL_ARRAY_BUFFER, mainVB, 0, 16), std::vector<float>(mainBF, mainBF + 16));
}

TEST(Buffers, FillHorizontalRotatesTheCornersByOnePlace) {
    float quad[10] = {};
    // The quad is written from float 2, so floats 0 and 1 stay zero. With 1, 2, 3, 4 the corners
    // come out as (3,2), (1,2), (1,4), (3,4): the standard order from (1,2), started one place
    // later.
    fillHorizontal(quad, 2, 1.0f, 2.0f, 3.0f, 4.0f);
    const float expected[10] = {0, 0, 3, 2, 1, 2, 1, 4, 3, 4};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(quad[i], expected[i]) << "float " << i;
}

TEST(Buffers, MenuGridCoversTheViewWithInterfaceCells) {
    // The grid is 20 by 20 cells, each 0.1 wide, spanning -1 to 1. For example, quad 21 is row 1,
    // column 1, with its lower-left corner at (-0.9, -0.9).
    for (int quad = 0; quad < 400; ++quad) {
        const int row = quad / 20, column = quad % 20;
        const float x = -1.0f + 0.1f * static_cast<float>(column);
        const float y = -1.0f + 0.1f * static_cast<float>(row);
        const float* pos = menuBF + 8 * quad;
        const float expectedPos[8] = {x, y, x, y + 0.1f, x + 0.1f, y + 0.1f, x + 0.1f, y};
        for (int i = 0; i < 8; ++i) ASSERT_NEAR(pos[i], expectedPos[i], 1e-5f) << "quad " << quad;

        float u = 0.0f;  // the one-cell box fills the rows between
        // Only the bottom and top rows get border cells: u 0.25 at the corners of column 0, 0.75
        // at column 19 and 0.5 between. Every other cell, including the side columns, has u 0.
        if (row == 0 || row == 19) u = column == 0 ? 0.25f : column == 19 ? 0.75f : 0.5f;
        // Texture coordinates start after the 400 × 8 position floats, at float 3200, which is
        // byte 12800 in the menu attribute table.
        const float* tex = menuBF + 3200 + 8 * quad;
        const float expectedTex[8] = {u, 0, u, 0.25f, u + 0.25f, 0.25f, u + 0.25f, 0};
        for (int i = 0; i < 8; ++i) ASSERT_EQ(tex[i], expectedTex[i]) << "quad " << quad << " float " << i;
    }
    // The 6400 floats are 25600 bytes, the full menu buffer size listed below.
    EXPECT_EQ(bufferFloats(GL_ARRAY_BUFFER, menuVB, 0, 6400), std::vector<float>(menuBF, menuBF + 6400));
}

struct MeshCase {
    // lclX and lclY pick one of the 3 by 3 fields, blockX and blockY pick a tile, and quad is that
    // tile's index in the mesh.
    int lclX, lclY, blockX, blockY;
    std::size_t quad;
    float x, y;  // lower-left corner
};

TEST(Buffers, FieldMeshesPlaceEveryTileOfTheNineFields) {
    // Tiles are 1/32 wide and each field spans 4 units. A tile's quad is (127 - blockY) × 128 +
    // (127 - blockX), and its x is (lclX - 1) × 4 - 2 + blockX / 32. For example, the last case
    // gives quad 7 × 128 + 122 and x = 4 - 2 + 5/32 = 2.15625.
    const MeshCase cases[] = {
        {1, 1, 0, 0, 16383, -2.0f, -2.0f},
        {1, 1, 127, 127, 0, 1.96875f, 1.96875f},
        {1, 1, 64, 64, 63 * 128 + 63, 0.0f, 0.0f},
        {0, 0, 0, 0, 16383, -6.0f, -6.0f},
        {2, 2, 127, 127, 0, 5.96875f, 5.96875f},
        {2, 0, 5, 120, 7 * 128 + 122, 2.15625f, -2.25f},
    };
    // The GPU copies were made from the CPU layout and its pages given back; lay it out again to
    // compare both.
    prepareMesh();
    for (const MeshCase& c : cases) {
        for (int layer = 0; layer < 2; ++layer) {
            const field_vertex_t* quad = fieldBF[c.lclX][c.lclY][layer].vertex + 4 * c.quad;
            const float x2 = c.x + 0.03125f, y2 = c.y + 0.03125f;
            const std::vector<float> expected = {c.x, c.y, c.x, y2, x2, y2, x2, c.y};
            std::vector<float> cpu, gpu;
            field_vertex_t uploaded[4];
            // Reading through GL_COPY_READ_BUFFER leaves the GL_ARRAY_BUFFER binding unchanged.
            glBindBuffer(GL_COPY_READ_BUFFER, fieldVB[c.lclX][c.lclY][layer]);
            glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(4 * c.quad * sizeof(field_vertex_t)),
                               sizeof uploaded, uploaded);
            for (int v = 0; v < 4; ++v) {
                // Positions are stored as shorts, the GL_SHORT attribute below, and fieldPosition
                // turns each one into the float compared here.
                cpu.insert(cpu.end(), {fieldPosition(quad[v].x), fieldPosition(quad[v].y)});
                gpu.insert(gpu.end(), {fieldPosition(uploaded[v].x), fieldPosition(uploaded[v].y)});
            }
            EXPECT_EQ(cpu, expected)
                << "field (" << c.lclX << ", " << c.lclY << ") tile (" << c.blockX << ", " << c.blockY << ") layer " << layer;
            EXPECT_EQ(gpu, expected);
        }
    }
}

struct AttributeCase {
    const char* name;
    GLuint vertexArray;
    GLuint buffer;
    GLuint index;
    GLint size;
    GLenum type;
    GLint stride;
    std::uintptr_t offset;
    bool integer;
};

TEST(Buffers, VertexArraysHaveTheirLayouts) {
    // Field light is not interleaved: it starts after 65536 vertices of 12 bytes, at byte 786432,
    // and the two halves fill the 1572864-byte buffer. The integer flag is set only where the
    // attribute is read as integers, as for the atlas rectangle and the particle kind.
    const AttributeCase cases[] = {
        {"field position", fieldVA[0][2][1], fieldVB[0][2][1], 0, 2, GL_SHORT, 12, 0, false},
        {"field texture", fieldVA[0][2][1], fieldVB[0][2][1], 1, 2, GL_UNSIGNED_SHORT, 12, 4, false},
        {"field light", fieldVA[0][2][1], fieldVB[0][2][1], 2, 3, GL_FLOAT, 12, 786432, false},
        {"field atlas rectangle", fieldVA[0][2][1], fieldVB[0][2][1], 3, 4, GL_UNSIGNED_BYTE, 12, 8, true},
        {"particle kind", particleVA, particleVB, 0, 1, GL_UNSIGNED_SHORT, 32, 0, true},
        {"particle spawn time", particleVA, particleVB, 1, 1, GL_FLOAT, 32, 4, false},
        {"particle parameter", particleVA, particleVB, 2, 1, GL_FLOAT, 32, 8, false},
        {"particle position", particleVA, particleVB, 3, 2, GL_FLOAT, 32, 12, false},
        {"particle light", particleVA, particleVB, 4, 3, GL_FLOAT, 32, 20, false},
        {"menu position", menuVA, menuVB, 0, 2, GL_FLOAT, 8, 0, false},
        {"menu texture", menuVA, menuVB, 1, 2, GL_FLOAT, 8, 12800, false},
        {"text texture", textVA, textVB, 1, 2, GL_FLOAT, 8, 32000, false},
        {"unit quad position", mainVA, mainVB, 0, 2, GL_FLOAT, 8, 0, false},
        {"unit quad texture", mainVA, mainVB, 1, 2, GL_FLOAT, 8, 32, false},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        glBindVertexArray(c.vertexArray);
        GLint enabled = 0, size = 0, type = 0, stride = 0, integer = 0, buffer = 0, elements = 0;
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
        glGetVertexAttribiv(c.index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(c.index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        // The element binding belongs to vertex array state, so every array must have elementBF
        // attached itself.
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
        EXPECT_EQ(enabled, GL_TRUE);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(static_cast<GLenum>(type), c.type);
        EXPECT_EQ(stride, c.stride);
        EXPECT_EQ(integer != 0, c.integer);
        EXPECT_EQ(static_cast<GLuint>(buffer), c.buffer);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), c.offset);
        EXPECT_EQ(static_cast<GLuint>(elements), elementBF);
    }
    // The main array is bound again so that later tests find the binding the set-up left.
    glBindVertexArray(mainVA);
}

struct BufferCase {
    const char* name;
    GLuint buffer;
    GLint bytes;
    GLenum usage;
};

TEST(Buffers, BufferSizesAndUsage) {
    const BufferCase cases[] = {
        {"element", elementBF, 393216, GL_STATIC_DRAW},
        {"field", fieldVB[2][1][0], 1572864, GL_DYNAMIC_DRAW},
        {"particle", particleVB, 128000, GL_DYNAMIC_DRAW},
        {"menu", menuVB, 25600, GL_STREAM_DRAW},
        {"text", textVB, 64000, GL_STREAM_DRAW},
        {"unit quad", mainVB, 64, GL_STREAM_DRAW},
    };
    for (const BufferCase& c : cases) {
        glBindBuffer(GL_COPY_READ_BUFFER, c.buffer);
        GLint bytes = 0, usage = 0;
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &bytes);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_USAGE, &usage);
        EXPECT_EQ(bytes, c.bytes) << c.name;
        EXPECT_EQ(static_cast<GLenum>(usage), c.usage) << c.name;
    }
    // The copy-read binding is cleared after the checks.
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

TEST(Buffers, SetUpLeavesTheUnitQuadBoundAndBlendingOn) {
    const test::SetUpState& state = test::setUpState();
    EXPECT_EQ(state.vertexArray, mainVA);
    EXPECT_EQ(state.arrayBuffer, mainVB);
    EXPECT_EQ(state.program, mainPS);
    EXPECT_TRUE(state.blend);
    EXPECT_EQ(state.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(state.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    for (float channel : state.clearColour) EXPECT_EQ(channel, 0.0f);
    // The Main program starts with the identity matrix, white colour and no flicker.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(state.matrix[i], (i % 4 == 0) ? 1.0f : 0.0f) << "matrix " << i;
    for (float channel : state.color) EXPECT_EQ(channel, 1.0f);
    for (float channel : state.flicker) EXPECT_EQ(channel, 0.0f);
}

// The menus never draw a field: the start-up set-up leaves the field meshes and block atlases unmade
// and the meshes' CPU pages untouched; the first game frame makes them once, later calls reuse them.
TEST(Buffers, FieldMeshesWaitForTheGameView) {
    const test::SetUpState& state = test::setUpState();
    EXPECT_FALSE(state.fieldBuffersMade);
    EXPECT_FALSE(state.fieldTexturesMade);
    // SIZE_MAX marks a failed mincore call, which would make the residency count meaningless.
    ASSERT_NE(state.fieldMeshResidentPages, SIZE_MAX) << "mincore failed";
    ASSERT_GT(state.fieldMeshPages, 6000u);
    // Fewer than 1 percent of the mesh pages may be resident, showing that set-up never touched
    // them.
    EXPECT_LT(state.fieldMeshResidentPages * 100, state.fieldMeshPages)
        << state.fieldMeshResidentPages << " of " << state.fieldMeshPages << " pages resident";

    // The fixture made the meshes; the atlases come with the first game frame, decoded from the
    // connect click on.
    const GLuint oldWall = wallTex[0];
    floorTex[0] = 0;  // whatever a test before left there
    // With floorTex[0] cleared, the resources must report not ready until they are prepared.
    EXPECT_FALSE(fieldResourcesReady());
    startFieldImageDecoding();
    prepareFieldResources();
    ASSERT_TRUE(fieldResourcesReady());
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(glIsTexture(floorTex[i])) << "floor " << i;
        EXPECT_TRUE(glIsTexture(wallTex[i])) << "wall " << i;
    }
    // Floor atlases are expected to be created before wall atlases, so the wall names come out
    // higher.
    EXPECT_GT(wallTex[0], floorTex[3]) << "floors first, then walls";
    EXPECT_NE(wallTex[0], oldWall);
    const GLuint atlas = floorTex[0];
    // 18 is 3 × 3 fields × 2 layers. Both arrays of names are copied so the second call can be
    // shown to reuse them.
    GLuint before[18];
    std::copy(&fieldVB[0][0][0], &fieldVB[0][0][0] + 18, before);
    GLuint arrays[18];
    std::copy(&fieldVA[0][0][0], &fieldVA[0][0][0] + 18, arrays);
    // With the main array bound first, the check at the end shows that prepareFieldResources
    // restores this binding.
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    prepareFieldResources();
    EXPECT_EQ(floorTex[0], atlas) << "loaded once";
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ((&fieldVB[0][0][0])[i], before[i]) << "buffer " << i;
        EXPECT_EQ((&fieldVA[0][0][0])[i], arrays[i]) << "array " << i;
        EXPECT_TRUE(glIsBuffer(before[i]));
    }
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), mainVA);
}

TEST(Buffers, SetUpPrintsItsStepsInOrder) {
    const std::string& log = setUpLog();
    std::size_t at = 0;
    for (const char* line : {"> Preparing Index Data\n", "> Preparing Field Mesh\n", "> Preparing Menu Grid\n",
                             "> Compiling Shaders\n", " - Main Vertex Shader\n", " - Main Fragment Shader\n",
                             " - Field Vertex Shader\n", " - Field Fragment Shader\n", " - Particle Vertex Shader\n",
                             " - Particle Fragment Shader\n", "> Creating Buffers\n"}) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        // The next search starts just after this line's start, so each step must follow the one
        // before it.
        at = found + 1;
    }
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    // Each of the three programs must have linked.
    for (GLuint program : {mainPS, fieldPS, particlePS}) {
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << "program " << program;
    }
}

}  // namespace
}  // namespace zven
