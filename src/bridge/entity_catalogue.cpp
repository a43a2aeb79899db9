// Entity type catalogue: the pools, the renderer hooks, the builders and the 24 types
// (see entity_catalogue.h).

#include "bridge/entity_catalogue.h"

#include <elements.h>

#include <initializer_list>

#include "bridge/installed_hook.h"
#include "bridge/texture_loader.h"

namespace zven {

// Each pool starts with current 0 and a fixed limit. makeEntities gives MiscPool and SemiBossPool
// to no type.
constinit entityPool_t MiscPool{0, 100};
constinit entityPool_t SnailPool{0, 15};
constinit entityPool_t KobatineBugPool{0, 250};
constinit entityPool_t ProjectilePool{0, 1000};
constinit entityPool_t HostilePool{0, 50};
constinit entityPool_t DesertTemplePool{0, 25};
constinit entityPool_t BossPool{0, 1};
constinit entityPool_t SemiBossPool{0, 15};
constinit entityPool_t StrayPool{0, 10};
constinit entityPool_t CollectiblePool{0, 50};

// Starts zeroed, so a slot that makeEntities never fills has null hooks and a null pool.
constinit entity_st entityType[MAX_ENTITY_TYPE]{};
// Builder cursor that loadTextures, setHostile and the per-type overrides in makeEntities write
// through.
constinit entity_st* typeEX = nullptr;

//-----------------------------------------------------------------------------
// Renderer hooks
//-----------------------------------------------------------------------------

namespace {
// One hook per public renderer function; each holds the drawing function that setEntityRenderers
// gave it.
installed_hook<entity_rf> aioDrawing, playerDrawing, sheepDrawing, starDrawing;
}  // namespace

// This function's address is what entity_st.renderer stores; it passes all four arguments
// unchanged to the installed drawing.
void AIO_Renderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture) {
    aioDrawing(entityIQ, flags, hitBox, texture);
}
void PlayerRenderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture) {
    playerDrawing(entityIQ, flags, hitBox, texture);
}
void sheepRenderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture) {
    sheepDrawing(entityIQ, flags, hitBox, texture);
}
void starRenderer(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture) {
    starDrawing(entityIQ, flags, hitBox, texture);
}

// Each install replaces one hook independently of the other three.
void setEntityRenderers(const entity_renderers_t& drawing) noexcept {
    aioDrawing.install(drawing.AIO_Renderer);
    playerDrawing.install(drawing.PlayerRenderer);
    sheepDrawing.install(drawing.sheepRenderer);
    starDrawing.install(drawing.starRenderer);
}

//-----------------------------------------------------------------------------
// Builders
//-----------------------------------------------------------------------------

void makeEntityType(zint_t typeSL, entityPool_t* pool, std::int32_t maxHealth, std::uint64_t zEnergy,
                    std::int32_t hitBoxNodes, bool noClip, bool killBenefit, float despawnTM, float speed,
                    std::int32_t priority, std::int32_t kill_criterion, zaio_t AIO_Flags, entity_fp main) {
    // The modulo keeps the index inside the table whatever typeSL is passed.
    entity_st& entry = entityType[typeSL % MAX_ENTITY_TYPE];
    entry.pool = pool;
    entry.maxHealth = maxHealth;
    entry.zEnergy = zEnergy;
    // Sizes come in quarter-tile nodes: 3 gives 0.75, 4 gives 1.0, 6 gives 1.5, 8 gives 2.0 tiles.
    entry.hitBox = 0.25f * static_cast<float>(hitBoxNodes);
    entry.noClip = noClip;
    // Every type starts as knocked back; VOENIX clears this after its call.
    entry.takesKnockback = true;
    entry.killBenefit = killBenefit;
    entry.despawnTM = despawnTM;
    entry.speed = speed;
    // Narrowed to 8 bits; every call in makeEntities passes 1.
    entry.priority = static_cast<std::uint8_t>(priority);
    // Slots that loadTextures does not fill afterwards read 0.
    for (std::uint32_t& texture : entry.texture) texture = 0;
    entry.kill_criterion = kill_criterion;
    entry.AIO_Flags = AIO_Flags;
    // Defence starts at zero; makeStray and VOENIX set immunities after this.
    for (std::uint64_t& value : entry.defense) value = 0;
    entry.main = main;
    entry.collision = nullptr;
    // The default renderer; the player, the sheep and the stars override it, and the override must
    // come after the call because this line resets it.
    entry.renderer = AIO_Renderer;
    // The cursor is set last, so every helper called afterwards writes into this entry.
    typeEX = &entry;
}

