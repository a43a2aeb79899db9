// Field renderer: keeps the 18 block meshes (gpu_resources.h) in step with the window of fields
// (`local`, world/world_state.h) and the light map (world/lighting.h), and draws the part of them
// that can be on screen.
//
// Every tile is one quad. Its position and texture rectangle come from the block catalogue (a
// block larger than one atlas cell overhangs its tile; a zone portal is centred on it), its four
// vertex lights from the light map (each vertex the brightest of the four tiles that share it, a
// floor under an opaque wall black, a floor next to one darkened).
//
// Redraw flags arrive from the network thread at three grains: a whole mesh (fieldBlockTK,
// fieldLightTK), one block (blockTK) and one tile's light (lightTK). Each flag is taken with an
// exchange to false before the data it announces is read, so a flag raised meanwhile is served
// again, never lost. Whole meshes are rebuilt at once; single blocks and tiles at most once every
// BLOCK_UPDATE_INTERVAL seconds of frame time, however many changes arrive.
//
// Locking: the CPU meshes are written while worldMutex is held (they are read from `local` and the
// light map, both world state); every upload and draw happens after it is released. The functions
// that take the lock must be called without it.
//
// Main thread only.
#pragma once

#include <cstddef>

#include "bridge/block_catalogue.h"
#include "render/gpu_resources.h"
#include "world/lighting.h"

