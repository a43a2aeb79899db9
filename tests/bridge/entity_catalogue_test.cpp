// Entity type catalogue: whole-table rules (textures against animation flags, renderers, pools,
// hooks), the textures of every type in their listed order, the rows that differ (defences,
// criteria, attacks), and the renderer hooks' forwarding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_fixture.h"

using namespace zven;
using zven::test::CatalogueTest;
using zven::test::textureFile;

namespace {

// Returns the asset of each nonzero slot in slot order. Zero slots are skipped, so a gap would
// vanish here, which is why the well-formed test checks for gaps separately.
std::vector<const element_t*> texturesOf(const entity_st& type) {
    std::vector<const element_t*> files;
    for (std::uint32_t texture : type.texture)
        if (texture) files.push_back(textureFile(texture));
    return files;
}

}  // namespace

TEST_F(CatalogueTest, EveryEntityTypeIsWellFormed) {
    for (int id = 0; id < MAX_ENTITY_TYPE; ++id) {
        const entity_st& type = entityType[id];
        SCOPED_TRACE(testing::Message() << "type " << id);
        // Defaults shared by every type: priority 1, no main or collision hook, subType 0, one of
        // the four renderer hooks, and a kill criterion that is either NO_CRITERION or a valid id.
        EXPECT_EQ(type.priority, 1);
        EXPECT_EQ(type.main, nullptr);
        EXPECT_EQ(type.collision, nullptr);
        EXPECT_EQ(type.subType, 0);
        EXPECT_TRUE(type.renderer == &AIO_Renderer || type.renderer == &PlayerRenderer ||
                    type.renderer == &sheepRenderer || type.renderer == &starRenderer);
        EXPECT_TRUE(type.kill_criterion == NO_CRITERION || (type.kill_criterion >= 0 && type.kill_criterion < MAX_CRITERION));
        // Textures fill the slots from 0 without gaps, and there are enough for the walk animation.
        std::size_t loaded = 0;
        while (loaded < ENTITY_TEXTURES && type.texture[loaded]) ++loaded;
        // Once a slot is empty, every later slot must be 0 as well.
        for (std::size_t slot = loaded; slot < ENTITY_TEXTURES; ++slot) EXPECT_EQ(type.texture[slot], 0u);
        const bool one = type.AIO_Flags & AIO_DOUBLE_1, two = type.AIO_Flags & AIO_DOUBLE_2;
        // Each of AIO_DOUBLE_1 and AIO_DOUBLE_2 doubles the frames required. Both flags need 4
        // (VOENIX has exactly 4), one needs 2 (SHALLAND_SNAIL has 2), none needs 1, and only
        // NULL_ENTITY may have none. SHEEP has no flags but 4 frames, which passes because this is
        // a lower bound.
        EXPECT_GE(loaded, one && two ? 4u : (one || two) ? 2u : id == NULL_ENTITY ? 0u : 1u);
        // Each loaded slot must resolve to an embedded asset.
        for (std::size_t slot = 0; slot < loaded; ++slot) EXPECT_NE(zven::test::assetName(textureFile(type.texture[slot])), "");
        // Undamageable types are pooled and never flicker; projectiles and collectibles are.
        if (type.pool == &ProjectilePool || type.pool == &CollectiblePool) {
            EXPECT_EQ(type.maxHealth, -1);
        }
        // Exactly the null entity, the player and the sheep are unpooled, and a despawnTM of -1
        // marks exactly those types. Pooled types use 0 or a positive time, such as
        // WISP_COLLECTIBLE 0 and SHALLAND_SNAIL 60.
        EXPECT_EQ(type.pool == nullptr, id == NULL_ENTITY || id == PLAYER || id == SHEEP);
        EXPECT_EQ(type.despawnTM == -1.0f, type.pool == nullptr);
    }
}

