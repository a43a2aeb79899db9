// Field renderer; see field_renderer.h.
#include "render/field_renderer.h"

#include <cglm/cglm.h>
#include <glad/gl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "bridge/frame_clock.h"
#include "bridge/shared_state.h"
#include "render/gpu_resources.h"
#include "world/world_state.h"

namespace zven {

float blockUpdate = 0.0f;
field_stats_t fieldStats{};

namespace {

constexpr std::size_t BLOCK_BYTES = sizeof(field_mesh_t::vertex);       // 786432
constexpr std::size_t QUAD_BLOCK_BYTES = 4 * sizeof(field_vertex_t);      // 48
constexpr std::size_t LIGHT_OFFSET = offsetof(field_mesh_t, light);       // 786432
constexpr std::size_t LIGHT_BYTES = sizeof(field_mesh_t::light);          // 786432
constexpr std::size_t QUAD_LIGHT_BYTES = 12 * sizeof(float);              // 48

constexpr int LAST = LIGHT_MAP_SIZE - 1;

std::size_t quadOf(int blockX, int blockY) {
    return static_cast<std::size_t>((FIELD_SIZE - 1 - blockY) * FIELD_SIZE + (FIELD_SIZE - 1 - blockX));
}

// Lower-left corner of tile (blockX, blockY) of window field (lclX, lclY), in mesh units.
float tileX(int lcl, int block) { return 4.0f * static_cast<float>(lcl) - 6.0f + static_cast<float>(block) * zBlock; }

// The quads whose flags a refresh pass took, kept between the copy under the lock and the uploads.
std::size_t pendingBlocks[FIELD_QUADS];
std::size_t pendingLights[FIELD_QUADS];

// Draws the quads of the tiles in `r` from the bound field mesh. Quads run row by row from the top
// row down, each row from its right end: whole rows are one index range, part rows one range each.
void drawTiles(const tile_rect_t& r) {
    if (r.empty()) return;
    constexpr std::size_t INDICES_PER_QUAD = 6, BYTES_PER_QUAD = INDICES_PER_QUAD * sizeof(GLuint);
    if (r.x0 == 0 && r.x1 == FIELD_SIZE) {
        const std::size_t first = quadOf(FIELD_SIZE - 1, r.y1 - 1);
        const std::size_t quads = static_cast<std::size_t>(r.y1 - r.y0) * FIELD_SIZE;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * INDICES_PER_QUAD), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * BYTES_PER_QUAD));
    } else {
        static GLsizei counts[FIELD_SIZE];
        static const void* offsets[FIELD_SIZE];
        const GLsizei count = static_cast<GLsizei>(static_cast<std::size_t>(r.x1 - r.x0) * INDICES_PER_QUAD);
        GLsizei rows = 0;
        for (int blockY = r.y1 - 1; blockY >= r.y0; --blockY, ++rows) {
            counts[rows] = count;
            offsets[rows] = reinterpret_cast<const void*>(quadOf(r.x1 - 1, blockY) * BYTES_PER_QUAD);
        }
        glMultiDrawElements(GL_TRIANGLES, counts, GL_UNSIGNED_INT, offsets, rows);
    }
    ++drawCalls;
}

}  // namespace