namespace zven {

// Single blocks and tiles are refreshed once blockUpdate exceeds this many seconds.
inline constexpr float BLOCK_UPDATE_INTERVAL = 0.04f;

// Seconds of frame time since single blocks and tiles were last refreshed.
extern float blockUpdate;

// Index counts and byte offsets of the rows a field can show wherever the player stands in the
// centre field: the centre row of fields all 16384 quads, the field below its top 32 rows (quads
// 0..4095), the field above its bottom 32 rows (quads 12288..16383).
inline constexpr std::size_t PARTIAL_FIELD_INDICES = 24576;
inline constexpr std::size_t UPPER_FIELD_INDEX_BYTES = 294912;

// Half the view in tiles: the square viewport spans -1..1 and one tile is zBlock (1/32) wide.
inline constexpr int VIEW_HALF_TILES = 32;

// Tiles drawn beyond each edge of the view, so a block anchored off screen whose image overhangs
// its tile into the view is still drawn. A block of N cells reaches at most N - 1 tiles beyond its
// own tile (up for tall blocks, half that sideways, half that down for a zone portal); the
// catalogue's largest block is 4 cells.
inline constexpr int VIEW_MARGIN_TILES = 4;

// A rectangle of tiles of one field, [x0, x1) x [y0, y1) in field tile coordinates (0..128);
// empty when x0 >= x1 or y0 >= y1.
struct tile_rect_t {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The tiles of window field (lclX, lclY) that can be on screen for a player at (px, py) in the
// centre field: the view plus VIEW_MARGIN_TILES on each side, clamped to the field.
tile_rect_t visibleTiles(int lclX, int lclY, float px, float py);

// The rows a field can show wherever the player stands in the centre field (see
// PARTIAL_FIELD_INDICES): the whole centre row of fields, 32 rows of the fields above and below.
tile_rect_t fixedRows(int lclY);

// Writes the quad of block `b` (quad q of the mesh's block section) for the tile whose one-tile
// square has its lower-left corner at (posX, posY) in mesh units.
void buildBlockQuad(field_mesh_t& meshIQ, std::size_t quad, float posX, float posY, const block_st& b);

// The quad of tile block id `id` in `layer` (0 floor, 1 wall): buildBlockQuad with the catalogue's
// block, except that an empty wall tile (NO_WALL, the atlas's transparent cell) is collapsed to a
// point at the tile's corner. It would draw nothing, and most of a wall layer in the open is empty:
// a collapsed quad gives the rasteriser no fragments to shade and discard (with Mesa's software
// renderer that is most of the wall layer's cost).
// A floor quad is written as this one, or collapsed the same way where its wall hides it (see
// buildFieldBlocks).
void buildTileQuad(field_mesh_t& meshIQ, std::size_t quad, float posX, float posY, int layer, zint_t id);

// Writes the light of one vertex at meshIQ[vertexSL] (a mesh's light section) from light-map cell (posX, posY) and its
// neighbours towards the corner (offsetX, offsetY), each -1 or +1; returns vertexSL + 3. The cell
// and its neighbours must lie inside the map. Reads `map`, normally `lightMap` under worldMutex.
std::size_t applyGradient(const light_t (*map)[LIGHT_MAP_SIZE], float* meshIQ, std::size_t vertexSL, int posX,
                          int posY, int layer, int offsetX, int offsetY);

// Writes the four vertex lights of quad `quad` for map cell (mapX, mapY): the gradient inside the
// map, the cell's own flat light on its outer ring.
void buildQuadLight(const light_t (*map)[LIGHT_MAP_SIZE], field_mesh_t& meshIQ, std::size_t quad, int mapX, int mapY,
                    int layer);

// Whole-mesh rebuilds of fieldBF[lclX][lclY][layer] from `field` and `map` (CPU only).
//
// A floor hidden by its wall is not drawn: where the wall quad covers the whole tile with texels
// that are opaque in every frame of the wall atlases (decided per wall from the atlases'
// pixels, hidesTile in the source), the floor quad of that tile, if it lies within the tile, is
// collapsed like an empty wall tile. The picture is the same pixel for pixel (an opaque texel
// blends to the wall's own colour), and the rasteriser shades a cavern's floor no more. The
// floor layer follows what the wall mesh holds, recorded per tile when the walls are built: a
// wall build returns true when that changed anywhere in the field, and the field pass serves the
// walls before the floors and raises the floor flags of the tiles concerned, so a mined wall
// shows its floor (whose light is kept up to date all along) in the same frame.
bool buildFieldBlocks(const field_t& field, int lclX, int lclY, int layer);
void buildFieldLight(const light_t (*map)[LIGHT_MAP_SIZE], int lclX, int lclY, int layer);

// Turns the culling of hidden floors on (the default) or off, for tests and benchmarks that
// compare the two: raises every whole-mesh block flag and forgets the still view.
void setHiddenFloorCulling(bool on);

// Serves the flags of one mesh, uploads what changed and draws it. A section uploaded whole has
// its CPU pages released (releaseMeshPages) right after. Expects the Field program in use
// with its matrix set and the layer's atlas bound; leaves that mesh's vertex array and buffer
// bound. Takes worldMutex while it reads the world. Only the quads of the tiles in `draw` are
// drawn (one draw call: a single index range when whole rows are drawn, one range per row
// otherwise); the three-argument form draws fixedRows(lclY).
void renderField(int lclX, int lclY, int layerIQ, const tile_rect_t& draw);
void renderField(int lclX, int lclY, int layerIQ);

// The four fields drawn for a player at (px, py) in the centre field, in drawing order: the centre
// field, its horizontal neighbour, its vertical neighbour, the diagonal one between them.
struct field_slot_t {
    int lclX, lclY;
};
void fieldPassOrder(float px, float py, field_slot_t out[4]);

// The field pass of the in-game frame: Field program and matrix, the atlas frame of this frame,
// blockUpdate, the flags of the eight drawn meshes served (the four wall meshes first), the
// throttle reset, then the floor layer
// and the wall layer of the four fields (each only its visibleTiles).
//
// A still view is drawn once and then copied: when nothing the picture depends on has changed
// since the last pass (no mesh change, the same player position, matrix, atlas frame, viewport,
// target and clear colour), the pass draws the layers into a target of its own and copies that
// onto the frame from then on, until something changes. The picture is the same pixel for pixel:
// the copy holds the viewport's rectangle at the same window coordinates. The pass expects to be
// the first drawing on a target cleared with the current clear colour, as the frame loop does.
// Reads the own entity's position under worldMutex; call it without the lock.
void renderFieldPass();

// Forgets the still view, so the next pass draws afresh. For a caller that changes what the pass
// draws behind its back (the contents of an atlas texture, say).
void dropFieldView();

// What renderField has rebuilt since start: a probe for tests and the debug overlay.
struct field_stats_t {
    long wholeBlockBuilds;   // whole-mesh position and texture rebuilds
    long wholeLightBuilds;   // whole-mesh light rebuilds
    long refreshPasses;      // passes over the single-block and single-tile flags
    long singleBlocks;       // single quads rebuilt
    long singleLights;       // single tile lights rebuilt
    long viewFills;          // still views drawn into the pass's own target
    long viewCopies;         // frames whose field picture was copied from it
};
extern field_stats_t fieldStats;

}  // namespace zven
