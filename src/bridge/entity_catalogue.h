// Entity type catalogue: health, worth, size, speed, lifetime, drawing (textures, renderer flags,
// renderer), defences and attack data of the 24 entity types, and the pools that bound how many of
// a type may live.
//
// entityType[24] is filled once at start-up by makeEntities (through libMain, catalogue.h) and
// only read afterwards. The server shares the record in form and runs creatures and projectiles;
// the behaviour hooks (main, collision) are null in every entry here.
//
// Renderers. A type's `renderer` points at one of the four stable hooks below (AIO_Renderer,
// PlayerRenderer, sheepRenderer, starRenderer). They live here, without GL, so that the server,
// the tools and the tests link the catalogue alone. Each hook forwards to a drawing function that
// the client installs with setEntityRenderers at start-up; until one is installed a hook does
// nothing. So `entityType[SHEEP].renderer == &sheepRenderer` holds everywhere and only the client
// draws.
//
// Depends on: zven_types.h, texture_loader.h (the types' images), the embedded images (elements.h).
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

// Behaviour hook of an entity type, run by the server.
using entity_fp = void (*)(entity_t*);
// Draws one entity: the entity, its type's flags, hit box and texture array.
using entity_rf = void (*)(entity_t*, zaio_t, float, const std::uint32_t*);

// Bounds the number of live entities of the types that use it; the server keeps `current`.
struct entityPool_t {
    std::uint16_t current;
    std::uint16_t limit;
};

extern entityPool_t MiscPool;          // 100, no type
extern entityPool_t SnailPool;         // 15
extern entityPool_t KobatineBugPool;   // 250
extern entityPool_t ProjectilePool;    // 1000
extern entityPool_t HostilePool;       // 50
extern entityPool_t DesertTemplePool;  // 25
extern entityPool_t BossPool;          // 1
extern entityPool_t SemiBossPool;      // 15, no type
extern entityPool_t StrayPool;         // 10
extern entityPool_t CollectiblePool;   // 50

struct hostile_st {
    std::uint64_t decay;   // damage of its attack
    float range;
    zint_t effect;         // effect_e its attack inflicts, NO_EFFECT for none
    float duration;        // seconds of that effect
};

struct projectile_st {
    zint_t effect;
    float effectTM;
    zint_t shoot_event;    // event_e raised when it is shot
};

struct stray_st {
    zint_t boss;           // entity_e of the boss it belongs to
};

union entity_sub {
    hostile_st Hostile;
    projectile_st Projectile;
    stray_st Stray;
};

inline constexpr int ENTITY_TEXTURES = 8;

struct entity_st {
    std::int32_t maxHealth;        // above 0 the type can be damaged
    std::uint64_t zEnergy;
    entityPool_t* pool;            // null for the null type, the player and the sheep
    float hitBox;                  // size in tiles, also the drawn size
    bool noClip;
    bool takesKnockback;
    bool killBenefit;
    float speed;                   // tiles per second
    float despawnTM;               // seconds; -1 never
    std::uint8_t priority;         // drawing pass, 0 to 2
    std::uint32_t texture[ENTITY_TEXTURES];  // unused slots 0
    std::int32_t kill_criterion;   // criterion_e advanced by killing it, NO_CRITERION if none
    zaio_t AIO_Flags;
    defense_st defense;
    entity_fp main, collision;
    entity_rf renderer;
    zint_t subType;                // 0 in every entry
    entity_sub sub;
};

// The catalogue and its builder cursor.
extern entity_st entityType[MAX_ENTITY_TYPE];
extern entity_st* typeEX;  // the entry written last

// The four renderer hooks (see the header comment).
void AIO_Renderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);
void PlayerRenderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);
void sheepRenderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);
void starRenderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);

// The client's drawing for each hook; a null member leaves that hook doing nothing.
struct entity_renderers_t {
    entity_rf AIO_Renderer;
    entity_rf PlayerRenderer;
    entity_rf sheepRenderer;
    entity_rf starRenderer;
};
// Installs the drawing functions (any thread; the hooks read them atomically).
void setEntityRenderers(const entity_renderers_t& drawing) noexcept;

// Fills entityType[typeSL] and points typeEX at it: hitBox = 0.25 × hitBoxNodes, knocked back,
// no textures, no defence, null collision, renderer AIO_Renderer. subType and sub stay as they are.
void makeEntityType(zint_t typeSL, entityPool_t* pool, std::int32_t maxHealth, std::uint64_t zEnergy,
                    std::int32_t hitBoxNodes, bool noClip, bool killBenefit, float despawnTM, float speed,
                    std::int32_t priority, std::int32_t kill_criterion, zaio_t AIO_Flags, entity_fp main);
// A projectile: ProjectilePool, undamageable (-1), worth 0, priority 1, no kill criterion.
void makeProjectile(zint_t subType, std::int32_t hitBox, bool noClip, float dissipateTM, float speed,
                    zaio_t AIO_Flags, zint_t shoot_event, entity_fp main, entity_fp collision);
// A stray of `boss`: StrayPool, immune to every damage kind but attacks.
void makeStray(zint_t subType, zint_t boss);
// A floating, bright collectible in CollectiblePool.
void makeCollectible(zint_t subType);

// Makes the 24 types with their textures and extras.
void makeEntities();

}  // namespace zven