namespace {

// What a block's quad holds apart from where its tile lies: the corners' offsets from the tile's
// lower-left corner in FIELD_POSITION_UNIT, the corners' atlas coordinates and the atlas
// rectangle in cells. Quads of one block differ only by their tile, so a whole rebuild makes this
// once per run of equal blocks.
struct quad_template {
    std::int32_t dx[2], dy[2];  // left and right, lower and upper
    std::uint16_t u[4], v[4];   // lower-left, upper-left, upper-right, lower-right
    std::uint8_t cell[4];
};

quad_template blockTemplate(const block_st& b) {
    quad_template t{};
    const float e = 2.0f * (b.sizeX - blockT);
    const std::int32_t left = -toFieldPosition(e), lower = b.subType == ZONE_PORTAL ? left : 0;
    t.dx[0] = left;
    t.dx[1] = left + toFieldPosition(4.0f * b.sizeX);
    t.dy[0] = lower;
    t.dy[1] = lower + toFieldPosition(4.0f * b.sizeY);
    // The atlas rectangle's sides, and which side each corner takes by direction: the corners
    // fillVertices (directions 0 and 2) and fillHorizontal (1 and 3) write.
    const std::uint16_t u[2] = {toFieldTexture(b.texX), toFieldTexture(b.texX + b.sizeX)};
    const std::uint16_t v[2] = {toFieldTexture(b.texY), toFieldTexture(b.texY + b.sizeY)};
    static constexpr std::uint8_t sideU[4][4] = {{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}};
    static constexpr std::uint8_t sideV[4][4] = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}};
    const int d = b.direction >= 1 && b.direction <= 3 ? b.direction : 0;
    for (int k = 0; k < 4; ++k) {
        t.u[k] = u[sideU[d][k]];
        t.v[k] = v[sideV[d][k]];
    }
    t.cell[0] = toAtlasCell(b.texX);
    t.cell[1] = toAtlasCell(b.texY);
    t.cell[2] = toAtlasCell(b.texX + b.sizeX);
    t.cell[3] = toAtlasCell(b.texY + b.sizeY);
    return t;
}

// An empty wall tile: every corner on the tile's corner, no atlas area.
constexpr quad_template COLLAPSED{};

quad_template tileTemplate(int layer, zint_t id) {
    return layer == 1 && id == NO_WALL ? COLLAPSED : blockTemplate(block[layer][id]);
}

// One tile's side in FIELD_POSITION_UNIT.
const std::int32_t TILE = toFieldPosition(zBlock);

bool cullHiddenFloors = true;

// Whether the wall quad `t` hides its whole tile: it covers the tile, and every texel the fragment
// stage can sample over the tile is opaque in every frame of the wall atlases. Alpha 255 blends
// to exactly the wall's colour whatever lies below, and the light scales only the colour, so the
// floor under such a wall never shows. Decided from the atlases loadFieldTextures uploaded; false
// while wallTex holds others (the tests' own), and while culling is off.
bool hidesTile(const quad_template& t) {
    const wall_opacity_t& o = wallOpacity();
    if (!cullHiddenFloors || o.opaque.empty() || !std::equal(o.textures, o.textures + 4, wallTex)) return false;
    if (t.dx[0] > 0 || t.dx[1] < TILE || t.dy[0] > 0 || t.dy[1] < TILE) return false;
    // The atlas coordinate is affine over the quad (a rectangle on a turned rectangle): its extremes
    // over the tile lie at the tile's corners.
    const double side = o.side;
    double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
    for (const std::int32_t x : {0, TILE})
        for (const std::int32_t y : {0, TILE}) {
            const double s = static_cast<double>(x - t.dx[0]) / (t.dx[1] - t.dx[0]);
            const double r = static_cast<double>(y - t.dy[0]) / (t.dy[1] - t.dy[0]);
            const double u = t.u[0] + s * (t.u[3] - t.u[0]) + r * (t.u[1] - t.u[0]);
            const double v = t.v[0] + s * (t.v[3] - t.v[0]) + r * (t.v[1] - t.v[0]);
            uMin = std::min(uMin, u);
            uMax = std::max(uMax, u);
            vMin = std::min(vMin, v);
            vMax = std::max(vMax, v);
        }
    // The texels the fragment stage takes there (column floor(u w), row ceil(v w) - 1 from the
    // bottom), a texel wider on each side for the interpolation's rounding, then clamped into the
    // block's rectangle as the stage clamps them (fieldVS.glsl, fieldFS.glsl).
    const double scale = side * FIELD_TEXTURE_UNIT;
    const int colLo = static_cast<int>(std::floor(uMin * scale)) - 1, colHi = static_cast<int>(std::floor(uMax * scale)) + 1;
    const int rowLo = static_cast<int>(std::ceil(vMin * scale)) - 2, rowHi = static_cast<int>(std::ceil(vMax * scale));
    const double cellTexels = side / FIELD_SIZE;
    auto bounds = [&](std::uint8_t lowCell, std::uint8_t highCell, int size, int& lo, int& hi) {
        lo = static_cast<int>(std::floor(lowCell * cellTexels));
        hi = std::max(static_cast<int>(std::ceil(highCell * cellTexels)) - 1, lo);
        lo = std::clamp(lo, 0, size - 1);
        hi = std::clamp(hi, 0, size - 1);
    };
    int x0, x1, y0, y1;
    bounds(t.cell[0], t.cell[2], o.side, x0, x1);
    bounds(t.cell[1], t.cell[3], o.rows, y0, y1);
    return o.allOpaque(std::clamp(colLo, x0, x1), std::clamp(rowLo, y0, y1), std::clamp(colHi, x0, x1),
                       std::clamp(rowHi, y0, y1));
}