void makeProjectile(zint_t subType, std::int32_t hitBox, bool noClip, float dissipateTM, float speed,
                    zaio_t AIO_Flags, zint_t shoot_event, entity_fp main, entity_fp collision) {
    // hitBox is passed on as a node count (1 gives 0.25, 2 gives 0.5 tiles), dissipateTM becomes
    // despawnTM, and maxHealth is -1.
    makeEntityType(subType, &ProjectilePool, -1, 0, hitBox, noClip, false, dissipateTM, speed, 1, NO_CRITERION,
                   AIO_Flags, main);
    // This must follow makeEntityType, which nulls collision; sub.Projectile.effect and effectTM
    // are not written here.
    typeEX->collision = collision;
    typeEX->sub.Projectile.shoot_event = shoot_event;
}

void makeStray(zint_t subType, zint_t boss) {
    // 1 health, worth 1, 4 nodes give 1.0 tile, despawn time 0 and speed 6.
    makeEntityType(subType, &StrayPool, 1, 1, 4, false, false, 0.0f, 6.0f, 1, NO_CRITERION, AIO_BRIGHT, nullptr);
    typeEX->collision = nullptr;
    typeEX->sub.Stray.boss = boss;
    // Runs after makeEntityType has zeroed the defence: every damage kind except ATTACK_DAMAGE
    // becomes IMMUNE, so only attacks harm a stray.
    for (int kind = 0; kind < MAX_DAMAGE; ++kind) typeEX->defense[kind] = kind == ATTACK_DAMAGE ? 0 : IMMUNE;
}

void makeCollectible(zint_t subType) {
    // 4 nodes give 1.0 tile, speed 0, noClip, and maxHealth -1.
    makeEntityType(subType, &CollectiblePool, -1, 0, 4, true, false, 0.0f, 0.0f, 1, NO_CRITERION,
                   AIO_FLOATING + AIO_BRIGHT, nullptr);
}

namespace {

// Loads the type's images into texture[0], [1], … in order.
void loadTextures(std::initializer_list<const element_t*> images) {
    // Images beyond ENTITY_TEXTURES (8) are dropped. The sheep's four images fill slots 0 to 3,
    // and slots 4 to 7 stay 0.
    int slot = 0;
    for (const element_t* image : images) {
        if (slot >= ENTITY_TEXTURES) break;
        // Writes through typeEX, so it must be called after the maker of the type it belongs to.
        loadCatalogueTexture(&typeEX->texture[slot++], image);
    }
}

void setHostile(std::uint64_t decay, float range, zint_t effectSL, float duration) {
    // Writes the Hostile member of typeEX's union. For KOBATINE_BUG this gives decay 18 and range
    // 24 with no effect.
    typeEX->sub.Hostile = hostile_st{decay, range, effectSL, duration};
}

}  // namespace

