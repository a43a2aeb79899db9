// Shared game records and enumerations.
//
// The vocabulary every subsystem speaks: scalar types, constants, enumerations and the records of
// fields, entities, players and messages. The game server shares these in form: enumeration values
// and the layout of every record that travels on the wire or to disk are binding, and the
// static_asserts at the end of this file pin them. Catalogue records (block_st, artifact_st, …)
// live with the catalogue.
//
// Index
//   [SECTION] Scalar types and constants
//   [SECTION] Short enumerations
//   [SECTION] Long enumerations (biomes, blocks, entities, criteria, artifacts)
//   [SECTION] World records
//   [SECTION] Entity records
//   [SECTION] Connection and message records
//   [SECTION] Layout checks
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

namespace zven {

//-----------------------------------------------------------------------------
// [SECTION] Scalar types and constants
//-----------------------------------------------------------------------------

using zint_t = std::uint16_t;  // block, artifact, effect, entity-type and zone identifiers, layers
using eint_t = std::int16_t;   // entity slot in the entity table
using zaio_t = std::uint8_t;   // entity renderer flags (AIO_…)

struct color_t {
    float red, green, blue, alpha;
};

// Light emitted by a block: range in tiles and colour.
struct light_ctx {
    std::int32_t range;
    float red, green, blue;
};

// Damage absorbed per damage kind (damage_e); IMMUNE absorbs all of it.
using defense_st = std::uint64_t[4];

// A constant set of identifiers (blocks or criteria), tested with inGroup.
struct group_st {
    std::uint64_t size;
    const std::int32_t* members;
};

// A user-visible text and the format code (format_e) that says which values fill it.
struct translate_t {
    const char* text;
    zint_t format;
};

inline constexpr std::int32_t ZVEN_VERSION = 111;
inline constexpr char ZVEN_BRANCH = 'S';
inline constexpr std::int32_t ZVEN_ENT_FORMAT = 111;
inline constexpr std::size_t TRUNCATED_ENTITY = 104;     // entity bytes carried by entity messages
inline constexpr std::size_t TRUNCATED_ENTITY_97 = 136;  // the longer prefix; unused by the client
inline constexpr float blockT = 0.0078125f;              // one block cell of a block atlas (1/128)
inline constexpr std::uint64_t IMMUNE = 18446744073709551615ull;

inline constexpr color_t RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr color_t ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr color_t YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr color_t GREEN{0.0f, 0.75f, 0.0f, 1.0f};
inline constexpr color_t BLUE{0.0f, 0.1f, 1.0f, 1.0f};
inline constexpr color_t PURPLE{0.75f, 0.0f, 1.0f, 1.0f};
inline constexpr color_t GRAY{0.5f, 0.5f, 0.5f, 1.0f};

// Renderer flags of an entity type.
inline constexpr zaio_t AIO_BRIGHT = 1;        // full brightness instead of the light at its position
inline constexpr zaio_t AIO_FLIPPING = 2;      // mirrored horizontally while tendX is 1
inline constexpr zaio_t AIO_TEND_ROTATE = 4;   // rotated to face (tendX, tendY)
inline constexpr zaio_t AIO_DIR_ROTATE = 8;    // rotated to face (dirX, dirY) unless AIO_TEND_ROTATE
inline constexpr zaio_t AIO_FLOATING = 16;     // bobs up and down
inline constexpr zaio_t AIO_DOUBLE_1 = 32;     // two-frame walk, 0.5 s a frame (four frames with _2)
inline constexpr zaio_t AIO_DOUBLE_2 = 64;     // two-frame walk, 0.25 s a frame
inline constexpr zaio_t AIO_ENLARGE = 128;     // drawn at twice its hit-box size

inline constexpr int FIELD_SIZE = 128;      // tiles per field side
inline constexpr int MAX_ENTITY = 10000;    // slots of the entity table
inline constexpr int MAX_ROLE_ARTIFACT = 4000;  // artifact slots per role in the catalogue table
inline constexpr int MAX_BLOCK_ID = 65536;  // block slots per layer in the catalogue table

//-----------------------------------------------------------------------------
// [SECTION] Short enumerations
//-----------------------------------------------------------------------------

enum zone_e : int { OVERWORLD = 0, CAVERN = 1 };

enum connection_ce : int { OFFLINE_NET = 0, WAITING_NET = 1, CONNECTED_NET = 2 };

enum direction_e : int {
    NORTH = 0, EAST = 1, SOUTH = 2, WEST = 3,
    NORTH_STOP = 4, EAST_STOP = 5, SOUTH_STOP = 6, WEST_STOP = 7,
};

enum role_e : int { WARRIOR = 0, EXPLORER = 1, BUILDER = 2, GARDENER = 3, ENGINEER = 4, WIZARD = 5, MAX_ROLE = 6 };

enum usage_e : int { NO_USAGE = 0, PRIMARY_USAGE = 1, SECONDARY_USAGE = 2, BLOCK_USAGE = 3 };

enum effect_e : int {
    HEALING = 0, OVEN = 1, SCORPION_VENOM = 2, BURNING = 3, ENCHANTED_HARVEST = 4, SHATTERED = 5,
    MAX_EFFECT = 6, NO_EFFECT = 7,
};

enum damage_e : int {
    GENERIC_DAMAGE = 0, ATTACK_DAMAGE = 1, VENOM_DAMAGE = 2, BURNING_DAMAGE = 3, MAX_DAMAGE = 4,
};

// Index into the key-binding array of the settings.
enum keybind_e : int {
    MOVE_NORTH = 0, MOVE_WEST = 1, MOVE_SOUTH = 2, MOVE_EAST = 3,
    INTERACT = 4, RETURN_TO_PORT = 5, OPEN_STREAM = 6, MAX_KEYBIND = 7,
};

enum event_e : int { NO_EVENT = 0, DECAY_EVENT = 1, SHOOT_FLAME_EVENT = 2, IGNITE_EVENT = 3, MAX_EVENT = 4 };

// The subType of a block: selects the meaning of its sub data.
enum blockType_e : int {
    NO_TYPE_ST = 0, FERTILE = 1, CROP = 2, ZONE_PORTAL = 3, FLUID = 4, FOOD = 5,
    LOOTBOX = 6, TIME_CHECK = 7, COMPONENT = 8, FLAMMABLE = 9,
};

// Format code of a text: which values fill its description.
enum format_e : int {
    NO_FORMAT = 0, SWORD_FORMAT = 1, BROADSWORD_FORMAT = 2, BREAKER_FORMAT = 3,
    TIMING_FORMAT = 4, NOURISH_FORMAT = 5, FISHING_FORMAT = 6, PORTSTONE_FORMAT = 7,
};

//-----------------------------------------------------------------------------
// [SECTION] Long enumerations (biomes, blocks, entities, criteria, artifacts)
//-----------------------------------------------------------------------------

// Biome of a tile.
enum biome_e : int {
    OCEAN = 0,
    SHALLAND = 1,
    BORDER_SHALLAND = 2,
    ARIDIS = 3,
    DESERT = 4,
    REDWOOD_FOREST = 5,
    SEDIMENTARY_CAVES = 6,
    KOBATINE_HILLS = 7,
    BLUEBERRY_SHALLAND = 8,
    TROPICAL_FOREST = 9,
    VOLCANO = 10,
    DESERT_CAVES = 11,
    DESERT_TEMPLE = 12,
    VOLCANIC_CAVES = 13,
    KAHRI_FOREST = 14,
    GRANITE_CAVES = 15,
    ICE_DESERT = 16,
    WEAVER_NEST = 17,
    MAX_BIOME = 18,
};

// Floor blocks, identifiers of layer 0: X(name, identifier) in identifier order, one list from
// which the enumeration and the tools' name tables (bridge/block_names.h) are made.
#define ZVEN_FLOOR_BLOCKS(X)  \
    X(NO_FLOOR, 0)            \
    X(SHALLAND_FLOOR, 1)      \
    X(SHALLAND_FLATGRASS, 2)  \
    X(WATER, 3)               \
    X(SAND, 4)                \
    X(ARIDIS_FLATGRASS, 5)    \
    X(ARIDIS_FLOOR, 6)        \
    X(REDWOOD_FLATGRASS, 7)   \
    X(REDWOOD_FLOOR, 8)       \
    X(SOIL, 9)                \
    X(LIMESTONE_FLOOR, 10)    \
    X(SANDSTONE_FLOOR, 11)    \
    X(KOBATINE_FLOOR, 12)     \
    X(KOBATINE_TILES, 13)     \
    X(TROPICAL_FLATGRASS, 14) \
    X(COFFEE_FLOOR, 15)       \
    X(LAVA, 16)               \
    X(BASALT_FLOOR, 17)       \
    X(CLAY, 18)               \
    X(SANDSTONE_TILES, 19)    \
    X(KAHRI_FLOOR, 20)        \
    X(MOSS, 21)               \
    X(GRANITE_FLOOR, 22)      \
    X(SNOW, 23)

#define ZVEN_BLOCK_ENUMERATOR(name, value) name = value,
enum floor_e : int {
    ZVEN_FLOOR_BLOCKS(ZVEN_BLOCK_ENUMERATOR)
    MAX_FLOOR = 24,
};
#undef ZVEN_BLOCK_ENUMERATOR

// Wall blocks, identifiers of layer 1: X(name, identifier) in identifier order, as the floors.
#define ZVEN_WALL_BLOCKS(X)         \
    X(NO_WALL, 0)                   \
    X(SHALLAND_WALL, 1)             \
    X(SHALLAND_GRASS, 2)            \
    X(SHALLAND_BUSH, 3)             \
    X(ARIDIS_GRASS, 4)              \
    X(ARIDIS_BUSH, 5)               \
    X(ARIDIS_WALL, 6)               \
    X(AGAVE, 7)                     \
    X(REDWOOD_WEEDS, 8)             \
    X(REDWOOD_TREE, 9)              \
    X(REDWOOD_LOG, 10)              \
    X(REDWOOD_WALL, 11)             \
    X(IMMINENT_POTATO, 12)          \
    X(POTATO, 13)                   \
    X(OVERWORLD_PORTAL, 14)         \
    X(CAVERN_PORTAL, 15)            \
    X(LIMESTONE_WALL, 16)           \
    X(STALAGMITE, 17)               \
    X(LIMESTONE_BRICKS, 18)         \
    X(BRONZE_CLUMP, 19)             \
    X(ALUMINIUM_CLUMP, 20)          \
    X(IRON_CLUMP, 21)               \
    X(ARIDIS_LOOTBOX, 22)           \
    X(COBALT_CLUMP, 23)             \
    X(NICKEL_CLUMP, 24)             \
    X(SANDSTONE_WALL, 25)           \
    X(KOBATINE_WALL, 26)            \
    X(KOBATINE_MUSHROOM, 27)        \
    X(LIMESTONE_LAMP, 28)           \
    X(LIT_LIMESTONE_LAMP, 29)       \
    X(SANDSTONE_LAMP, 30)           \
    X(LIT_SANDSTONE_LAMP, 31)       \
    X(KOBATINE_LAMP, 32)            \
    X(LIT_KOBATINE_LAMP, 33)        \
    X(IMMINENT_BLUEBERRY_BUSH, 34)  \
    X(BLUEBERRY_BUSH, 35)           \
    X(SHALLAND_FENCE, 36)           \
    X(ARIDIS_FENCE, 37)             \
    X(REDWOOD_FENCE, 38)            \
    X(SILICON_CLUMP, 39)            \
    X(TUNGSTEN_CLUMP, 40)           \
    X(WISP_LAMP, 41)                \
    X(TINY_WISP, 42)                \
    X(CALCIUM_WEAVINGS, 43)         \
    X(COFFEE_BUSH, 44)              \
    X(FERN, 45)                     \
    X(VIVO_ORCHID, 46)              \
    X(COFFEE_WALL, 47)              \
    X(BASALT_WALL, 48)              \
    X(BASALT_LAMP, 49)              \
    X(LIT_BASALT_LAMP, 50)          \
    X(IMMINENT_SPINACH, 51)         \
    X(SPINACH, 52)                  \
    X(POTTED_KOBATINE_MUSHROOM, 53) \
    X(POTTED_AGAVE, 54)             \
    X(POTTED_SPINACH, 55)           \
    X(CACTUS_STEPTRAP, 56)          \
    X(IMMINENT_RICE, 57)            \
    X(RICE, 58)                     \
    X(SANDSTONE_BRICKS, 59)         \
    X(GOLD_CLUMP, 60)               \
    X(EXPLICIT_AIR, 61)             \
    X(CLAY_OVEN, 62)                \
    X(POTATO_SALAD, 63)             \
    X(COOKED_SALMON, 64)            \
    X(BEEHIVE_BUSH, 65)             \
    X(HONEY_BEEHIVE_BUSH, 66)       \
    X(BASALT_BRICKS, 67)            \
    X(SMALL_KAHRI_MUSHROOM, 68)     \
    X(KAHRI_MUSHROOM_BUNDLE, 69)    \
    X(LARGE_KAHRI_MUSHROOM, 70)     \
    X(OMINOUS_KAHRI_MUSHROOM, 71)   \
    X(KAHRI_WALL, 72)               \
    X(NICKEL_BATTERY, 73)           \
    X(VERTICAL_WIRE, 74)            \
    X(HORIZONTAL_WIRE, 75)          \
    X(NORTH_EAST_WIRE, 76)          \
    X(SOUTH_EAST_WIRE, 77)          \
    X(SOUTH_WEST_WIRE, 78)          \
    X(NORTH_WEST_WIRE, 79)          \
    X(QUARTZ_CLUMP, 80)             \
    X(AMETHYST_CLUMP, 81)           \
    X(PERIDOT_CLUMP, 82)            \
    X(SAPPHIRE_CLUMP, 83)           \
    X(TOURMALINE_CLUMP, 84)         \
    X(DIAMOND_CLUMP, 85)            \
    X(QUARTZ_PORTSTONE, 86)         \
    X(AMETHYST_PORTSTONE, 87)       \
    X(PERIDOT_PORTSTONE, 88)        \
    X(SAPPHIRE_PORTSTONE, 89)       \
    X(TOURMALINE_PORTSTONE, 90)     \
    X(DIAMOND_PORTSTONE, 91)        \
    X(IMMINENT_ONION, 92)           \
    X(ONION, 93)                    \
    X(MUTTON_CURRY, 94)             \
    X(SUBTERRIN_HERBS, 95)          \
    X(SHALLAND_TORCH, 96)           \
    X(REDWOOD_TORCH, 97)            \
    X(COFFEE_TORCH, 98)             \
    X(JUNGLEGEM_TREE, 99)           \
    X(COFFEE_FENCE, 100)            \
    X(RED_POPPY, 101)               \
    X(PURPLE_POPPY, 102)            \
    X(WATERMELON, 103)              \
    X(IMMINENT_WATERMELON, 104)     \
    X(WATER_BOTTLE, 105)            \
    X(HONEY_BOTTLE, 106)            \
    X(WISP_BOTTLE, 107)             \
    X(GRANITE_WALL, 108)            \
    X(GRANITE_BRICKS, 109)          \
    X(GRANITE_LAMP, 110)            \
    X(LIT_GRANITE_LAMP, 111)        \
    X(GRANITE_BOULDER, 112)         \
    X(TOURMALINE_STEPTRAP, 113)     \
    X(LILYPAD, 114)                 \
    X(BLOOMING_LILYPAD, 115)        \
    X(CHAMPIGNON, 116)              \
    X(MUSHROOM_STEW, 117)           \
    X(ARCTIC_HERBS, 118)            \
    X(LARGE_ICICLE, 119)            \
    X(SMALL_ICICLE, 120)            \
    X(SNOW_BRICKS, 121)             \
    X(SNOW_LAMP, 122)               \
    X(LIT_SNOW_LAMP, 123)

#define ZVEN_BLOCK_ENUMERATOR(name, value) name = value,
enum wall_e : int {
    ZVEN_WALL_BLOCKS(ZVEN_BLOCK_ENUMERATOR)
    MAX_WALL = 124,
};
#undef ZVEN_BLOCK_ENUMERATOR

// Entity types.
enum entity_e : int {
    NULL_ENTITY = 0,
    PLAYER = 1,
    SHALLAND_SNAIL = 2,
    CALCIUM_WEAVER = 3,
    KOBATINE_SNAIL = 4,
    KOBATINE_BUG = 5,
    SHEEP = 6,
    WISP_COLLECTIBLE = 7,
    ALUMINIUM_STAR = 8,
    NICKEL_STAR = 9,
    SILICON_STAR = 10,
    DESERT_SPIRIT = 11,
    GOLDEN_KNIGHT = 12,
    BOOST_COLLECTIBLE = 13,
    FLAME = 14,
    KOBATINE_FLAME = 15,
    SCORPION = 16,
    VOENIX = 17,
    LAVA_STRAY = 18,
    KOBATINE_STAR = 19,
    ARCTIC_SNAIL = 20,
    ARROW_COLLECTIBLE = 21,
    WEAVER_ARROW = 22,
    LAVA_ARROW = 23,
    MAX_ENTITY_TYPE = 24,
};

// Criteria: counters a player gathers. NO_CRITERION (50, not 49) marks an absent one.
enum criterion_e : int {
    ACQUIRE_WOOL = 0,
    MINE_SHALLAND_BUSH = 1,
    MINE_ARIDIS_BUSH = 2,
    MINE_REDWOOD_TREE = 3,
    MINE_REDWOOD_LOG = 4,
    MINE_SHALLAND_GRASS = 5,
    MINE_BRONZE = 6,
    MINE_ALUMINIUM = 7,
    MINE_IRON = 8,
    FERTILIZE_LAND = 9,
    MINE_COBALT = 10,
    MINE_NICKEL = 11,
    MINE_SAND = 12,
    MINE_LIMESTONE = 13,
    MINE_KOBATINE_ROCK = 14,
    ENCOUNTER_WISP = 15,
    MINE_COFFEE_BUSH = 16,
    MINE_VIVO_ORCHID = 17,
    MINE_BASALT = 18,
    HARVEST_SPINACH = 19,
    KILL_KOBATINE_BUG = 20,
    MINE_KOBATINE_MUSHROOM = 21,
    MINE_AGAVE = 22,
    MINE_CLAY = 23,
    MINE_SILICON = 24,
    MINE_TUNGSTEN = 25,
    COLLECT_WOOD = 26,
    FISH_IN_SHALLAND = 27,
    MINE_GOLD = 28,
    HARVEST_POTATO = 29,
    MINE_REDWOOD_WEEDS = 30,
    KILL_GOLDEN_KNIGHT = 31,
    EXTRACT_BEEHIVE = 32,
    MINE_KAHRI_MUSHROOM = 33,
    MINE_QUARTZ = 34,
    MINE_AMETHYST = 35,
    MINE_PERIDOT = 36,
    MINE_SAPPHIRE = 37,
    MINE_TOURMALINE = 38,
    MINE_DIAMOND = 39,
    KILL_SHEEP = 40,
    HARVEST_ONION = 41,
    KILL_VOENIX = 42,
    MINE_SUBTERRIN_HERBS = 43,
    MINE_GRANITE = 44,
    MINE_FERN = 45,
    MINE_CHAMPIGNON = 46,
    MINE_SNOW = 47,
    KILL_WEAVER = 48,
    MAX_CRITERION = 49,
    NO_CRITERION = 50,
};

enum warrior_e : int {
    OLD_SMASHER = 0,
    BRONZE_SHORTSWORD = 1,
    ALUMINIUM_STAR_ARTIFACT = 2,
    IRON_SHORTSWORD = 3,
    WEAVER_BOW = 4,
    COBATINE_BROADSWORD = 5,
    COBALT_SHORTSWORD = 6,
    NICKEL_STAR_ARTIFACT = 7,
    TROPICAL_BROADSWORD = 8,
    CACTUS_STEPTRAP_ARTIFACT = 9,
    SILICON_STAR_ARTIFACT = 10,
    TUNGSTEN_LONGSWORD = 11,
    GOLD_SHORTSWORD = 12,
    RED_EYE_SWORD = 13,
    LAVA_HAMMER = 14,
    FEUR = 15,
    KOBATINE_STAR_ARTIFACT = 16,
    TOURMALINE_SHORTSWORD = 17,
    TOURMALINE_LONGSWORD = 18,
    TOURMALINE_STEPTRAP_ARTIFACT = 19,
    DIAMOND_SHORTSWORD = 20,
    MAX_WARRIOR_ARTIFACT = 21,
};

enum explorer_e : int {
    OLD_CHOPPER = 0,
    IRON_KEY = 1,
    SEQUOIA_RAFT_ARTIFACT = 2,
    MAX_EXPLORER_ARTIFACT = 3,
};

enum builder_e : int {
    OLD_SWINGER = 0,
    KAHRI_FLOOR_ARTIFACT = 1,
    KAHRI_WALL_ARTIFACT = 2,
    SHALLAND_FLOOR_ARTIFACT = 3,
    SHALLAND_WALL_ARTIFACT = 4,
    ARIDIS_FLOOR_ARTIFACT = 5,
    ARIDIS_WALL_ARTIFACT = 6,
    REDWOOD_FLOOR_ARTIFACT = 7,
    REDWOOD_WALL_ARTIFACT = 8,
    COFFEE_FLOOR_ARTIFACT = 9,
    COFFEE_WALL_ARTIFACT = 10,
    WATER_BOTTLE_ARTIFACT = 11,
    HONEY_BOTTLE_ARTIFACT = 12,
    WISP_BOTTLE_ARTIFACT = 13,
    SANDSTONE_FLOOR_ARTIFACT = 14,
    SANDSTONE_WALL_ARTIFACT = 15,
    SANDSTONE_BRICKS_ARTIFACT = 16,
    SANDSTONE_TILES_ARTIFACT = 17,
    SANDSTONE_LAMP_ARTIFACT = 18,
    LIMESTONE_FLOOR_ARTIFACT = 19,
    LIMESTONE_WALL_ARTIFACT = 20,
    LIMESTONE_BRICKS_ARTIFACT = 21,
    LIMESTONE_LAMP_ARTIFACT = 22,
    GRANITE_FLOOR_ARTIFACT = 23,
    GRANITE_WALL_ARTIFACT = 24,
    GRANITE_BRICKS_ARTIFACT = 25,
    GRANITE_LAMP_ARTIFACT = 26,
    KOBATINE_FLOOR_ARTIFACT = 27,
    KOBATINE_TILES_ARTIFACT = 28,
    KOBATINE_WALL_ARTIFACT = 29,
    KOBATINE_LAMP_ARTIFACT = 30,
    BASALT_FLOOR_ARTIFACT = 31,
    BASALT_WALL_ARTIFACT = 32,
    BASALT_BRICKS_ARTIFACT = 33,
    BASALT_LAMP_ARTIFACT = 34,
    SNOW_ARTIFACT = 35,
    SNOW_BRICKS_ARTIFACT = 36,
    SNOW_LAMP_ARTIFACT = 37,
    WISP_LAMP_ARTIFACT = 38,
    QUARTZ_PORTSTONE_ARTIFACT = 39,
    AMETHYST_PORTSTONE_ARTIFACT = 40,
    FERRA = 41,
    COBALT_PICKAXE = 42,
    LAVA_PICKAXE = 43,
    PERIDOT_PORTSTONE_ARTIFACT = 44,
    SAPPHIRE_PORTSTONE_ARTIFACT = 45,
    TOURMALINE_PORTSTONE_ARTIFACT = 46,
    DIAMOND_PORTSTONE_ARTIFACT = 47,
    MAX_BUILDER_ARTIFACT = 48,
};

enum gardener_e : int {
    SIMPLE_HOE = 0,
    POTATO_ARTIFACT = 1,
    ONION_ARTIFACT = 2,
    KAHRI_SEEDS = 3,
    WATERMELON_SEEDS = 4,
    SHALLAND_FENCE_ARTIFACT = 5,
    ARIDIS_FENCE_ARTIFACT = 6,
    REDWOOD_FENCE_ARTIFACT = 7,
    COFFEE_FENCE_ARTIFACT = 8,
    CLAY_OVEN_ARTIFACT = 9,
    POTATO_SALAD_ARTIFACT = 10,
    MUSHROOM_STEW_ARTIFACT = 11,
    SHEPHERDS_CROOK = 12,
    SHALLAND_TORCH_ARTIFACT = 13,
    REDWOOD_TORCH_ARTIFACT = 14,
    COFFEE_TORCH_ARTIFACT = 15,
    MUTTON_CURRY_ARTIFACT = 16,
    REDWOOD_FISHING_POLE = 17,
    RICE_ARTIFACT = 18,
    COOKED_SALMON_ARTIFACT = 19,
    POTTED_KOBATINE_MUSHROOM_ARTIFACT = 20,
    SCISSORS = 21,
    COBALT_HOE = 22,
    POTTED_AGAVE_ARTIFACT = 23,
    SPINACH_ARTIFACT = 24,
    POTTED_SPINACH_ARTIFACT = 25,
    PERIDOT_HOE = 26,
    MAX_GARDENER_ARTIFACT = 27,
};

enum engineer_e : int {
    IRON_WRENCH = 0,
    MAX_ENGINEER_ARTIFACT = 1,
};

enum wizard_e : int {
    BREAKER_SPELL = 0,
    VIVO_SPELL = 1,
    WISP_SPELL = 2,
    KOBATINE_FLAME_ARTIFACT = 3,
    JUNGLEGEM_TREE_ARTIFACT = 4,
    MAX_WIZARD_ARTIFACT = 5,
};


//-----------------------------------------------------------------------------
// [SECTION] World records
//-----------------------------------------------------------------------------

// A place in the world at column granularity (payload of client message 5, head of a segment).
struct segment_t {
    zint_t zone;
    std::int32_t fldX, fldY;
    std::uint8_t posX;  // first of the two columns a segment packet covers (0, 2, …, 126)
};

// Per-block state; the client never reads it.
union block_t {
    std::uint64_t successionTM;
};

// One field of 128 × 128 tiles, indexed [x][y] with x eastwards and y northwards.
struct field_t {
    bool active;
    bool edit;
    zint_t zone;
    std::int32_t fldX, fldY;
    zint_t biome[FIELD_SIZE][FIELD_SIZE];
    zint_t block[FIELD_SIZE][FIELD_SIZE][2];  // [x][y][layer]: 0 floor_e, 1 wall_e; 0 is nothing
    block_t unique[FIELD_SIZE][FIELD_SIZE][2];
};

//-----------------------------------------------------------------------------
// [SECTION] Entity records
//-----------------------------------------------------------------------------

struct entity_t;
struct client_t;

struct entityList_t {
    entityList_t* next;
    entity_t* entity;
};

struct astar_step_t {
    std::int32_t fldX, fldY, posX, posY, dirX, dirY;
};

struct astar_path_t {
    astar_step_t* step;
    std::int32_t current;
};

struct effect_tm {
    float remaining;  // seconds left; the effect is active while above 0
    float action;     // timer of the periodic action
};

// The part of a player that only that player receives.
struct priv_player_t {
    float roleTM;              // role-change cooldown
    float boostTM;             // boost charge, 0 to 4 seconds
    std::uint64_t zEnergyMax;
    zint_t portStone;          // wall_e of the portstone that set the port, NO_WALL if none
    std::uint8_t portZone;
    std::int32_t portFldX, portFldY;
    std::uint8_t portPosX, portPosY;
    float portTM;              // seconds since a return to the port began, 0 when none runs
    std::uint8_t enemyKills;
    std::uint8_t arrows;
    bool isSynced;
};

struct status_t {
    priv_player_t priv;
    std::int32_t strayCount;
};

struct player_t {
    std::uint8_t role;          // role_e
    zint_t artifact;            // identifier within the role's artifact enumeration
    std::uint8_t currentUsage;  // usage_e
    float useTM;
    float useRelX, useRelY;     // usage target relative to the player, in tiles
    priv_player_t priv;
    float spawnTM;
    bool inMenu;
    std::uint32_t* criterion;   // one counter per criterion_e
    client_t* client;
};

struct sheep_t {
    std::uint64_t woolTM;
    bool isWoolGrown;
};

struct hostile_t {
    float targetXPR, targetYPR, searchTM;
    astar_path_t path;
    entity_t* target;
};

struct projectile_t {
    std::uint64_t decay;
    float decayTM;
    std::int32_t piercing;
    entityList_t* pierced;
    float effectTR[MAX_EFFECT];
    entity_t* anchor;
};

struct voenix_t {
    float searchTM, changeTM, shootTM;
    entity_t* target;
};

struct stray_t {
    bool pointed;
};

// One live entity. The first TRUNCATED_ENTITY bytes, name to the first 24 bytes of sub, are what
// entity messages carry; the client reads the Player and Sheep members of sub only.
struct entity_t {
    char name[16];
    bool active;
    eint_t slot;
    std::uint8_t zone;
    std::int32_t fldX, fldY;
    float posX, posY;
    float speed;
    float dirX, dirY;
    std::int8_t tendX, tendY;
    std::uint16_t health;
    float damageTM;
    std::uint64_t zEnergy;
    zint_t subType;  // entity_e
    union {
        player_t Player;
        sheep_t Sheep;
        hostile_t Hostile;
        projectile_t Projectile;
        voenix_t Voenix;
        stray_t Stray;
    } sub;
    std::uint8_t uuid[16];
    bool isSynced;
    float seqTM, healthTM, despawnTM;
    field_t* local[3][3];
    effect_tm effectTM[MAX_EFFECT];
};

//-----------------------------------------------------------------------------
// [SECTION] Connection and message records
//-----------------------------------------------------------------------------

struct client_t {
    entity_t* entity;
    zint_t state;
    char name[16];
    std::uint8_t uuid[16];  // the identity, also the AES key
    sockaddr_storage addr;
    socklen_t addrSZ;
    std::uint8_t challenge[112];
};

// What the usage thread reports.
struct usage_t {
    std::int32_t usage;  // usage_e
    float useRelX, useRelY;
};

// A world event received from the server.
struct event_t {
    zint_t subType;  // event_e
    std::int32_t fldX, fldY;
    float posX, posY;
};

struct effect_t {
    std::int32_t entitySL;
    float remainTM;
    zint_t subType;
};

// One block with its place.
struct block_l {
    zint_t block;
    zint_t zone;
    std::int32_t fldX, fldY;
    std::int32_t posX, posY;
    zint_t layer;
};

// One requirement of an artifact.
struct criterion_pk {
    std::int32_t Template;  // criterion_e or NO_CRITERION
    std::uint32_t value;
};

//-----------------------------------------------------------------------------
// [SECTION] Layout checks
//-----------------------------------------------------------------------------
// These records cross the wire or go to disk as byte images; the server lays them out the same way.

static_assert(LIT_SNOW_LAMP == 123 && MAX_WALL == 124 && MAX_FLOOR == 24);
static_assert(MAX_ENTITY_TYPE == 24 && MAX_CRITERION == 49 && NO_CRITERION == 50 && MAX_BIOME == 18);
static_assert(MAX_WARRIOR_ARTIFACT == 21 && MAX_EXPLORER_ARTIFACT == 3 && MAX_BUILDER_ARTIFACT == 48);
static_assert(MAX_GARDENER_ARTIFACT == 27 && MAX_ENGINEER_ARTIFACT == 1 && MAX_WIZARD_ARTIFACT == 5);

static_assert(sizeof(segment_t) == 16);
static_assert(offsetof(segment_t, zone) == 0 && offsetof(segment_t, fldX) == 4);
static_assert(offsetof(segment_t, fldY) == 8 && offsetof(segment_t, posX) == 12);

static_assert(sizeof(block_l) == 24);
static_assert(offsetof(block_l, zone) == 2 && offsetof(block_l, fldX) == 4 && offsetof(block_l, fldY) == 8);
static_assert(offsetof(block_l, posX) == 12 && offsetof(block_l, posY) == 16 && offsetof(block_l, layer) == 20);

static_assert(sizeof(effect_t) == 12);
static_assert(offsetof(effect_t, remainTM) == 4 && offsetof(effect_t, subType) == 8);

static_assert(sizeof(event_t) == 20);
static_assert(offsetof(event_t, fldX) == 4 && offsetof(event_t, fldY) == 8);
static_assert(offsetof(event_t, posX) == 12 && offsetof(event_t, posY) == 16);

static_assert(sizeof(usage_t) == 12);
static_assert(offsetof(usage_t, useRelX) == 4 && offsetof(usage_t, useRelY) == 8);

static_assert(sizeof(criterion_pk) == 8 && offsetof(criterion_pk, value) == 4);

static_assert(sizeof(priv_player_t) == 40);
static_assert(offsetof(priv_player_t, boostTM) == 4 && offsetof(priv_player_t, zEnergyMax) == 8);
static_assert(offsetof(priv_player_t, portStone) == 16 && offsetof(priv_player_t, portZone) == 18);
static_assert(offsetof(priv_player_t, portFldX) == 20 && offsetof(priv_player_t, portFldY) == 24);
static_assert(offsetof(priv_player_t, portPosX) == 28 && offsetof(priv_player_t, portPosY) == 29);
static_assert(offsetof(priv_player_t, portTM) == 32 && offsetof(priv_player_t, enemyKills) == 36);
static_assert(offsetof(priv_player_t, arrows) == 37 && offsetof(priv_player_t, isSynced) == 38);
static_assert(sizeof(status_t) == 48 && offsetof(status_t, strayCount) == 40);

// The truncated entity: the first 104 bytes of entity_t.
static_assert(offsetof(entity_t, name) == 0 && offsetof(entity_t, active) == 16);
static_assert(offsetof(entity_t, slot) == 18 && offsetof(entity_t, zone) == 20);
static_assert(offsetof(entity_t, fldX) == 24 && offsetof(entity_t, fldY) == 28);
static_assert(offsetof(entity_t, posX) == 32 && offsetof(entity_t, posY) == 36);
static_assert(offsetof(entity_t, speed) == 40 && offsetof(entity_t, dirX) == 44 && offsetof(entity_t, dirY) == 48);
static_assert(offsetof(entity_t, tendX) == 52 && offsetof(entity_t, tendY) == 53);
static_assert(offsetof(entity_t, health) == 54 && offsetof(entity_t, damageTM) == 56);
static_assert(offsetof(entity_t, zEnergy) == 64 && offsetof(entity_t, subType) == 72);
static_assert(offsetof(entity_t, sub) == 80);
static_assert(offsetof(player_t, role) == 0 && offsetof(player_t, artifact) == 2);
static_assert(offsetof(player_t, currentUsage) == 4 && offsetof(player_t, useTM) == 8);
static_assert(offsetof(player_t, useRelX) == 12 && offsetof(player_t, useRelY) == 16);
static_assert(offsetof(entity_t, sub) + offsetof(player_t, priv) == TRUNCATED_ENTITY);

static_assert(offsetof(field_t, zone) == 2 && offsetof(field_t, fldX) == 4 && offsetof(field_t, biome) == 12);
static_assert(sizeof(field_t::block) == 65536);

}  // namespace zven