// hidesTile for the quad of wall `id`, worked out once per identifier: the answer depends only on
// the block's template, the atlases loaded and bound and the switch, and a whole wall build meets
// thousands of changes of identifier along its rows.
bool wallHidesTile(zint_t id) {
    static std::vector<std::int8_t> known;  // per identifier: -1 not yet asked, else the answer
    static std::uint32_t generation = 0, textures[4] = {};
    static bool culling = false;
    const wall_opacity_t& o = wallOpacity();
    if (known.empty() || generation != o.generation || culling != cullHiddenFloors ||
        !std::equal(textures, textures + 4, wallTex)) {
        known.assign(MAX_BLOCK_ID, -1);
        generation = o.generation;
        culling = cullHiddenFloors;
        std::copy(wallTex, wallTex + 4, textures);
    }
    std::int8_t& answer = known[id];
    if (answer < 0) answer = hidesTile(tileTemplate(1, id)) ? 1 : 0;
    return answer == 1;
}

// Whether a floor quad lies within its own tile, so that a wall hiding the tile hides all of it.
bool insideTile(const quad_template& t) { return t.dx[0] >= 0 && t.dx[1] <= TILE && t.dy[0] >= 0 && t.dy[1] <= TILE; }

// Per tile of each window field, whether the quad the wall mesh holds there hides the tile: the
// floor meshes are built from this rather than from the world's wall, so a floor is never missing
// where its wall has not yet been drawn, nor drawn for nothing where the wall stands.
bool wallHides[3][3][FIELD_SIZE][FIELD_SIZE];

// Records the wall quad of one tile; true when whether it hides the tile changed.
bool recordWall(int lclX, int lclY, int blockX, int blockY, bool hides) {
    bool& held = wallHides[lclX][lclY][blockX][blockY];
    const bool changed = held != hides;
    held = hides;
    return changed;
}

// The template of the floor quad of a tile: collapsed where the wall hides the whole floor quad.
quad_template floorTemplate(const quad_template& floor, bool hidden) { return hidden && insideTile(floor) ? COLLAPSED : floor; }

std::int16_t clampPosition(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

// Writes quad `quad` from a template for the tile whose lower-left corner is (x, y) in
// FIELD_POSITION_UNIT.
void writeQuad(field_mesh_t& mesh, std::size_t quad, std::int32_t x, std::int32_t y, const quad_template& t) {
    static constexpr std::uint8_t cornerX[4] = {0, 0, 1, 1}, cornerY[4] = {0, 1, 1, 0};
    field_vertex_t* out = mesh.vertex + 4 * quad;
    for (int k = 0; k < 4; ++k) {
        out[k].x = clampPosition(x + t.dx[cornerX[k]]);
        out[k].y = clampPosition(y + t.dy[cornerY[k]]);
        out[k].u = t.u[k];
        out[k].v = t.v[k];
        std::memcpy(out[k].cell, t.cell, sizeof t.cell);
    }
}

}  // namespace

void buildBlockQuad(field_mesh_t& meshIQ, std::size_t quad, float posX, float posY, const block_st& b) {
    writeQuad(meshIQ, quad, toFieldPosition(posX), toFieldPosition(posY), blockTemplate(b));
}

void buildTileQuad(field_mesh_t& meshIQ, std::size_t quad, float posX, float posY, int layer, zint_t id) {
    writeQuad(meshIQ, quad, toFieldPosition(posX), toFieldPosition(posY), tileTemplate(layer, id));
}