TEST_F(CatalogueTest, EntityTexturesInTheirListedOrder) {
    struct Case { int id; std::vector<const element_t*> files; entity_rf renderer; };
    const Case cases[] = {
        {NULL_ENTITY, {}, &AIO_Renderer},
        {PLAYER, {&player0_png, &player1_png}, &PlayerRenderer},
        {SHALLAND_SNAIL, {&shalland_snail0_png, &shalland_snail1_png}, &AIO_Renderer},
        {CALCIUM_WEAVER, {&calcium_weaver0_png, &calcium_weaver1_png}, &AIO_Renderer},
        {KOBATINE_SNAIL, {&kobatine_snail0_png, &kobatine_snail1_png}, &AIO_Renderer},
        {KOBATINE_BUG, {&kobatine_bug0_png, &kobatine_bug1_png}, &AIO_Renderer},
        {SHEEP, {&sheep0_png, &sheep1_png, &sheep0nowool_png, &sheep1nowool_png}, &sheepRenderer},
        {WISP_COLLECTIBLE, {&wisp_collectible_png}, &AIO_Renderer},
        {ALUMINIUM_STAR, {&artifacts_aluminium_star_png}, &starRenderer},
        {NICKEL_STAR, {&artifacts_nickel_star_png}, &starRenderer},
        {SILICON_STAR, {&artifacts_silicon_star_png}, &starRenderer},
        {DESERT_SPIRIT, {&desert_spirit0_png, &desert_spirit1_png}, &AIO_Renderer},
        {GOLDEN_KNIGHT, {&golden_knight0_png, &golden_knight1_png}, &AIO_Renderer},
        {BOOST_COLLECTIBLE, {&boost_collectible_png}, &AIO_Renderer},
        {FLAME, {&flame_png}, &AIO_Renderer},
        {KOBATINE_FLAME, {&kobatine_flame_png}, &AIO_Renderer},
        {SCORPION, {&scorpion0_png, &scorpion1_png}, &AIO_Renderer},
        {VOENIX, {&voenix0_png, &voenix1_png, &voenix2_png, &voenix3_png}, &AIO_Renderer},
        {LAVA_STRAY, {&lava_stray_png}, &AIO_Renderer},
        {KOBATINE_STAR, {&artifacts_kobatine_star_png}, &starRenderer},
        {ARCTIC_SNAIL, {&arctic_snail0_png, &arctic_snail1_png}, &AIO_Renderer},
        {ARROW_COLLECTIBLE, {&arrow_collectible_png}, &AIO_Renderer},
        {WEAVER_ARROW, {&weaver_arrow_png}, &AIO_Renderer},
        {LAVA_ARROW, {&lava_arrow_png}, &AIO_Renderer},
    };
    // Ties the number of cases to MAX_ENTITY_TYPE, so adding a type without a row here fails to
    // compile.
    static_assert(std::size(cases) == MAX_ENTITY_TYPE);
    for (const Case& c : cases) {
        // Compares vectors of assets, so both the order and the count of frames must match.
        EXPECT_EQ(texturesOf(entityType[c.id]), c.files) << c.id;
        EXPECT_EQ(entityType[c.id].renderer, c.renderer) << c.id;
    }
    // The stars are drawn with the icons of the artifacts that throw them.
    const int stars[][2] = {{ALUMINIUM_STAR, ALUMINIUM_STAR_ARTIFACT}, {NICKEL_STAR, NICKEL_STAR_ARTIFACT},
                            {SILICON_STAR, SILICON_STAR_ARTIFACT}, {KOBATINE_STAR, KOBATINE_STAR_ARTIFACT}};
    for (const auto& star : stars) {
        // Compares assets, not texture names. The star entity and the warrior artifact each load
        // the icon separately, so their names differ while the file is the same.
        EXPECT_EQ(textureFile(entityType[star[0]].texture[0]), textureFile(artifact[WARRIOR][star[1]].texture))
            << star[0];
    }
}

