// GPU resources: meshes, buffers, vertex arrays, shader programs, textures and the sprite protocol.
//
// Depends on the GL loader (glad), GLFW (window icon), cglm (3 x 3 affine matrices), stb_image
// (PNG decoding from memory) and the embedded assets. Main thread only.
//
// Index
//   [SECTION] Storage
//   [SECTION] Meshes
//   [SECTION] Programs
//   [SECTION] Buffers
//   [SECTION] Textures
//   [SECTION] Sprite protocol
//   [SECTION] Start-up
#include "render/gpu_resources.h"

#include <glad/gl.h>
// glad must come first: it provides the GL declarations GLFW would otherwise include.
#include <GLFW/glfw3.h>
#include <cglm/cglm.h>
#include <stb/stb_image.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/block_catalogue.h"
#include "bridge/texture_loader.h"
#include "render/image_decode.h"
#include "elements.h"

namespace zven {

static_assert(std::is_same_v<GLuint, std::uint32_t> && std::is_same_v<GLint, std::int32_t>,
              "GL names are kept as fixed-width integers");

//-----------------------------------------------------------------------------
// [SECTION] Storage
//-----------------------------------------------------------------------------

std::uint32_t indexBF[INDEX_COUNT];
float mainBF[MAIN_FLOATS];
float menuBF[MENU_FLOATS];
// Page-aligned, so each mesh section (a whole number of pages) can be given back on its own.
alignas(4096) field_mesh_t fieldBF[3][3][2];
float textBF[TEXT_FLOATS];
particle_v particleBF[PARTICLE_VERTICES];

std::uint32_t elementBF = 0;
std::uint32_t fieldVA[3][3][2];
std::uint32_t fieldVB[3][3][2];
std::uint32_t particleVA = 0, particleVB = 0;
std::uint32_t menuVA = 0, menuVB = 0;
std::uint32_t textVA = 0, textVB = 0;
std::uint32_t mainVA = 0, mainVB = 0;

std::uint32_t mainPS = 0, fieldPS = 0, particlePS = 0;

std::int32_t colorUNI = -1, flickerUNI = -1, matrixUNI = -1;
std::int32_t matrixFLD = -1;
std::int32_t entityPos = -1, timeCT = -1;

std::uint32_t logoTex = 0, interfaceTX = 0, selectionTex = 0;
std::uint32_t floorTex[4], wallTex[4];
std::uint32_t blankTX = 0, highDensityTX = 0, zTex = 0, backgroundTX = 0;
std::uint32_t healthTX[6];
std::uint32_t boostTX = 0, particleTX = 0;

mat3 matrix = GLM_MAT3_IDENTITY_INIT;
mat3 motion = GLM_MAT3_IDENTITY_INIT;

namespace {

// Byte sizes and offsets of the GPU copies.
constexpr GLsizeiptr INDEX_BYTES = sizeof indexBF;
constexpr GLsizeiptr FIELD_MESH_BYTES = sizeof(field_mesh_t);
constexpr std::uintptr_t FIELD_LIGHT_OFFSET = offsetof(field_mesh_t, light);
static_assert(INDEX_BYTES == 393216 && FIELD_MESH_BYTES == 1572864 && FIELD_LIGHT_OFFSET == 786432);
static_assert(sizeof particleBF == 128000 && sizeof menuBF == 25600 && sizeof textBF == 64000 &&
              sizeof mainBF == 64);

const void* byteOffset(std::uintptr_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Meshes
//-----------------------------------------------------------------------------

void fillVertices(float* meshIQ, std::size_t vertexSL, float posX, float posY, float posXP, float posYP) {
    float* quad = meshIQ + vertexSL;
    quad[0] = posX;  quad[1] = posY;
    quad[2] = posX;  quad[3] = posYP;
    quad[4] = posXP; quad[5] = posYP;
    quad[6] = posXP; quad[7] = posY;
}

void fillHorizontal(float* meshIQ, std::size_t vertexSL, float posX, float posY, float posXP, float posYP) {
    float* quad = meshIQ + vertexSL;
    quad[0] = posXP; quad[1] = posY;
    quad[2] = posX;  quad[3] = posY;
    quad[4] = posX;  quad[5] = posYP;
    quad[6] = posXP; quad[7] = posYP;
}

void prepareIndexData() {
    for (std::uint32_t quad = 0; quad < INDEX_COUNT / 6; ++quad) {
        std::uint32_t* out = indexBF + 6 * quad;
        const std::uint32_t first = 4 * quad;
        out[0] = first;
        out[1] = first + 1;
        out[2] = first + 3;
        out[3] = first + 1;
        out[4] = first + 2;
        out[5] = first + 3;
    }
}

void fillFieldQuad(field_mesh_t& meshIQ, std::size_t quad, float x0, float y0, float x1, float y1,
                   const float tex[8]) {
    const std::int16_t ix0 = toFieldPosition(x0), iy0 = toFieldPosition(y0);
    const std::int16_t ix1 = toFieldPosition(x1), iy1 = toFieldPosition(y1);
    const float u0 = std::min(std::min(tex[0], tex[2]), std::min(tex[4], tex[6]));
    const float u1 = std::max(std::max(tex[0], tex[2]), std::max(tex[4], tex[6]));
    const float v0 = std::min(std::min(tex[1], tex[3]), std::min(tex[5], tex[7]));
    const float v1 = std::max(std::max(tex[1], tex[3]), std::max(tex[5], tex[7]));
    const std::uint8_t cell[4] = {toAtlasCell(u0), toAtlasCell(v0), toAtlasCell(u1), toAtlasCell(v1)};
    // Corners lower-left, upper-left, upper-right, lower-right, as fillVertices writes them.
    const std::int16_t xs[4] = {ix0, ix0, ix1, ix1}, ys[4] = {iy0, iy1, iy1, iy0};
    field_vertex_t* out = meshIQ.vertex + 4 * quad;
    for (int k = 0; k < 4; ++k) {
        out[k].x = xs[k];
        out[k].y = ys[k];
        out[k].u = toFieldTexture(tex[2 * k]);
        out[k].v = toFieldTexture(tex[2 * k + 1]);
        std::copy(cell, cell + 4, out[k].cell);
    }
}

void prepareMesh() {
    for (int lclX = 0; lclX < 3; ++lclX) {
        for (int lclY = 0; lclY < 3; ++lclY) {
            for (int blockY = 0; blockY < 128; ++blockY) {
                for (int blockX = 0; blockX < 128; ++blockX) {
                    // 1/32 is exact in binary, so these sums are exact.
                    const float posX = static_cast<float>(4 * lclX - 6) + static_cast<float>(blockX) * zBlock;
                    const float posY = static_cast<float>(4 * lclY - 6) + static_cast<float>(blockY) * zBlock;
                    const std::size_t quad = static_cast<std::size_t>((127 - blockY) * 128 + (127 - blockX));
                    const float noTexture[8] = {};
                    for (int layer = 0; layer < 2; ++layer)
                        fillFieldQuad(fieldBF[lclX][lclY][layer], quad, posX, posY, posX + zBlock, posY + zBlock,
                                      noTexture);
                }
            }
        }
    }
}

void releaseMeshPages(void* from, std::size_t bytes) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + bytes) / page * page;
    // Only whole pages inside the range, so nothing next to it is touched. A failure leaves the
    // pages resident, which costs memory and nothing else.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void populateMeshPages(void* from, std::size_t bytes) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t first = begin / page * page;
    const std::uintptr_t end = begin + bytes;
    if (end <= first) return;
    const std::size_t span = end - first;
    // Asking costs a walk over the page tables even when every page is there already (a mesh
    // rebuilt before it was ever uploaded): look first, in chunks of a bounded buffer.
    unsigned char resident[256];
    bool missing = false;
    for (std::size_t at = 0; at < span && !missing; at += sizeof resident * page) {
        const std::size_t chunk = std::min<std::size_t>(span - at, sizeof resident * page);
        if (mincore(reinterpret_cast<void*>(first + at), chunk, resident) != 0) return;
        const std::size_t pages = (chunk + page - 1) / page;
        for (std::size_t i = 0; i < pages; ++i) missing = missing || (resident[i] & 1) == 0;
    }
    // The whole pages the range touches: the writes that follow would fault them in anyway. A
    // kernel without the advice refuses it and the writes fault the pages in one by one.
    if (missing) madvise(reinterpret_cast<void*>(first), span, MADV_POPULATE_WRITE);
}

void prepareGrid() {
    for (std::size_t quad = 0; quad < MENU_QUADS; ++quad) {
        const std::size_t row = quad / 20;
        const std::size_t column = quad % 20;
        const float posX = static_cast<float>(column) * 0.1f - 1.0f;
        const float posY = static_cast<float>(row) * 0.1f - 1.0f;
        fillVertices(menuBF, 8 * quad, posX, posY, posX + 0.1f, posY + 0.1f);

        // Bottom and top rows frame the view with the wide grey box (left end, middle pieces,
        // right end); the rows between are filled with the grey one-cell box.
        float texX = 0.0f;
        if (row == 0 || row == 19) texX = column == 0 ? 0.25f : column == 19 ? 0.75f : 0.5f;
        fillVertices(menuBF, MENU_TEX_FLOAT + 8 * quad, texX, 0.0f, texX + 0.25f, 0.25f);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Programs
//-----------------------------------------------------------------------------

namespace {

// Compiles one stage, prints its info log, and reports the stage by program and kind when it
// did not compile.
void compileStage(GLuint shader, const char* alias, const char* stage) {
    std::printf(" - %s %s Shader\n", alias, stage);
    glCompileShader(shader);
    char log[1000] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::printf("%s", log);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) std::printf("> %s %s Shader failed to compile\n", alias, stage);
}

}  // namespace

std::uint32_t makeShaderProgram(const char* alias, std::uint32_t* vertexIQ, std::uint32_t* fragmentIQ,
                                const element_t* vertexSC, const element_t* fragmentSC) {
    const GLuint program = glCreateProgram();
    *vertexIQ = glCreateShader(GL_VERTEX_SHADER);
    *fragmentIQ = glCreateShader(GL_FRAGMENT_SHADER);
    // The sources are zero-terminated text assets.
    const GLchar* vertexText = vertexSC->text();
    const GLchar* fragmentText = fragmentSC->text();
    glShaderSource(*vertexIQ, 1, &vertexText, nullptr);
    glShaderSource(*fragmentIQ, 1, &fragmentText, nullptr);

    compileStage(*vertexIQ, alias, "Vertex");
    compileStage(*fragmentIQ, alias, "Fragment");

    glAttachShader(program, *vertexIQ);
    glAttachShader(program, *fragmentIQ);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[1000] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::printf("%s", log);
        std::printf("> %s Shader Program failed to link\n", alias);
    }
    std::fflush(stdout);
    return program;
}

//-----------------------------------------------------------------------------
// [SECTION] Buffers
//-----------------------------------------------------------------------------

void createGenericBuffer(std::uint32_t* arrayIQ, std::uint32_t* bufferIQ, const void* vertexIQ,
                         std::ptrdiff_t vertexSZ) {
    glGenVertexArrays(1, arrayIQ);
    glGenBuffers(1, bufferIQ);
    glBindVertexArray(*arrayIQ);
    glBindBuffer(GL_ARRAY_BUFFER, *bufferIQ);
    glBufferData(GL_ARRAY_BUFFER, vertexSZ, vertexIQ, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBF);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_BYTES, indexBF, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), byteOffset(0));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float),
                          byteOffset(static_cast<std::uintptr_t>(vertexSZ / 2)));
    glEnableVertexAttribArray(1);
}