std::size_t applyGradient(const light_t (*map)[LIGHT_MAP_SIZE], float* meshIQ, std::size_t vertexSL, int posX,
                          int posY, int layer, int offsetX, int offsetY) {
    const light_t& own = map[posX][posY];
    float* out = meshIQ + vertexSL;
    if (layer == 0 && own.shade) {
        out[0] = out[1] = out[2] = -1.0f;
        return vertexSL + 3;
    }
    const light_t& side = map[posX + offsetX][posY];
    const light_t& vertical = map[posX][posY + offsetY];
    const light_t& corner = map[posX + offsetX][posY + offsetY];
    float r = std::max(std::max(own.red, side.red), std::max(vertical.red, corner.red));
    float g = std::max(std::max(own.green, side.green), std::max(vertical.green, corner.green));
    float b = std::max(std::max(own.blue, side.blue), std::max(vertical.blue, corner.blue));
    if (layer == 0 && (side.shade || vertical.shade || corner.shade)) {
        r *= 0.625f;
        g *= 0.625f;
        b *= 0.625f;
    }
    out[0] = r;
    out[1] = g;
    out[2] = b;
    return vertexSL + 3;
}

void buildQuadLight(const light_t (*map)[LIGHT_MAP_SIZE], field_mesh_t& meshIQ, std::size_t quad, int mapX, int mapY,
                    int layer) {
    float* light = meshIQ.light;
    std::size_t slot = 12 * quad;
    if (mapX == 0 || mapY == 0 || mapX == LAST || mapY == LAST) {
        const light_t& own = map[mapX][mapY];
        for (int v = 0; v < 4; ++v) {
            light[slot++] = own.red;
            light[slot++] = own.green;
            light[slot++] = own.blue;
        }
        return;
    }
    slot = applyGradient(map, light, slot, mapX, mapY, layer, -1, -1);
    slot = applyGradient(map, light, slot, mapX, mapY, layer, -1, +1);
    slot = applyGradient(map, light, slot, mapX, mapY, layer, +1, +1);
    applyGradient(map, light, slot, mapX, mapY, layer, +1, -1);
}

bool buildFieldBlocks(const field_t& field, int lclX, int lclY, int layer) {
    field_mesh_t& mesh = fieldBF[lclX][lclY][layer];
    populateMeshPages(mesh.vertex, BLOCK_BYTES);
    // Tile corners on the grid: 4 lcl - 6 screen units plus 1/32 per tile, exact in whole units.
    const std::int32_t tile = TILE;
    const std::int32_t originX = toFieldPosition(tileX(lclX, 0)), originY = toFieldPosition(tileX(lclY, 0));
    const bool walls = layer == 1;
    zint_t last = 0;
    quad_template t = tileTemplate(layer, last);
    bool hides = walls && wallHidesTile(last), changed = false;
    quad_template hidden = floorTemplate(t, true);
    for (int blockY = 0; blockY < FIELD_SIZE; ++blockY) {
        const std::int32_t y = originY + blockY * tile;
        for (int blockX = 0; blockX < FIELD_SIZE; ++blockX) {
            const zint_t id = field.block[blockX][blockY][layer];
            if (id != last) {
                last = id;
                t = tileTemplate(layer, id);
                if (walls) hides = wallHidesTile(id);
                else hidden = floorTemplate(t, true);
            }
            if (walls) {
                changed = recordWall(lclX, lclY, blockX, blockY, hides) || changed;
                writeQuad(mesh, quadOf(blockX, blockY), originX + blockX * tile, y, t);
            } else {
                writeQuad(mesh, quadOf(blockX, blockY), originX + blockX * tile, y,
                          wallHides[lclX][lclY][blockX][blockY] ? hidden : t);
            }
        }
    }
    return changed;
}

void setHiddenFloorCulling(bool on) {
    cullHiddenFloors = on;
    for (auto& column : fieldBlockTK)
        for (auto& field : column)
            for (auto& layer : field) layer.store(true);
    dropFieldView();
}