TEST_F(CatalogueTest, EntityRowsThatDiffer) {
    struct Case {
        int id; entityPool_t* pool; std::int32_t maxHealth; std::uint64_t zEnergy; float hitBox; bool noClip;
        bool killBenefit; float speed; float despawnTM; std::int32_t kill; zaio_t flags;
    };
    const Case cases[] = {
        {NULL_ENTITY, nullptr, 0, 0, 0, false, false, 0, -1, NO_CRITERION, 0},
        {PLAYER, nullptr, 5, 1, 0.75f, false, false, 2, -1, NO_CRITERION, 0},
        {SHALLAND_SNAIL, &SnailPool, 5, 50, 1.5f, false, true, 0.25f, 60, NO_CRITERION, AIO_FLIPPING | AIO_DOUBLE_1},
        {CALCIUM_WEAVER, &HostilePool, 8, 180, 0.75f, false, true, 1.9f, 300, NO_CRITERION, AIO_TEND_ROTATE | AIO_DOUBLE_1},
        {KOBATINE_BUG, &KobatineBugPool, 10, 140, 1, true, true, 2.5f, 300, KILL_KOBATINE_BUG, AIO_TEND_ROTATE | AIO_DOUBLE_1},
        {SHEEP, nullptr, 5, 10, 0.75f, false, false, 1, -1, KILL_SHEEP, 0},
        {WISP_COLLECTIBLE, &CollectiblePool, -1, 0, 1, true, false, 0, 0, NO_CRITERION, AIO_BRIGHT | AIO_FLOATING},
        {SILICON_STAR, &ProjectilePool, -1, 0, 0.25f, false, false, 24, 2, NO_CRITERION, 0},
        {GOLDEN_KNIGHT, &DesertTemplePool, 20, 500, 0.75f, false, true, 2.5f, 600, KILL_GOLDEN_KNIGHT, AIO_DOUBLE_2},
        {FLAME, &ProjectilePool, -1, 0, 0.5f, false, false, 16, 2, NO_CRITERION, AIO_BRIGHT},
        {SCORPION, &HostilePool, 6, 42, 1.5f, false, true, 2.1f, 60, KILL_KOBATINE_BUG, AIO_FLIPPING | AIO_DOUBLE_1},
        {VOENIX, &BossPool, 60, 2000, 2, true, false, 8, 0, KILL_VOENIX,
         AIO_BRIGHT | AIO_DIR_ROTATE | AIO_DOUBLE_1 | AIO_DOUBLE_2},
        {LAVA_STRAY, &StrayPool, 1, 1, 1, false, false, 6, 0, NO_CRITERION, AIO_BRIGHT},
        {LAVA_ARROW, &ProjectilePool, -1, 0, 0.25f, false, false, 40, 2, NO_CRITERION,
         AIO_BRIGHT | AIO_DIR_ROTATE | AIO_ENLARGE},
    };
    // Each listed row is checked field by field, with exact equality for hitBox, speed and
    // despawnTM. Types that are not listed are covered only by the whole-table rules.
    for (const Case& c : cases) {
        const entity_st& t = entityType[c.id];
        SCOPED_TRACE(testing::Message() << "type " << c.id);
        EXPECT_EQ(t.pool, c.pool);
        EXPECT_EQ(t.maxHealth, c.maxHealth);
        EXPECT_EQ(t.zEnergy, c.zEnergy);
        EXPECT_EQ(t.hitBox, c.hitBox);
        EXPECT_EQ(t.noClip, c.noClip);
        EXPECT_EQ(t.killBenefit, c.killBenefit);
        EXPECT_EQ(t.speed, c.speed);
        EXPECT_EQ(t.despawnTM, c.despawnTM);
        EXPECT_EQ(t.kill_criterion, c.kill);
        EXPECT_EQ(t.AIO_Flags, c.flags);
    }
    // Defences and knock-back.
    const entity_st& stray = entityType[LAVA_STRAY];
    // The lava stray is immune to everything except attack damage, and its boss field names
    // VOENIX.
    EXPECT_EQ(stray.defense[GENERIC_DAMAGE], IMMUNE);
    EXPECT_EQ(stray.defense[ATTACK_DAMAGE], 0u);
    EXPECT_EQ(stray.defense[VENOM_DAMAGE], IMMUNE);
    EXPECT_EQ(stray.defense[BURNING_DAMAGE], IMMUNE);
    EXPECT_EQ(stray.sub.Stray.boss, VOENIX);
    const entity_st& voenix = entityType[VOENIX];
    EXPECT_EQ(voenix.defense[BURNING_DAMAGE], IMMUNE);
    // VOENIX is immune only to burning; its other three defences must add up to 0.
    EXPECT_EQ(voenix.defense[GENERIC_DAMAGE] + voenix.defense[ATTACK_DAMAGE] + voenix.defense[VENOM_DAMAGE], 0u);
    // Only VOENIX ignores knock-back, and no type other than VOENIX and LAVA_STRAY has a burning
    // defence.
    for (int id = 0; id < MAX_ENTITY_TYPE; ++id) {
        EXPECT_EQ(entityType[id].takesKnockback, id != VOENIX) << id;
        if (id != VOENIX && id != LAVA_STRAY) {
            EXPECT_EQ(entityType[id].defense[BURNING_DAMAGE], 0u) << id;
        }
    }
    // Attacks.
    struct Attack { int id; std::uint64_t decay; float range; int effectSL; float duration; };
    // Hostile attack parameters. Only SCORPION applies an effect: SCORPION_VENOM for a duration of
    // 3, which the effect table gives VENOM_DAMAGE.
    for (const Attack& a : {Attack{KOBATINE_BUG, 18, 24, NO_EFFECT, 0}, Attack{DESERT_SPIRIT, 12, 48, NO_EFFECT, 0},
                            Attack{GOLDEN_KNIGHT, 52, 48, NO_EFFECT, 0}, Attack{SCORPION, 9, 16, SCORPION_VENOM, 3}}) {
        const hostile_st& h = entityType[a.id].sub.Hostile;
        EXPECT_EQ(h.decay, a.decay) << a.id;
        EXPECT_EQ(h.range, a.range) << a.id;
        EXPECT_EQ(h.effect, a.effectSL) << a.id;
        EXPECT_EQ(h.duration, a.duration) << a.id;
    }
    // Shoot events of the projectiles.
    struct Shot { int id; int event; };
    for (const Shot& s : {Shot{ALUMINIUM_STAR, NO_EVENT}, Shot{KOBATINE_STAR, NO_EVENT}, Shot{FLAME, SHOOT_FLAME_EVENT},
                          Shot{KOBATINE_FLAME, SHOOT_FLAME_EVENT}, Shot{WEAVER_ARROW, NO_EVENT},
                          Shot{LAVA_ARROW, SHOOT_FLAME_EVENT}}) {
        // FLAME, KOBATINE_FLAME and LAVA_ARROW raise SHOOT_FLAME_EVENT, which carries
        // shoot_flame_flac in eventType; the stars and the weaver arrow raise none.
        EXPECT_EQ(entityType[s.id].sub.Projectile.shoot_event, s.event) << s.id;
    }
    // Pool limits.
    struct Pool { const entityPool_t* pool; std::uint16_t limit; };
    for (const Pool& p : {Pool{&MiscPool, 100}, Pool{&SnailPool, 15}, Pool{&KobatineBugPool, 250},
                          Pool{&ProjectilePool, 1000}, Pool{&HostilePool, 50}, Pool{&DesertTemplePool, 25},
                          Pool{&BossPool, 1}, Pool{&SemiBossPool, 15}, Pool{&StrayPool, 10},
                          Pool{&CollectiblePool, 50}}) {
        // Spawn caps per pool; BossPool allows a single entity.
        EXPECT_EQ(p.pool->limit, p.limit);
    }
}