// One block per type in identifier order: maker, images, then the type's extras.
void makeEntities() {
    // The null type has no pool, no images, and a despawn time of -1.
    makeEntityType(NULL_ENTITY, nullptr, 0, 0, 0, false, false, -1.0f, 0.0f, 1, NO_CRITERION, 0, nullptr);
    makeEntityType(PLAYER, nullptr, 5, 1, 3, false, false, -1.0f, 2.0f, 1, NO_CRITERION, 0, nullptr);
    loadTextures({&player0_png, &player1_png});
    // Set after makeEntityType, which would otherwise leave AIO_Renderer.
    typeEX->renderer = PlayerRenderer;
    makeEntityType(SHALLAND_SNAIL, &SnailPool, 5, 50, 6, false, true, 60.0f, 0.25f, 1, NO_CRITERION, AIO_FLIPPING | AIO_DOUBLE_1, nullptr);
    loadTextures({&shalland_snail0_png, &shalland_snail1_png});
    makeEntityType(CALCIUM_WEAVER, &HostilePool, 8, 180, 3, false, true, 300.0f, 1.9f, 1, NO_CRITERION, AIO_TEND_ROTATE | AIO_DOUBLE_1, nullptr);
    loadTextures({&calcium_weaver0_png, &calcium_weaver1_png});
    makeEntityType(KOBATINE_SNAIL, &SnailPool, 5, 50, 6, false, false, 60.0f, 0.25f, 1, NO_CRITERION, AIO_FLIPPING | AIO_DOUBLE_1, nullptr);
    loadTextures({&kobatine_snail0_png, &kobatine_snail1_png});
    makeEntityType(KOBATINE_BUG, &KobatineBugPool, 10, 140, 4, true, true, 300.0f, 2.5f, 1, KILL_KOBATINE_BUG, AIO_TEND_ROTATE | AIO_DOUBLE_1, nullptr);
    loadTextures({&kobatine_bug0_png, &kobatine_bug1_png});
    setHostile(18, 24.0f, NO_EFFECT, 0.0f);
    makeEntityType(SHEEP, nullptr, 5, 10, 3, false, false, -1.0f, 1.0f, 1, KILL_SHEEP, 0, nullptr);
    // Slots 2 and 3 take the nowool images, after the two woolled frames.
    loadTextures({&sheep0_png, &sheep1_png, &sheep0nowool_png, &sheep1nowool_png});
    typeEX->renderer = sheepRenderer;
    makeCollectible(WISP_COLLECTIBLE);
    loadTextures({&wisp_collectible_png});
    makeProjectile(ALUMINIUM_STAR, 1, false, 2.0f, 24.0f, 0, NO_EVENT, nullptr, nullptr);
    loadTextures({&artifacts_aluminium_star_png});
    typeEX->renderer = starRenderer;
    makeProjectile(NICKEL_STAR, 1, false, 2.0f, 24.0f, 0, NO_EVENT, nullptr, nullptr);
    loadTextures({&artifacts_nickel_star_png});
    typeEX->renderer = starRenderer;
    makeProjectile(SILICON_STAR, 1, false, 2.0f, 24.0f, 0, NO_EVENT, nullptr, nullptr);
    loadTextures({&artifacts_silicon_star_png});
    typeEX->renderer = starRenderer;
    makeEntityType(DESERT_SPIRIT, &DesertTemplePool, 8, 190, 3, false, true, 300.0f, 1.8f, 1, NO_CRITERION, AIO_DOUBLE_2, nullptr);
    loadTextures({&desert_spirit0_png, &desert_spirit1_png});
    setHostile(12, 48.0f, NO_EFFECT, 0.0f);
    makeEntityType(GOLDEN_KNIGHT, &DesertTemplePool, 20, 500, 3, false, true, 600.0f, 2.5f, 1, KILL_GOLDEN_KNIGHT, AIO_DOUBLE_2, nullptr);
    loadTextures({&golden_knight0_png, &golden_knight1_png});
    setHostile(52, 48.0f, NO_EFFECT, 0.0f);
    makeCollectible(BOOST_COLLECTIBLE);
    loadTextures({&boost_collectible_png});
    makeProjectile(FLAME, 2, false, 2.0f, 16.0f, AIO_BRIGHT, SHOOT_FLAME_EVENT, nullptr, nullptr);
    loadTextures({&flame_png});
    makeProjectile(KOBATINE_FLAME, 2, false, 2.0f, 16.0f, AIO_BRIGHT, SHOOT_FLAME_EVENT, nullptr, nullptr);
    loadTextures({&kobatine_flame_png});
    makeEntityType(SCORPION, &HostilePool, 6, 42, 6, false, true, 60.0f, 2.1f, 1, KILL_KOBATINE_BUG, AIO_FLIPPING | AIO_DOUBLE_1, nullptr);
    loadTextures({&scorpion0_png, &scorpion1_png});
    // Attack decay 9 and range 16; it inflicts SCORPION_VENOM for 3 seconds.
    setHostile(9, 16.0f, SCORPION_VENOM, 3.0f);
    makeEntityType(VOENIX, &BossPool, 60, 2000, 8, true, false, 0.0f, 8.0f, 1, KILL_VOENIX, AIO_BRIGHT | AIO_DIR_ROTATE | AIO_DOUBLE_1 | AIO_DOUBLE_2, nullptr);
    loadTextures({&voenix0_png, &voenix1_png, &voenix2_png, &voenix3_png});
    // These overrides follow makeEntityType, which reset knockback and defence; every other damage
    // kind stays 0.
    typeEX->takesKnockback = false;
    typeEX->defense[BURNING_DAMAGE] = IMMUNE;
    // sub.Stray.boss ties LAVA_STRAY to VOENIX.
    makeStray(LAVA_STRAY, VOENIX);
    loadTextures({&lava_stray_png});
    makeProjectile(KOBATINE_STAR, 1, false, 2.0f, 24.0f, 0, NO_EVENT, nullptr, nullptr);
    loadTextures({&artifacts_kobatine_star_png});
    typeEX->renderer = starRenderer;
    makeEntityType(ARCTIC_SNAIL, &SnailPool, 5, 50, 6, false, false, 60.0f, 0.25f, 1, NO_CRITERION, AIO_FLIPPING | AIO_DOUBLE_1, nullptr);
    loadTextures({&arctic_snail0_png, &arctic_snail1_png});
    makeCollectible(ARROW_COLLECTIBLE);
    loadTextures({&arrow_collectible_png});
    makeProjectile(WEAVER_ARROW, 1, false, 2.0f, 40.0f, AIO_DIR_ROTATE | AIO_ENLARGE, NO_EVENT, nullptr, nullptr);
    loadTextures({&weaver_arrow_png});
    // Unlike WEAVER_ARROW, it raises SHOOT_FLAME_EVENT when shot.
    makeProjectile(LAVA_ARROW, 1, false, 2.0f, 40.0f, AIO_BRIGHT | AIO_DIR_ROTATE | AIO_ENLARGE, SHOOT_FLAME_EVENT, nullptr, nullptr);
    loadTextures({&lava_arrow_png});
}

}  // namespace zven