void buildFieldLight(const light_t (*map)[LIGHT_MAP_SIZE], int lclX, int lclY, int layer) {
    // Each vertex is shared by four quads: its light (the brightest of the four cells around it)
    // and whether any of those cells is shaded are found once per vertex, then handed to the four
    // quads. Vertex (vx, vy) is the corner between cells vx - 1 .. vx and vy - 1 .. vy of the field.
    static float vertexLight[FIELD_SIZE + 1][FIELD_SIZE + 1][3];
    static bool vertexShade[FIELD_SIZE + 1][FIELD_SIZE + 1];
    const int baseX = lclX * FIELD_SIZE, baseY = lclY * FIELD_SIZE;
    for (int vx = 0; vx <= FIELD_SIZE; ++vx) {
        const int x0 = std::max(baseX + vx - 1, 0), x1 = std::min(baseX + vx, LAST);
        for (int vy = 0; vy <= FIELD_SIZE; ++vy) {
            const int y0 = std::max(baseY + vy - 1, 0), y1 = std::min(baseY + vy, LAST);
            const light_t &a = map[x0][y0], &b = map[x1][y0], &c = map[x0][y1], &d = map[x1][y1];
            float* out = vertexLight[vx][vy];
            out[0] = std::max(std::max(d.red, b.red), std::max(c.red, a.red));
            out[1] = std::max(std::max(d.green, b.green), std::max(c.green, a.green));
            out[2] = std::max(std::max(d.blue, b.blue), std::max(c.blue, a.blue));
            vertexShade[vx][vy] = a.shade || b.shade || c.shade || d.shade;
        }
    }
    field_mesh_t& mesh = fieldBF[lclX][lclY][layer];
    populateMeshPages(mesh.light, LIGHT_BYTES);
    const bool floorLayer = layer == 0;
    for (int blockY = 0; blockY < FIELD_SIZE; ++blockY) {
        const int mapY = baseY + blockY;
        for (int blockX = 0; blockX < FIELD_SIZE; ++blockX) {
            const int mapX = baseX + blockX;
            const std::size_t quad = quadOf(blockX, blockY);
            if (mapX == 0 || mapY == 0 || mapX == LAST || mapY == LAST) {
                buildQuadLight(map, mesh, quad, mapX, mapY, layer);
                continue;
            }
            float* out = mesh.light + 12 * quad;
            if (floorLayer && map[mapX][mapY].shade) {
                std::fill(out, out + 12, -1.0f);
                continue;
            }
            const int corners[4][2] = {{blockX, blockY}, {blockX, blockY + 1}, {blockX + 1, blockY + 1}, {blockX + 1, blockY}};
            for (const auto& corner : corners) {
                const float* light = vertexLight[corner[0]][corner[1]];
                const float dim = floorLayer && vertexShade[corner[0]][corner[1]] ? 0.625f : 1.0f;
                *out++ = light[0] * dim;
                *out++ = light[1] * dim;
                *out++ = light[2] * dim;
            }
        }
    }
}