namespace {

void createFieldBuffers() {
    glGenVertexArrays(18, &fieldVA[0][0][0]);
    glGenBuffers(18, &fieldVB[0][0][0]);
    for (int lclX = 0; lclX < 3; ++lclX) {
        for (int lclY = 0; lclY < 3; ++lclY) {
            for (int layer = 0; layer < 2; ++layer) {
                glBindVertexArray(fieldVA[lclX][lclY][layer]);
                glBindBuffer(GL_ARRAY_BUFFER, fieldVB[lclX][lclY][layer]);
                glBufferData(GL_ARRAY_BUFFER, FIELD_MESH_BYTES, &fieldBF[lclX][lclY][layer], GL_DYNAMIC_DRAW);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBF);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_BYTES, indexBF, GL_STATIC_DRAW);
                constexpr GLsizei stride = sizeof(field_vertex_t);
                // Whole numbers converted to floats unscaled; the shader applies the units.
                glVertexAttribPointer(0, 2, GL_SHORT, GL_FALSE, stride, byteOffset(offsetof(field_vertex_t, x)));
                glEnableVertexAttribArray(0);
                glVertexAttribPointer(1, 2, GL_UNSIGNED_SHORT, GL_FALSE, stride, byteOffset(offsetof(field_vertex_t, u)));
                glEnableVertexAttribArray(1);
                glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), byteOffset(FIELD_LIGHT_OFFSET));
                glEnableVertexAttribArray(2);
                glVertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, stride, byteOffset(offsetof(field_vertex_t, cell)));
                glEnableVertexAttribArray(3);
            }
        }
    }
}

