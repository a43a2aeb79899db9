// GPU resources: the CPU meshes, the vertex buffers and arrays of every pass, the three shader
// programs, the textures, and the sprite protocol (setAtlasArea, setScalePos).
//
// Coordinates: clip space of the square viewport, x right and y up, -1..1. One tile is zBlock
// (1/32) screen units. Atlas coordinates have their origin at the image's lower-left corner; the
// images are uploaded top row first and every vertex stage passes (u, -v), which the repeating
// wrap mode turns into 1 - v, so images show upright.
//
// Every buffer is a static array sized for its maximum and lives for the whole run; the GPU
// objects are made once at start-up and never deleted. Main thread only (it owns the GL context).
// GL names are held as std::uint32_t / std::int32_t, which are GLuint / GLint, so this header
// does not pull in the GL loader.
#pragma once

#include <cglm/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "bridge/element.h"
#include "bridge/zven_types.h"  // blockT

namespace zven {

//-----------------------------------------------------------------------------
// Constants
//-----------------------------------------------------------------------------

inline constexpr float zBlock = 0.03125f;   // one tile in screen units

inline constexpr std::size_t INDEX_COUNT = 98304;            // 16384 quads, 6 indices each
inline constexpr std::size_t MAIN_FLOATS = 16;               // unit quad: 8 position + 8 texture
inline constexpr std::size_t MENU_QUADS = 400;               // 20 x 20 menu grid
inline constexpr std::size_t MENU_FLOATS = 6400;
inline constexpr std::size_t MENU_TEX_FLOAT = 3200;          // first texture float of menuBF
inline constexpr std::size_t FIELD_QUADS = 16384;            // 128 x 128 tiles
inline constexpr std::size_t FIELD_VERTICES = 4 * FIELD_QUADS;
inline constexpr std::size_t FIELD_LIGHT_FLOATS = 12 * FIELD_QUADS;  // red, green, blue per vertex
inline constexpr std::size_t TEXT_GLYPHS = 1000;             // glyph quads the text buffer holds
inline constexpr std::size_t TEXT_FLOATS = 16000;
inline constexpr std::size_t TEXT_TEX_FLOAT = 8000;          // first texture float of textBF
inline constexpr std::size_t PARTICLE_SLOTS = 1000;
inline constexpr std::size_t PARTICLE_VERTICES = 4000;       // four per slot

// One particle vertex as uploaded (32 bytes). All four vertices of a slot carry the same values;
// the particle shader tells the corners apart by the vertex number modulo 4.
struct particle_v {
    std::uint16_t identityVS;  // particle kind, 0 for a cleared slot
    std::uint16_t padding;
    float initVS;              // spawn time (zTime), seconds
    float parameterVS;         // 0..1, from the spawner
    float posX, posY;          // spawn position relative to the particle pivot, tiles
    float red, green, blue;    // light at the spawn tile
};
static_assert(sizeof(particle_v) == 32);
static_assert(offsetof(particle_v, initVS) == 4 && offsetof(particle_v, parameterVS) == 8 &&
              offsetof(particle_v, posX) == 12 && offsetof(particle_v, posY) == 16 &&
              offsetof(particle_v, red) == 20 && offsetof(particle_v, green) == 24 &&
              offsetof(particle_v, blue) == 28);

// One vertex of a field mesh's block section (12 bytes). Whole numbers keep the mesh small and
// still give the drawing exactly the floats the block quads are made of: every position is a
// multiple of 1/4096 screen unit (1/128 tile) and every atlas coordinate a multiple of 1/1024 of
// the atlas side, so the shader's products are exact.
//   x, y   position in FIELD_POSITION_UNIT
//   u, v   atlas coordinate in FIELD_TEXTURE_UNIT (v up, as everywhere)
//   cell   the block image's atlas rectangle in atlas cells (blockT): x0, y0, x1, y1, the same on
//          all four vertices of a quad. The fragment stage never samples outside it, so a pixel
//          whose interpolated coordinate lands on (or a rounding step beyond) the rectangle's edge
//          takes the edge texel, never the neighbouring cell's.
struct field_vertex_t {
    std::int16_t x, y;
    std::uint16_t u, v;
    std::uint8_t cell[4];
};
static_assert(sizeof(field_vertex_t) == 12);

inline constexpr float FIELD_POSITION_UNIT = 1.0f / 4096.0f;
inline constexpr float FIELD_TEXTURE_UNIT = 1.0f / 1024.0f;

// One field mesh: the block section (positions, atlas coordinates and rectangles; rebuilt when
// blocks change) and the light section (red, green, blue of each vertex; rebuilt when the light
// changes). Quad q's vertices are vertex[4q .. 4q + 3], its light light[12q .. 12q + 11].
struct field_mesh_t {
    field_vertex_t vertex[FIELD_VERTICES];
    float light[FIELD_LIGHT_FLOATS];
};
static_assert(sizeof(field_mesh_t::vertex) % 4096 == 0 && sizeof(field_mesh_t::light) % 4096 == 0,
              "each section is whole pages, so either can be released on its own");

//-----------------------------------------------------------------------------
// CPU-side buffers (changes are written here first, then the changed range is uploaded; the GPU
// copy is the one that counts: field mesh sections are released once uploaded whole)
//-----------------------------------------------------------------------------

// Within a quad the vertices are lower-left, upper-left, upper-right, lower-right; indexBF draws
// each quad as the triangles (0, 1, 3) and (1, 2, 3).
extern std::uint32_t indexBF[INDEX_COUNT];
extern float mainBF[MAIN_FLOATS];
extern float menuBF[MENU_FLOATS];
extern field_mesh_t fieldBF[3][3][2];  // [lclX][lclY][layer: 0 floor, 1 wall]
extern float textBF[TEXT_FLOATS];
extern particle_v particleBF[PARTICLE_VERTICES];

//-----------------------------------------------------------------------------
// GPU objects
//-----------------------------------------------------------------------------

extern std::uint32_t elementBF;
extern std::uint32_t fieldVA[3][3][2];
extern std::uint32_t fieldVB[3][3][2];
extern std::uint32_t particleVA, particleVB;
extern std::uint32_t menuVA, menuVB;
extern std::uint32_t textVA, textVB;
extern std::uint32_t mainVA, mainVB;

extern std::uint32_t mainPS, fieldPS, particlePS;

// Uniform locations: Main program (color, flicker, matrix), Field program (matrix), Particle
// program (entityPosV, timeCT).
extern std::int32_t colorUNI, flickerUNI, matrixUNI;
extern std::int32_t matrixFLD;
extern std::int32_t entityPos, timeCT;

// Textures (8-bit RGBA, nearest filtering, repeating, no mipmaps).
extern std::uint32_t logoTex, interfaceTX, selectionTex;
extern std::uint32_t floorTex[4], wallTex[4];
extern std::uint32_t blankTX, highDensityTX, zTex, backgroundTX;
extern std::uint32_t healthTX[6];
extern std::uint32_t boostTX, particleTX;

// `matrix` stays the identity for the whole run; `motion` is the scratch matrix each sprite's
// transform is built in before it is uploaded.
extern mat3 matrix;
extern mat3 motion;

//-----------------------------------------------------------------------------
// Meshes
//-----------------------------------------------------------------------------

// Writes one quad's eight floats at meshIQ[vertexSL]: (posX, posY), (posX, posYP),
// (posXP, posYP), (posXP, posY). Used for positions and for texture coordinates.
void fillVertices(float* meshIQ, std::size_t vertexSL, float posX, float posY, float posXP, float posYP);

// The same rectangle with its corners rotated by one place: (posXP, posY), (posX, posY),
// (posX, posYP), (posXP, posYP). Texture coordinates of blocks turned by a quarter turn.
void fillHorizontal(float* meshIQ, std::size_t vertexSL, float posX, float posY, float posXP, float posYP);

// Quad q gets the indices 4q, 4q+1, 4q+3, 4q+1, 4q+2, 4q+3.
void prepareIndexData();

// Writes quad q of a field mesh's block section: the rectangle (x0, y0)..(x1, y1) in screen units
// (corners lower-left, upper-left, upper-right, lower-right), the atlas coordinates of those four
// corners (tex: eight floats, as fillVertices or fillHorizontal write them) and the atlas
// rectangle they span, which the fragment stage keeps every sample inside.
void fillFieldQuad(field_mesh_t& meshIQ, std::size_t quad, float x0, float y0, float x1, float y1, const float tex[8]);

// `value * scale` (scale = 1 / unit, a power of two) rounded to the nearest whole number and
// clamped into T. Every block quad lies on the grid, so the rounding changes nothing there. Plain
// arithmetic, inline: the whole-mesh rebuild converts a quarter of a million values.
template <class T>
inline T onFieldGrid(float value, float scale) {
    constexpr float lo = static_cast<float>(std::numeric_limits<T>::min());
    constexpr float hi = static_cast<float>(std::numeric_limits<T>::max());
    const float scaled = value * scale;
    // Clamped before the conversion; a NaN fails both tests and ends at lo.
    const float inside = scaled >= lo ? (scaled <= hi ? scaled : hi) : lo;
    return static_cast<T>(static_cast<std::int32_t>(inside + (inside >= 0.0f ? 0.5f : -0.5f)));
}

// A position, an atlas coordinate and an atlas cell as field vertices hold them.
inline std::int16_t toFieldPosition(float screen) { return onFieldGrid<std::int16_t>(screen, 1.0f / FIELD_POSITION_UNIT); }
inline std::uint16_t toFieldTexture(float atlas) { return onFieldGrid<std::uint16_t>(atlas, 1.0f / FIELD_TEXTURE_UNIT); }
inline std::uint8_t toAtlasCell(float atlas) { return onFieldGrid<std::uint8_t>(atlas, 1.0f / blockT); }

// The position a field vertex holds, in screen units, and its atlas coordinate.
inline float fieldPosition(std::int16_t value) { return static_cast<float>(value) * FIELD_POSITION_UNIT; }
inline float fieldTexture(std::uint16_t value) { return static_cast<float>(value) * FIELD_TEXTURE_UNIT; }

// Positions of all 18 field meshes. In local field (lclX, lclY) tile (blockX, blockY) is quad
// (127 - blockY) * 128 + (127 - blockX) with lower-left corner
// (4 lclX - 6 + blockX / 32, 4 lclY - 6 + blockY / 32) and side 1/32.
void prepareMesh();

// Gives the memory pages lying wholly inside `bytes` bytes from `from` back to the system; the range
// reads as zeros afterwards. The field renderer calls it for a mesh section the driver has just
// received whole: the CPU meshes are only ever written and then uploaded, never read back, so a
// later write into a released page (a single block, say) fills exactly what it uploads. This keeps
// some 30 MiB of CPU mesh out of the resident set in game.
void releaseMeshPages(void* from, std::size_t bytes);
// Makes the pages of a mesh range resident and writable in one system call before a whole rebuild
// writes every byte of it: after releaseMeshPages that is far cheaper than a page fault per 4 KiB.
void populateMeshPages(void* from, std::size_t bytes);

// The 20 x 20 menu grid over the whole view and its interface-atlas cells.
void prepareGrid();

//-----------------------------------------------------------------------------
// Programs, buffers, textures
//-----------------------------------------------------------------------------

// Compiles and links one program from two embedded sources and prints their logs. A shader that
// does not compile, or a program that does not link, is reported by name and the client carries
// on with the (unusable) program.
std::uint32_t makeShaderProgram(const char* alias, std::uint32_t* vertexIQ, std::uint32_t* fragmentIQ,
                                const element_t* vertexSC, const element_t* fragmentSC);

// A vertex array and buffer with the planar generic layout over vertexSZ bytes of vertexIQ:
// attribute 0 two floats at offset 0, attribute 1 two floats at offset vertexSZ / 2. Binds
// elementBF into the array and uploads indexBF into it.
void createGenericBuffer(std::uint32_t* arrayIQ, std::uint32_t* bufferIQ, const void* vertexIQ,
                         std::ptrdiff_t vertexSZ);

// Creates a texture from an embedded image and stores its name through `texture`. For z_png the
// image also becomes the icon of the window whose context is current. This is the loader the
// client installs for the catalogue.
void loadTexture(std::uint32_t* texture, const element_t* file);

// Makes the unit quad show the atlas square (inX, inY)..(inX + inSize, inY + inSize). Uploads into
// the bound vertex buffer (which must be mainVB) only when the area changed since the last call.
void setAtlasArea(float inX, float inY, float inSize);

// Makes the next unit-quad draw cover (offsetX, offsetY)..(offsetX + scaleX, offsetY + scaleY):
// motion = matrix * Scale(scaleX, scaleY) * Translate(offsetX / scaleX, offsetY / scaleY),
// uploaded to matrixUNI. The scales must not be 0.
void setScalePos(float scaleX, float scaleY, float offsetX, float offsetY);

// Draws the bound texture's atlas area on the unit quad over the rectangle (x, y, w, h) and counts
// the draw call; the matrix is left as set. Expects the Main program with mainVA/mainVB bound.
void drawQuad(float x, float y, float w, float h);

// Sets the Main program's colour uniform.
void setColor(float r, float g, float b, float a);

// Resets the matrix uniform to the identity and the atlas area to the whole texture.
void resetSprite();

// Draw calls since the debug overlay last reset the counter (main thread).
extern std::int32_t drawCalls;

//-----------------------------------------------------------------------------
// Start-up
//-----------------------------------------------------------------------------

// Index data, menu grid, the three programs, every buffer and vertex array but the field meshes,
// blending; installs loadTexture as the catalogue's texture loader. Runs once, right after the GL
// loader.
void prepareGpuResources();

// What only the game view draws, made when it first needs it (the first connect) and kept for every
// later connection, so the menus never hold it: the field meshes (prepareMesh) with their 18
// vertex arrays and buffers (31.5 MiB in the driver), and the eight block atlases (floorTex,
// wallTex: 1024 x 1024 each, 32 MiB in the driver). Loads the atlases (loadFieldTextures) unless
// floorTex[0] holds a texture, makes the meshes (prepareFieldMeshes) unless they are made; leaves
// mainVA and mainVB bound. Main thread, after prepareGpuResources. The field pass calls it every
// frame.
void prepareFieldResources();
void prepareFieldMeshes();
bool fieldResourcesReady();

// Starts decoding the block atlases on worker threads, so they are ready when the first game frame
// uploads them; the connect click calls it, and the decoding overlaps the handshake. Does nothing
// while a decoding runs or once floorTex[0] holds a texture. Main thread.
void startFieldImageDecoding();

// Uploads the block atlases in their fixed order (floorTex[0..3], then wallTex[0..3]): the images
// startFieldImageDecoding decoded (waiting for them), or decodes each here when it never ran.
// Only the bottom rows that the catalogue's blocks use are uploaded (the catalogue is built by
// then). Each call makes new textures. Main thread.
void loadFieldTextures();

// Whether `texture` is a floor atlas loadFieldTextures uploaded and found to hold only wholly opaque
// or wholly transparent texels (every floor atlas must): then the floor layer needs no blending (a
// texel either covers what is below exactly or is dropped), and the field pass draws it without,
// which changes no pixel.
bool opaqueFloorAtlas(std::uint32_t texture);

// The texels of the wall atlases (wallTex) that are opaque (alpha 255) in all four animation
// frames, as loadFieldTextures found them: `textures` the four atlases it uploaded (all 0 before,
// or when their sizes differ), each `side` texels wide and `rows` high (the rows uploaded).
struct wall_opacity_t {
    std::uint32_t textures[4] = {};
    std::uint32_t generation = 0;  // raised by every loadFieldTextures, so answers drawn from it can be kept
    int side = 0, rows = 0;
    std::vector<std::uint8_t> opaque;  // 1 where opaque in every frame; [row from the bottom * side + column]

    // Whether the texels of columns x0..x1 and rows y0..y1 (from the bottom, inclusive) are all
    // opaque in every frame; false when the record is empty or the rectangle leaves the texture.
    bool allOpaque(int x0, int y0, int x1, int y1) const;
};
const wall_opacity_t& wallOpacity();

// Worker threads that decode the interface images during start-up.
inline constexpr unsigned INTERFACE_DECODE_THREADS = 2;

// Starts decoding the interface images on worker threads. Needs no GL context: the client calls it
// before it opens the window, so decoding overlaps the window and GL start-up.
void startInterfaceImageDecoding();

// "> Loading Textures" and the interface textures (all but the block atlases), in their fixed order. Uploads the images
// startInterfaceImageDecoding decoded (waiting for them), or decodes each here when it never ran.
// Each decoded copy is freed right after its upload.
void loadInterfaceTextures();

// Uniform locations, the Main program's matrix, colour and flicker, and the clear colour.
void prepareUniforms();

// loadInterfaceTextures, then prepareUniforms: the start-up step after the catalogue is built.
void prepareTexturesAndUniforms();

}  // namespace zven