namespace {

// Serves the flags of one mesh and uploads what changed; true when anything did. Leaves the mesh's
// buffer bound.
bool serveField(int lclX, int lclY, int layerIQ) {
    glBindBuffer(GL_ARRAY_BUFFER, fieldVB[lclX][lclY][layerIQ]);
    field_mesh_t& mesh = fieldBF[lclX][lclY][layerIQ];

    // Take the flags first: whatever they announce was stored before they were raised, so the
    // reads below see it, and a flag raised from here on stays up for the next frame.
    const bool wholeBlocks = fieldBlockTK[lclX][lclY][layerIQ].exchange(false, std::memory_order_acq_rel);
    std::size_t blockCount = 0, lightCount = 0;
    const bool refresh = !wholeBlocks && blockUpdate > BLOCK_UPDATE_INTERVAL;
    if (refresh) {
        ++fieldStats.refreshPasses;
        for (int blockY = FIELD_SIZE - 1; blockY >= 0; --blockY) {
            for (int blockX = FIELD_SIZE - 1; blockX >= 0; --blockX) {
                std::atomic<bool>& flag = blockTK[lclX][lclY][blockX][blockY][layerIQ];
                if (flag.load(std::memory_order_relaxed) && flag.exchange(false, std::memory_order_acq_rel))
                    pendingBlocks[blockCount++] = quadOf(blockX, blockY);
            }
        }
        for (int blockY = FIELD_SIZE - 1; blockY >= 0; --blockY) {
            for (int blockX = FIELD_SIZE - 1; blockX >= 0; --blockX) {
                std::atomic<bool>& flag = lightTK[lclX * FIELD_SIZE + blockX][lclY * FIELD_SIZE + blockY][layerIQ];
                if (flag.load(std::memory_order_relaxed) && flag.exchange(false, std::memory_order_acq_rel))
                    pendingLights[lightCount++] = quadOf(blockX, blockY);
            }
        }
    }
    const bool wholeLight = fieldLightTK[lclX][lclY][layerIQ].exchange(false, std::memory_order_acq_rel);

    if (wholeBlocks || wholeLight || blockCount > 0 || lightCount > 0) {
        std::lock_guard<std::mutex> lock(worldMutex);
        const field_t& field = local[lclX][lclY];
        // A wall that starts or stops hiding its tile changes the floor quad there: the walls are
        // served before the floors, so the floor follows in the same pass.
        if (wholeBlocks && buildFieldBlocks(field, lclX, lclY, layerIQ))
            fieldBlockTK[lclX][lclY][0].store(true, std::memory_order_relaxed);
        for (std::size_t i = 0; i < blockCount; ++i) {
            const std::size_t q = pendingBlocks[i];
            const int blockX = FIELD_SIZE - 1 - static_cast<int>(q % FIELD_SIZE);
            const int blockY = FIELD_SIZE - 1 - static_cast<int>(q / FIELD_SIZE);
            const zint_t id = field.block[blockX][blockY][layerIQ];
            const float x = tileX(lclX, blockX), y = tileX(lclY, blockY);
            if (layerIQ == 1) {
                buildTileQuad(mesh, q, x, y, 1, id);
                if (recordWall(lclX, lclY, blockX, blockY, wallHidesTile(id)))
                    blockTK[lclX][lclY][blockX][blockY][0].store(true, std::memory_order_relaxed);
            } else {
                writeQuad(mesh, q, toFieldPosition(x), toFieldPosition(y),
                          floorTemplate(tileTemplate(0, id), wallHides[lclX][lclY][blockX][blockY]));
            }
        }
        for (std::size_t i = 0; i < lightCount; ++i) {
            const std::size_t q = pendingLights[i];
            const int blockX = FIELD_SIZE - 1 - static_cast<int>(q % FIELD_SIZE);
            const int blockY = FIELD_SIZE - 1 - static_cast<int>(q / FIELD_SIZE);
            buildQuadLight(lightMap, mesh, q, lclX * FIELD_SIZE + blockX, lclY * FIELD_SIZE + blockY, layerIQ);
        }
        if (wholeLight) buildFieldLight(lightMap, lclX, lclY, layerIQ);
    }

    // Uploads, with the lock released.
    if (wholeBlocks) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, BLOCK_BYTES, mesh.vertex);
        releaseMeshPages(mesh.vertex, BLOCK_BYTES);
        ++fieldStats.wholeBlockBuilds;
    }
    for (std::size_t i = 0; i < blockCount; ++i) {
        const std::size_t q = pendingBlocks[i];
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(QUAD_BLOCK_BYTES * q), QUAD_BLOCK_BYTES,
                        mesh.vertex + 4 * q);
    }
    fieldStats.singleBlocks += static_cast<long>(blockCount);
    for (std::size_t i = 0; i < lightCount; ++i) {
        const std::size_t q = pendingLights[i];
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(LIGHT_OFFSET + QUAD_LIGHT_BYTES * q), QUAD_LIGHT_BYTES,
                        mesh.light + 12 * q);
    }
    fieldStats.singleLights += static_cast<long>(lightCount);
    if (wholeLight) {
        glBufferSubData(GL_ARRAY_BUFFER, LIGHT_OFFSET, LIGHT_BYTES, mesh.light);
        releaseMeshPages(mesh.light, LIGHT_BYTES);
        ++fieldStats.wholeLightBuilds;
    }
    return wholeBlocks || wholeLight || blockCount > 0 || lightCount > 0;
}

}  // namespace