namespace {
// Call counters for the fake drawing functions, indexed in the order of the hooks array. They live
// at file scope, so they accumulate across calls, and this test expects to be the only code
// calling them.
int rendered[4];
float lastHitBox;
// Also records hitBox, to show that arguments reach the installed function.
void drawAio(entity_t*, zaio_t, float hitBox, const std::uint32_t*) { ++rendered[0]; lastHitBox = hitBox; }
void drawPlayer(entity_t*, zaio_t, float, const std::uint32_t*) { ++rendered[1]; }
void drawSheep(entity_t*, zaio_t, float, const std::uint32_t*) { ++rendered[2]; }
void drawStar(entity_t*, zaio_t, float, const std::uint32_t*) { ++rendered[3]; }
}  // namespace

TEST(EntityRenderers, HooksForwardToTheInstalledDrawing) {
    const entity_rf hooks[4] = {&AIO_Renderer, &PlayerRenderer, &sheepRenderer, &starRenderer};
    // Before setEntityRenderers runs, calling each hook with null arguments must do nothing.
    for (entity_rf hook : hooks) hook(nullptr, 0, 0, nullptr);  // nothing installed: nothing happens
    EXPECT_EQ(rendered[0] + rendered[1] + rendered[2] + rendered[3], 0);

    // Installs one function per hook in the same order as the hooks array, so hook i should bump
    // rendered[i].
    setEntityRenderers({drawAio, drawPlayer, drawSheep, drawStar});
    for (int i = 0; i < 4; ++i) {
        hooks[i](nullptr, AIO_BRIGHT, 0.75f, nullptr);
        // Counts are cumulative: after the hook at i has run, counters 0..i are 1 and the rest are
        // still 0.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(rendered[j], j <= i ? 1 : 0) << i << " " << j;
    }
    // Only drawAio records the hit box, so 0.75 comes from the first hook's call.
    EXPECT_EQ(lastHitBox, 0.75f);
    // An empty set uninstalls the functions, so calling AIO_Renderer afterwards leaves rendered[0]
    // at 1.
    setEntityRenderers({});
    AIO_Renderer(nullptr, 0, 0, nullptr);
    EXPECT_EQ(rendered[0], 1);
}