void createParticleBuffer() {
    glGenVertexArrays(1, &particleVA);
    glGenBuffers(1, &particleVB);
    glBindVertexArray(particleVA);
    glBindBuffer(GL_ARRAY_BUFFER, particleVB);
    glBufferData(GL_ARRAY_BUFFER, sizeof particleBF, particleBF, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBF);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_BYTES, indexBF, GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(particle_v);
    // The kind stays an integer in the shader.
    glVertexAttribIPointer(0, 1, GL_UNSIGNED_SHORT, stride, byteOffset(offsetof(particle_v, identityVS)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(particle_v, initVS)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(particle_v, parameterVS)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(particle_v, posX)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(particle_v, red)));
    glEnableVertexAttribArray(4);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Textures
//-----------------------------------------------------------------------------

namespace {

// Creates a texture from decoded pixels and frees them; a failed decode leaves an empty texture.
void uploadTexture(std::uint32_t* texture, decoded_image& image) {
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (!image.pixels) {
        std::printf("> Unable to decode an embedded image (%s)\n", image.failure ? image.failure : "unknown");
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels);

    if (image.file == &z_png) {
        if (GLFWwindow* current = glfwGetCurrentContext()) {
            const GLFWimage icon{image.width, image.height, image.pixels};
            glfwSetWindowIcon(current, 1, &icon);
        }
    }
    // The driver holds its own copy now.
    freeDecodedImage(image);
}

}  // namespace

void loadTexture(std::uint32_t* texture, const element_t* file) {
    decoded_image image = decodeImage(file);
    uploadTexture(texture, image);
}

//-----------------------------------------------------------------------------
// [SECTION] Sprite protocol
//-----------------------------------------------------------------------------

namespace {
// The region the unit quad shows now; (0, 0, 1) matches mainBF's initial texture coordinates.
float atlasX = 0.0f, atlasY = 0.0f, atlasSize = 1.0f;
}  // namespace

void setAtlasArea(float inX, float inY, float inSize) {
    if (inX == atlasX && inY == atlasY && inSize == atlasSize) return;
    atlasX = inX;
    atlasY = inY;
    atlasSize = inSize;
    fillVertices(mainBF, 8, inX, inY, inX + inSize, inY + inSize);
    glBufferSubData(GL_ARRAY_BUFFER, 8 * sizeof(float), 8 * sizeof(float), mainBF + 8);
}

void setScalePos(float scaleX, float scaleY, float offsetX, float offsetY) {
    glm_mat3_copy(matrix, motion);
    vec2 scale = {scaleX, scaleY};
    vec2 shift = {offsetX / scaleX, offsetY / scaleY};
    glm_scale2d(motion, scale);
    glm_translate2d(motion, shift);
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, motion[0]);
}