void renderField(int lclX, int lclY, int layerIQ, const tile_rect_t& draw) {
    serveField(lclX, lclY, layerIQ);
    glBindVertexArray(fieldVA[lclX][lclY][layerIQ]);
    drawTiles(draw);
}

void renderField(int lclX, int lclY, int layerIQ) { renderField(lclX, lclY, layerIQ, fixedRows(lclY)); }

tile_rect_t fixedRows(int lclY) {
    if (lclY == 1) return {0, 0, FIELD_SIZE, FIELD_SIZE};
    const int rows = static_cast<int>(PARTIAL_FIELD_INDICES / 6 / FIELD_SIZE);
    if (lclY == 0) return {0, FIELD_SIZE - rows, FIELD_SIZE, FIELD_SIZE};
    return {0, 0, FIELD_SIZE, rows};
}

tile_rect_t visibleTiles(int lclX, int lclY, float px, float py) {
    // Tile b of the field lies b + FIELD_SIZE * (lcl - 1) - p tiles from the player; it can show if
    // that square, widened by the margin, overlaps the view.
    auto span = [](int lcl, float p, int& lo, int& hi) {
        const float reach = static_cast<float>(VIEW_HALF_TILES + VIEW_MARGIN_TILES);
        const float base = p - static_cast<float>(FIELD_SIZE * (lcl - 1));
        // Clamped as floats before the conversion: fmax/fmin also turn a NaN into 0.
        const float size = static_cast<float>(FIELD_SIZE);
        lo = static_cast<int>(std::fmin(std::fmax(std::floor(base - reach), 0.0f), size));
        hi = static_cast<int>(std::fmin(std::fmax(std::ceil(base + reach), 0.0f), size));
    };
    tile_rect_t r{};
    span(lclX, px, r.x0, r.x1);
    span(lclY, py, r.y0, r.y1);
    return r;
}

void fieldPassOrder(float px, float py, field_slot_t out[4]) {
    const int side = px < 64.0f ? 0 : 2;
    const int vertical = py < 64.0f ? 0 : 2;
    out[0] = {1, 1};
    out[1] = {side, 1};
    out[2] = {1, vertical};
    out[3] = {side, vertical};
}

namespace {

// Everything the field pass's picture depends on besides the meshes: the view's place and matrix,
// the atlases of this frame, where it is drawn and what the target was cleared to.
struct field_view_key {
    float px = 0.0f, py = 0.0f;
    float motion[9] = {};
    GLuint floor = 0, wall = 0;
    GLint viewport[4] = {};
    GLint target = -1;
    float clear[4] = {};
    bool operator==(const field_view_key&) const = default;
};

// The still view: the field pass's picture kept in a target of our own while nothing it depends on
// changes, and copied onto the frame instead of drawn again. With Mesa's software renderer the two
// block layers cost most of a frame (every pixel of the floor, every wall tile, and the vertex
// stage of some 40 000 vertices on the main thread), and the copy costs about as much as a clear.
// A view that changes every frame (the player walking) is drawn directly, as if there were no
// cache: it is filled on the second frame in a row with the same key, and used from the third.
struct field_view_cache {
    GLuint framebuffer = 0, colour = 0;
    GLint width = 0, height = 0;  // covers the viewport rectangle at its place in the target
    bool filled = false;
    field_view_key last{};
    bool lastSet = false;
};
field_view_cache viewCache;

field_view_key currentKey(float px, float py, GLuint floor, GLuint wall) {
    field_view_key k;
    k.px = px;
    k.py = py;
    std::memcpy(k.motion, motion, sizeof k.motion);
    k.floor = floor;
    k.wall = wall;
    glGetIntegerv(GL_VIEWPORT, k.viewport);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &k.target);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, k.clear);
    return k;
}

