// Block catalogue: what every floor (layer 0) and wall (layer 1) block looks like, what light it
// lets through and gives, what it sounds like when it goes, what it is worth and what it does.
//
// The table block[2][65536] is indexed directly by layer and any 16-bit block identifier; 24 floors
// and 124 walls are defined and every other entry stays all zero (opaque, no image, no light).
// makeBlocks fills it once at start-up (through libMain, catalogue.h) and everything reads it
// afterwards without locks. The server shares the record in form and runs the block behaviour;
// the behaviour hooks (main, usage, stepOn, a component's main) are null in every entry here.
//
// Depends on: zven_types.h, the embedded sounds (elements.h), zven_util (nonsense).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/element.h"
#include "bridge/zven_types.h"

namespace zven {

// Behaviour hook of a block, run by the server: field, x, y, layer, the entity involved, extra data.
using block_fp = void (*)(field_t*, std::int32_t, std::int32_t, std::int32_t, entity_t*, void*);
// Behaviour of a wire component, run by the server.
using component_fp = void (*)(field_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, void*, void*);

inline constexpr std::size_t HOVER_TEXT_SZ = 32;

struct portal_st {
    zint_t destination;              // zone_e
    char hoverText[HOVER_TEXT_SZ];   // zero-terminated
};

struct lootbox_st {
    zint_t key;
    char hoverText[HOVER_TEXT_SZ];
    const group_st* lootTable;
    std::int32_t lootAmount;
};

// A TIME_CHECK block turns into `successor` after `duration` seconds.
struct timeCheck_st {
    std::uint64_t duration;
    zint_t successor;
};

// A wire piece takes its input from the tile at (inputX, inputY) relative to itself.
struct component_st {
    std::int32_t inputX, inputY;
    component_fp main;
};

// Distance from the port within which a player may return to it.
struct portstone_st {
    std::uint32_t radius;
};

// Subtype data; which member applies follows from the subtype or the block itself.
union block_sub {
    zint_t litSelf;             // unlit lamps: their lit form
    zint_t decomposite;         // CROP: what harvesting leaves
    portal_st portal;           // ZONE_PORTAL
    lootbox_st lootbox;         // LOOTBOX
    timeCheck_st timeCheck;     // TIME_CHECK
    std::uint64_t decay;        // CACTUS_STEPTRAP
    std::uint64_t zEnergy;      // FOOD: below this zEnergy, eating heals more
    component_st Component;     // COMPONENT
    portstone_st Portstone;     // portstones, and NO_WALL for a port set without one
};

struct block_st {
    float friction;
    bool transparent;            // light and sight pass the wall
    float texX, texY;            // corner of the image in the layer's atlas (cells × blockT)
    float sizeX, sizeY;          // extent of the image (cells × blockT)
    zint_t direction;            // quarter turns, 0 to 3
    const element_t* mine_sound; // played where the block disappears; null for silence
    light_ctx light;             // range 1 and black: no light
    std::uint64_t zEnergy;
    const group_st* placeable;   // floors the block may be placed on, or null
    block_fp main, usage, stepOn;
    std::int32_t mine_criterion; // criterion_e advanced by mining it, NO_CRITERION if none
    zint_t subType;              // blockType_e
    block_sub sub;
};

// The catalogue and its builder cursors.
extern block_st block[2][MAX_BLOCK_ID];
extern zint_t layerEX;       // the layer makeBlock writes into
extern block_st* blockEX;    // the entry written last

// Constant groups. The client reads none of them; unbreakableBlock is referenced by no entry.
extern const group_st cropPlaceable;       // {SOIL}
extern const group_st waterCropPlaceable;  // {WATER}
extern const group_st aridisLootTable;     // {0}
extern const group_st unbreakableBlock;    // {4, 3}

// Fills block[layerEX][blockSL] with the given values (cell counts are scaled by blockT), no light,
// direction 0, null main and stepOn, and points blockEX at it. The sub data is left as it is.
void makeBlock(zint_t blockSL, float inFriction, bool inTransparent, std::int32_t inTexX,
               std::int32_t inTexY, std::int32_t inSizeX, std::int32_t inSizeY,
               const element_t* mine_sound, std::uint64_t inEnergy, const group_st* inPlaceable,
               std::int32_t inType, block_fp inUsage, std::int32_t inMine);

// An opaque 1 × 1 block with no placeable group and no usage hook.
void makeFloor(zint_t blockSL, float inFriction, std::int32_t inTexX, std::int32_t inTexY,
               const element_t* mine_sound, std::uint64_t inEnergy, std::int32_t inType,
               std::int32_t inMine);

// A 2 × 2 ZONE_PORTAL to zone inDest with a soft purple light. inText is cut to fit the hover text.
void makePortal(zint_t blockSL, zint_t inDest, const char* inText);

// An opaque LOOTBOX with the given hover text, loot table and amount; its key stays 0.
void makeLootbox(zint_t blockSL, const char* inText, const group_st* inLootTable, std::int32_t inLootAmount);

// A silent FOOD block whose sub zEnergy is the level below which eating it heals more.
void makeFood(zint_t blockSL, std::int32_t texX, std::int32_t texY, std::uint64_t zEnergy);

// Wire pieces (COMPONENT, metal sound, zEnergy 140). The straight piece reports nonsense 558 for a
// direction outside 0..3 and keeps input (0, 0); the corner piece keeps (0, 0) silently.
void makeStraightWire(zint_t blockSL, std::int32_t direction);
void makeCornerWire(zint_t blockSL, std::int32_t direction);

// Makes the 24 floors and 124 walls.
void makeBlocks();

}  // namespace zven