std::int32_t drawCalls = 0;

void drawQuad(float x, float y, float w, float h) {
    setScalePos(w, h, x, y);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
}

void setColor(float r, float g, float b, float a) { glUniform4f(colorUNI, r, g, b, a); }

void resetSprite() {
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
    setAtlasArea(0.0f, 0.0f, 1.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Start-up
//-----------------------------------------------------------------------------

namespace {

// Free heap glibc keeps rather than returning it to the system (see prepareGpuResources).
constexpr int KEPT_FREE_HEAP_BYTES = 64 << 20;

void progress(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

void prepareGpuResources() {
    // The software GL driver frees and reallocates several megabytes of vertex and bin memory every
    // frame. With glibc's default trim threshold the top of the heap is handed back to the system
    // and faulted in again each frame (about a tenth of the game's CPU); keeping up to 64 MiB of
    // free heap costs no resident memory once the frames' working set is reached.
    mallopt(M_TRIM_THRESHOLD, KEPT_FREE_HEAP_BYTES);

    progress("> Preparing Index Data");
    fillVertices(mainBF, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    fillVertices(mainBF, 8, 0.0f, 0.0f, 1.0f, 1.0f);
    prepareIndexData();

    // The line stays in the start-up sequence that players and scripts read; the mesh itself is
    // laid out by prepareFieldResources on the first connect.
    progress("> Preparing Field Mesh");

    progress("> Preparing Menu Grid");
    prepareGrid();

    progress("> Compiling Shaders");
    GLuint vertexShader = 0, fragmentShader = 0;
    mainPS = makeShaderProgram("Main", &vertexShader, &fragmentShader, &shaders_mainVS_glsl, &shaders_mainFS_glsl);
    fieldPS = makeShaderProgram("Field", &vertexShader, &fragmentShader, &shaders_fieldVS_glsl, &shaders_fieldFS_glsl);
    particlePS = makeShaderProgram("Particle", &vertexShader, &fragmentShader, &shaders_particleVS_glsl,
                                   &shaders_particleFS_glsl);

    progress("> Creating Buffers");
    glGenBuffers(1, &elementBF);
    createParticleBuffer();
    createGenericBuffer(&menuVA, &menuVB, menuBF, sizeof menuBF);
    createGenericBuffer(&textVA, &textVB, textBF, sizeof textBF);
    // Last, so the unit quad's array and buffer are the ones left bound for sprite drawing.
    createGenericBuffer(&mainVA, &mainVB, mainBF, sizeof mainBF);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The catalogue, built next, loads its images through this.
    setTextureLoader(loadTexture);
}

namespace {

struct interface_texture {
    std::uint32_t* texture;
    const element_t* file;
};

// The interface textures in their fixed upload order. The block atlases are not among them: only
// the game view draws them (fieldTextures).
std::vector<interface_texture> interfaceTextures() {
    return {
        {&zTex, &z_png},
        {&logoTex, &logo_png},
        {&interfaceTX, &interface_png},
        {&selectionTex, &selection_png},
        {&blankTX, &blank_png},
        {&backgroundTX, &background_png},
        {&healthTX[0], &warrior_health_png},
        {&healthTX[1], &explorer_health_png},
        {&healthTX[2], &builder_health_png},
        {&healthTX[3], &gardener_health_png},
        {&healthTX[4], &engineer_health_png},
        {&healthTX[5], &wizard_health_png},
        {&boostTX, &boost_png},
        {&highDensityTX, &high_density_png},
        {&particleTX, &particle_png},
    };
}

// Decodes the interface images while the window and GL start; loadInterfaceTextures takes them.
ImageBatch interfaceImages;

// The block atlases in their fixed upload order.
std::vector<interface_texture> fieldTextures() {
    return {
        {&floorTex[0], &blocks_floor0_png},
        {&floorTex[1], &blocks_floor1_png},
        {&floorTex[2], &blocks_floor2_png},
        {&floorTex[3], &blocks_floor3_png},
        {&wallTex[0], &blocks_wall0_png},
        {&wallTex[1], &blocks_wall1_png},
        {&wallTex[2], &blocks_wall2_png},
        {&wallTex[3], &blocks_wall3_png},
    };
}

ImageBatch fieldImages;

// The atlases count as loaded once the first has a texture (tests put their own there).
bool fieldTexturesLoaded() { return floorTex[0] != 0; }

// Uploads decoded images in the order of `list`, or decodes each here when no batch ran.
void uploadInOrder(const std::vector<interface_texture>& list, ImageBatch& batch) {
    if (!batch.started()) {
        for (const interface_texture& entry : list) loadTexture(entry.texture, entry.file);
        return;
    }
    std::vector<decoded_image> images = batch.take();
    for (std::size_t i = 0; i < list.size(); ++i) uploadTexture(list[i].texture, images[i]);
}

}  // namespace

void startInterfaceImageDecoding() {
    std::vector<const element_t*> files;
    for (const interface_texture& entry : interfaceTextures()) files.push_back(entry.file);
    interfaceImages.start(std::move(files), INTERFACE_DECODE_THREADS);
}

void loadInterfaceTextures() {
    progress("> Loading Textures");
    uploadInOrder(interfaceTextures(), interfaceImages);
}

void startFieldImageDecoding() {
    if (fieldTexturesLoaded() || fieldImages.started()) return;
    std::vector<const element_t*> files;
    for (const interface_texture& entry : fieldTextures()) files.push_back(entry.file);
    fieldImages.start(std::move(files), INTERFACE_DECODE_THREADS);
}

namespace {

// Rows of the square atlas of `layer`, counted from its bottom, that the catalogue's blocks use.
int usedAtlasRows(int layer, int side) {
    float top = 0.0f;
    for (const block_st& b : block[layer]) top = std::max(top, b.texY + b.sizeY);
    return std::clamp(static_cast<int>(std::ceil(top * static_cast<float>(side))), 1, side);
}

// The floor atlases found to hold only wholly opaque or wholly transparent texels.
std::uint32_t opaqueFloors[4] = {};

wall_opacity_t wallOpacityRecord;

// Ands the opacity of one wall atlas (the rows kept, top row first) into `record`; the first frame
// sets its size, a frame of another size empties it.
void noteWallFrame(wall_opacity_t& record, const decoded_image& image, bool first) {
    if (image.pixels == nullptr || (!first && (image.width != record.side || image.height != record.rows))) {
        record.opaque.clear();
        record.side = record.rows = 0;
        return;
    }
    if (first) {
        record.side = image.width;
        record.rows = image.height;
        record.opaque.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 1);
    } else if (record.opaque.empty()) {
        return;
    }
    for (int top = 0; top < image.height; ++top) {
        const unsigned char* row = image.pixels + static_cast<std::size_t>(top) * image.width * 4;
        std::uint8_t* out = record.opaque.data() + static_cast<std::size_t>(image.height - 1 - top) * image.width;
        for (int x = 0; x < image.width; ++x) out[x] &= row[4 * x + 3] == 255 ? 1 : 0;
    }
}

}  // namespace

void loadFieldTextures() {
    // Every block image lies in the bottom rows of its atlas (a floor in the bottom cell row, a wall
    // in the bottom four): only those rows are uploaded, which keeps some 31 MiB of empty texels
    // out of the driver. The field shader reads the texture as the bottom rows of a square atlas.
    const std::vector<interface_texture> list = fieldTextures();
    std::vector<decoded_image> images;
    if (fieldImages.started()) {
        images = fieldImages.take();
    } else {
        for (const interface_texture& entry : list) images.push_back(decodeImage(entry.file));
    }
    bool opaque = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        decoded_image& image = images[i];
        const int layer = i < 4 ? 0 : 1;
        const bool square = image.pixels != nullptr && image.width == image.height;
        if (square) {
            const int rows = usedAtlasRows(layer, image.width);
            const std::size_t skipped = static_cast<std::size_t>(image.height - rows) * image.width * 4;
            // The rows kept move to the front of the buffer; it is freed after the upload.
            std::memmove(image.pixels, image.pixels + skipped, static_cast<std::size_t>(rows) * image.width * 4);
            image.height = rows;
            if (layer == 0)
                for (std::size_t p = 3; p < static_cast<std::size_t>(rows) * image.width * 4; p += 4)
                    opaque = opaque && (image.pixels[p] == 0 || image.pixels[p] == 255);
        } else if (layer == 0) {
            opaque = false;
        }
        if (layer == 1) noteWallFrame(wallOpacityRecord, square ? image : decoded_image{}, i == 4);
        uploadTexture(list[i].texture, image);
    }
    for (int f = 0; f < 4; ++f) opaqueFloors[f] = opaque ? floorTex[f] : 0;
    const bool known = !wallOpacityRecord.opaque.empty();
    for (int f = 0; f < 4; ++f) wallOpacityRecord.textures[f] = known ? wallTex[f] : 0;
    ++wallOpacityRecord.generation;
}

bool wall_opacity_t::allOpaque(int x0, int y0, int x1, int y1) const {
    if (opaque.empty() || x0 < 0 || y0 < 0 || x1 >= side || y1 >= rows || x0 > x1 || y0 > y1) return false;
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* row = opaque.data() + static_cast<std::size_t>(y) * side;
        if (std::find(row + x0, row + x1 + 1, 0) != row + x1 + 1) return false;
    }
    return true;
}

const wall_opacity_t& wallOpacity() { return wallOpacityRecord; }

bool opaqueFloorAtlas(std::uint32_t texture) {
    return texture != 0 && std::find(std::begin(opaqueFloors), std::end(opaqueFloors), texture) != std::end(opaqueFloors);
}

bool fieldResourcesReady() { return fieldVB[0][0][0] != 0 && fieldTexturesLoaded(); }

void prepareFieldResources() {
    if (!fieldTexturesLoaded()) loadFieldTextures();
    prepareFieldMeshes();
}

void prepareFieldMeshes() {
    if (fieldVB[0][0][0] != 0) return;
    prepareMesh();
    createFieldBuffers();
    // The driver holds the positions now; every later whole rebuild writes them again.
    releaseMeshPages(fieldBF, sizeof fieldBF);
    // Leave the unit quad bound for sprite drawing, as the start-up set-up does.
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
}

void prepareUniforms() {
    glUseProgram(mainPS);
    colorUNI = glGetUniformLocation(mainPS, "color");
    flickerUNI = glGetUniformLocation(mainPS, "flicker");
    matrixUNI = glGetUniformLocation(mainPS, "matrix");
    glUseProgram(fieldPS);
    matrixFLD = glGetUniformLocation(fieldPS, "matrix");
    glUseProgram(particlePS);
    entityPos = glGetUniformLocation(particlePS, "entityPosV");
    timeCT = glGetUniformLocation(particlePS, "timeCT");

    glUseProgram(mainPS);
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
    glUniform4f(colorUNI, 1.0f, 1.0f, 1.0f, 1.0f);
    glUniform3f(flickerUNI, 0.0f, 0.0f, 0.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void prepareTexturesAndUniforms() {
    loadInterfaceTextures();
    prepareUniforms();
}

}  // namespace zven