// Makes (or resizes) the cache's target so that it holds the viewport's rectangle at the same
// window coordinates as the frame's target: the same pixels then rasterise exactly alike.
bool prepareViewTarget(const field_view_key& k) {
    const GLint width = k.viewport[0] + k.viewport[2], height = k.viewport[1] + k.viewport[3];
    if (k.viewport[2] <= 0 || k.viewport[3] <= 0) return false;
    field_view_cache& c = viewCache;
    if (c.framebuffer == 0) {
        glGenFramebuffers(1, &c.framebuffer);
        glGenRenderbuffers(1, &c.colour);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.framebuffer);
    if (c.width != width || c.height != height) {
        glBindRenderbuffer(GL_RENDERBUFFER, c.colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.colour);
        c.width = width;
        c.height = height;
    }
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        c.width = c.height = 0;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(k.target));
        return false;
    }
    return true;
}

// Whether the frame's target can take a copy: a multisampled one cannot.
bool copyableTarget() {
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    return samples == 0;
}

void drawLayers(const field_slot_t order[4], const tile_rect_t visible[4], GLuint floor, GLuint wall) {
    // The floors are the first layer and their texels opaque or dropped: blending them would only
    // make the renderer read the target back for nothing.
    glBindTexture(GL_TEXTURE_2D, floor);
    const bool opaque = opaqueFloorAtlas(floor);
    if (opaque) glDisable(GL_BLEND);
    for (int i = 0; i < 4; ++i) {
        glBindVertexArray(fieldVA[order[i].lclX][order[i].lclY][0]);
        drawTiles(visible[i]);
    }
    if (opaque) glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, wall);
    for (int i = 0; i < 4; ++i) {
        glBindVertexArray(fieldVA[order[i].lclX][order[i].lclY][1]);
        drawTiles(visible[i]);
    }
}

}  // namespace

void dropFieldView() {
    viewCache.filled = false;
    viewCache.lastSet = false;
}

void renderFieldPass() {
    prepareFieldResources();  // the first game frame makes the meshes
    float px, py;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        px = entitySelf->posX;
        py = entitySelf->posY;
    }
    glUseProgram(fieldPS);
    vec2 shift = {2.0f - px / 32.0f, 2.0f - py / 32.0f};
    glm_mat3_copy(matrix, motion);
    glm_translate2d(motion, shift);
    glUniformMatrix3fv(matrixFLD, 1, GL_FALSE, motion[0]);

    const int frame = std::clamp(static_cast<int>(zFrameStart.tv_usec / 250000), 0, 3);
    blockUpdate += zFactor;
    field_slot_t order[4];
    fieldPassOrder(px, py, order);
    tile_rect_t visible[4];
    for (int i = 0; i < 4; ++i) visible[i] = visibleTiles(order[i].lclX, order[i].lclY, px, py);
    // Every mesh that is drawn gets its changes first; any change means a new picture. Walls
    // first: a wall that starts or stops hiding its floor raises that floor's flag.
    bool changed = false;
    for (int layer = 1; layer >= 0; --layer)
        for (int i = 0; i < 4; ++i) changed = serveField(order[i].lclX, order[i].lclY, layer) || changed;
    if (blockUpdate > BLOCK_UPDATE_INTERVAL) blockUpdate = 0.0f;

    const GLuint floor = floorTex[frame], wall = wallTex[frame];
    const field_view_key key = currentKey(px, py, floor, wall);
    field_view_cache& c = viewCache;
    const bool still = !changed && c.lastSet && key == c.last;
    c.last = key;
    c.lastSet = true;
    if (!still) {
        c.filled = false;
        drawLayers(order, visible, floor, wall);
        return;
    }
    const GLuint target = static_cast<GLuint>(key.target);
    if (!c.filled) {
        if (!copyableTarget() || !prepareViewTarget(key)) {
            drawLayers(order, visible, floor, wall);
            return;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        drawLayers(order, visible, floor, wall);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        c.filled = true;
        ++fieldStats.viewFills;
    } else {
        ++fieldStats.viewCopies;
    }
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.framebuffer);
    const GLint* v = key.viewport;
    glBlitFramebuffer(v[0], v[1], v[0] + v[2], v[1] + v[3], v[0], v[1], v[0] + v[2], v[1] + v[3],
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

}  // namespace zven
