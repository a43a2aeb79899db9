// Artifact catalogue: whole-table rules (texts, icons, requirements, placed blocks, shot
// projectiles, boost penalties, animation hooks) that catch transcription slips across the 105
// artifacts, the rows that differ from their neighbours, the unlock rule, and the animation hooks'
// forwarding.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalogue_fixture.h"

using namespace zven;
using zven::test::CatalogueTest;

namespace {

// Matches by pointer identity, so an entry pointing at an equal text outside textTable still
// fails.
bool inTextTable(const translate_t* entry) {
    for (const text_entry& e : textTable)
        if (e.entry == entry) return true;
    return false;
}

// A row past a role's count must be untouched, so every byte is checked rather than a single
// field.
bool allZero(const void* bytes, std::size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i]) return false;
    return true;
}

// Null is accepted and means the usage draws nothing; any function other than the four wield hooks
// fails.
bool isAnimation(artifact_fp f) {
    return f == nullptr || f == &simpleSwing || f == &pulsatingSpell || f == &wieldFishingPole || f == &wieldBow;
}

// Descriptions whose artifacts place a block with their primary usage.
bool placesByDescription(const translate_t* desc) {
    return desc == &T_PlaceableFloor || desc == &T_Edible || desc == &T_PlaceableCrop || desc == &T_RiceDesc ||
           desc == &T_Portstone;
}

}  // namespace

TEST_F(CatalogueTest, RolesCountTheirArtifactsAndTheRestStaysZero) {
    // The expected counts are given in role-index order, so they line up with role[r].
    const int sizes[MAX_ROLE] = {MAX_WARRIOR_ARTIFACT, MAX_EXPLORER_ARTIFACT, MAX_BUILDER_ARTIFACT,
                                 MAX_GARDENER_ARTIFACT, MAX_ENGINEER_ARTIFACT, MAX_WIZARD_ARTIFACT};
    int total = 0;
    for (int r = 0; r < MAX_ROLE; ++r) {
        EXPECT_EQ(role[r].maxArtifact, sizes[r]) << r;
        for (int a = 0; a < role[r].maxArtifact; ++a) EXPECT_NE(artifact[r][a].name, nullptr) << r << "/" << a;
        // Probes the first unused slot, a slot in the middle and the last slot; indexing 1000
        // requires each role's table to hold more than 1000 slots.
        for (int a : {role[r].maxArtifact, 1000, MAX_ROLE_ARTIFACT - 1})
            EXPECT_TRUE(allZero(&artifact[r][a], sizeof(artifact_st))) << r << "/" << a;
        total += role[r].maxArtifact;
    }
    EXPECT_EQ(total, 105);
}

TEST_F(CatalogueTest, EveryArtifactIsWellFormed) {
    // Duplicate names are caught by pointer, so two different entries with the same text would
    // both pass.
    std::set<const translate_t*> names;
    for (int r = 0; r < MAX_ROLE; ++r) {
        for (int a = 0; a < role[r].maxArtifact; ++a) {
            const artifact_st& art = artifact[r][a];
            SCOPED_TRACE(testing::Message() << "role " << r << " artifact " << a);
            EXPECT_TRUE(inTextTable(art.name));
            EXPECT_TRUE(inTextTable(art.desc));
            EXPECT_EQ(art.name->format, NO_FORMAT);
            EXPECT_TRUE(names.insert(art.name).second) << "name used twice: " << art.name->text;
            EXPECT_TRUE(isAnimation(art.primary.main));
            EXPECT_TRUE(isAnimation(art.secondary.main));
            // Requirements are appended in order, name a criterion of the table and count something.
            bool ended = false;
            // Once a NO_CRITERION slot is seen, every later slot must also be empty; a filled slot
            // after a gap is reported.
            for (const criterion_pk& requirement : art.criterion) {
                if (requirement.Template == NO_CRITERION) {
                    ended = true;
                    continue;
                }
                EXPECT_FALSE(ended) << "requirement after an empty slot";
                // ASSERT ends the whole test here, before criterion[] can be indexed out of range.
                ASSERT_GE(requirement.Template, 0);
                ASSERT_LT(requirement.Template, MAX_CRITERION);
                EXPECT_NE(criterion[requirement.Template].desc, nullptr);
                EXPECT_GT(requirement.value, 0u);
            }
            // Only the shortswords drain the boost less.
            EXPECT_EQ(art.boostPenalty, art.desc == &T_Shortsword ? 0.75f : 2.0f);
            // Only the broadswords defend, and only against attacks.
            const bool broadsword = (r == WARRIOR && (a == COBATINE_BROADSWORD || a == TROPICAL_BROADSWORD));
            // The sum of three unsigned defenses is zero only when all three are zero.
            EXPECT_EQ(art.defense[GENERIC_DAMAGE] + art.defense[VENOM_DAMAGE] + art.defense[BURNING_DAMAGE], 0u);
            EXPECT_EQ(art.defense[ATTACK_DAMAGE] != 0, broadsword);
            const std::uint16_t format = art.desc->format;
            if (format == SWORD_FORMAT) {
                EXPECT_GT(art.primary.sub.slice.decay, 0u);
            }
            if (format == BREAKER_FORMAT) {
                EXPECT_GT(art.primary.useTM, 0.0f);
                EXPECT_GT(art.primary.range, 0.0f);
                // Breakers swing, except a wizard artifact described as a Miner, which pulses.
                EXPECT_EQ(art.primary.main, art.desc == &T_Miner && r == WIZARD ? &pulsatingSpell : &simpleSwing);
            }
        }
    }
}

// Every artifact that places a block places one the catalogue defines, in the layer its
// description promises, and the block carries the data its description shows.
TEST_F(CatalogueTest, PlacedBlocksExistAndMatchTheirDescriptions) {
    int placing = 0;
    for (int r = 0; r < MAX_ROLE; ++r) {
        for (int a = 0; a < role[r].maxArtifact; ++a) {
            const artifact_st& art = artifact[r][a];
            // A texture of 0 means the artifact shows the block it places as its icon.
            const bool iconIsBlock = art.texture == 0;
            const bool placesWithOwnIcon = r == WIZARD && (a == WISP_SPELL || a == JUNGLEGEM_TREE_ARTIFACT);
            // Only block-icon artifacts, artifacts whose description promises placement, and the
            // two wizard exceptions are checked and counted.
            if (!iconIsBlock && !placesByDescription(art.desc) && !placesWithOwnIcon) continue;
            SCOPED_TRACE(testing::Message() << "role " << r << " artifact " << a << " " << art.name->text);
            ++placing;
            const placeBlock_st& place = art.primary.sub.place;
            // Asserted, so that a layer above 1 never indexes block[] below.
            ASSERT_LE(place.layer, 1);
            EXPECT_NE(place.represent, 0);
            // Id 0 is excluded, and the upper bound is the defined count of the chosen layer:
            // floors for 0, walls for 1.
            EXPECT_LT(place.represent, place.layer == 0 ? int{MAX_FLOOR} : int{MAX_WALL});
            const block_st& placed = block[place.layer][place.represent];
            // A nonzero width shows the row was filled in; an undefined row is all zero.
            EXPECT_GT(placed.sizeX, 0.0f);
            if (art.desc == &T_PlaceableFloor || art.desc == &T_PlaceableWall) {
                EXPECT_EQ(place.layer, art.desc == &T_PlaceableWall ? 1 : 0);
            }
            if (art.desc->format == TIMING_FORMAT) {
                EXPECT_EQ(placed.subType, TIME_CHECK);
                // A timed block placed by an artifact must run for a multiple of 60.
                EXPECT_EQ(placed.sub.timeCheck.duration % 60, 0u);
            }
            if (art.desc->format == NOURISH_FORMAT) {
                EXPECT_EQ(placed.subType, FOOD);
            }
            if (art.desc->format == PORTSTONE_FORMAT) {
                EXPECT_EQ(place.layer, 1);
                EXPECT_GE(placed.sub.Portstone.radius, 500u);
            }
            // Placing takes a primary usage with reach; the secondary places nothing.
            EXPECT_GT(art.primary.range, 0.0f);
            EXPECT_TRUE(art.primary.cancelable);
        }
    }
    // 55 block-icon artifacts and 13 with an icon of their own (four crops, rice, six portstones,
    // the wisp spell and the junglegem tree).
    EXPECT_EQ(placing, 55 + 4 + 1 + 6 + 2);
    // The lamps place their lit form.
    for (int a : {SANDSTONE_LAMP_ARTIFACT, LIMESTONE_LAMP_ARTIFACT, GRANITE_LAMP_ARTIFACT, KOBATINE_LAMP_ARTIFACT,
                  BASALT_LAMP_ARTIFACT, SNOW_LAMP_ARTIFACT}) {
        // The lamp artifacts place into the wall layer; the lit form is the one with range 8 that
        // times out.
        const block_st& placed = block[1][artifact[BUILDER][a].primary.sub.place.represent];
        EXPECT_EQ(placed.light.range, 8) << a;
        EXPECT_EQ(placed.subType, TIME_CHECK) << a;
    }
}

// Stars, flames and bows shoot a projectile type of the entity catalogue.
TEST_F(CatalogueTest, ShootersShootProjectiles) {
    struct Case { int role, id; int projectile; std::uint64_t decay; std::int32_t pierce; int effectSL; float effectTM; };
    const Case cases[] = {
        {WARRIOR, ALUMINIUM_STAR_ARTIFACT, ALUMINIUM_STAR, 8, 1, NO_EFFECT, 0},
        {WARRIOR, WEAVER_BOW, WEAVER_ARROW, 9, 1, NO_EFFECT, 0},
        {WARRIOR, NICKEL_STAR_ARTIFACT, NICKEL_STAR, 13, 1, NO_EFFECT, 0},
        {WARRIOR, SILICON_STAR_ARTIFACT, SILICON_STAR, 22, 1, NO_EFFECT, 0},
        {WARRIOR, FEUR, LAVA_ARROW, 21, 1, BURNING, 5},
        {WARRIOR, KOBATINE_STAR_ARTIFACT, KOBATINE_STAR, 11, 5, NO_EFFECT, 0},
        {WIZARD, KOBATINE_FLAME_ARTIFACT, KOBATINE_FLAME, 3, 1, HEALING, 0},
    };
    for (const Case& c : cases) {
        const artifact_st& art = artifact[c.role][c.id];
        const shootProj_st& shoot = art.primary.sub.shoot;
        EXPECT_EQ(shoot.represent, c.projectile) << c.id;
        EXPECT_EQ(shoot.decay, c.decay) << c.id;
        EXPECT_EQ(shoot.pierce, c.pierce) << c.id;
        EXPECT_EQ(shoot.effect, c.effectSL) << c.id;
        EXPECT_EQ(shoot.effectTM, c.effectTM) << c.id;
        // The projectile type must belong to ProjectilePool and have maxHealth -1.
        EXPECT_EQ(entityType[shoot.represent].pool, &ProjectilePool) << c.id;
        EXPECT_EQ(entityType[shoot.represent].maxHealth, -1) << c.id;
        // Every shooter, the wizard's flame included, is described as a star or a bow.
        EXPECT_TRUE(art.desc == &T_Star || art.desc == &T_Bow) << c.id;
    }
    EXPECT_EQ(artifact[WARRIOR][WEAVER_BOW].primary.cost, 3u);
    EXPECT_EQ(artifact[WARRIOR][FEUR].primary.cost, 12u);
    // Feur's secondary usage has no reach and cannot be cancelled.
    EXPECT_EQ(artifact[WARRIOR][FEUR].secondary.range, 0.0f);
    EXPECT_FALSE(artifact[WARRIOR][FEUR].secondary.cancelable);
}

TEST_F(CatalogueTest, SlicesAnimationsAndOddRows) {
    struct Slice { int id; std::uint64_t decay; std::int32_t range; int effectSL; float effectTM; float useTM; };
    const Slice swords[] = {
        {BRONZE_SHORTSWORD, 10, 2, NO_EFFECT, 0, 0.25f}, {RED_EYE_SWORD, 18, 3, NO_EFFECT, 0, 0.4f},
        {TOURMALINE_SHORTSWORD, 20, 2, SHATTERED, 30, 0.25f}, {TOURMALINE_LONGSWORD, 20, 2, SHATTERED, 20, 0.5f},
        {DIAMOND_SHORTSWORD, 37, 2, NO_EFFECT, 0, 0.25f}, {OLD_SMASHER, 0, 2, HEALING, 0, 10},
    };
    for (const Slice& s : swords) {
        const artifact_st& art = artifact[WARRIOR][s.id];
        EXPECT_EQ(art.primary.sub.slice.decay, s.decay) << s.id;
        EXPECT_EQ(art.primary.sub.slice.range, s.range) << s.id;
        EXPECT_EQ(art.primary.sub.slice.effect, s.effectSL) << s.id;
        EXPECT_EQ(art.primary.sub.slice.effectTM, s.effectTM) << s.id;
        EXPECT_EQ(art.primary.useTM, s.useTM) << s.id;
        EXPECT_EQ(art.primary.main, &simpleSwing) << s.id;
    }
    // A null hook means the usage plays no wield animation.
    struct Hook { int role, id; artifact_fp primary, secondary; };
    const Hook hooks[] = {
        {WARRIOR, WEAVER_BOW, &wieldBow, nullptr},
        {WARRIOR, FEUR, &wieldBow, nullptr},
        {WARRIOR, ALUMINIUM_STAR_ARTIFACT, nullptr, nullptr},
        {EXPLORER, OLD_CHOPPER, &simpleSwing, nullptr},
        {GARDENER, REDWOOD_FISHING_POLE, &wieldFishingPole, nullptr},
        {GARDENER, SIMPLE_HOE, &simpleSwing, &simpleSwing},
        {GARDENER, PERIDOT_HOE, &simpleSwing, &simpleSwing},
        {GARDENER, SHEPHERDS_CROOK, nullptr, nullptr},
        {ENGINEER, IRON_WRENCH, &simpleSwing, nullptr},
        {WIZARD, BREAKER_SPELL, &pulsatingSpell, nullptr},
        {WIZARD, VIVO_SPELL, &pulsatingSpell, nullptr},
        {WIZARD, WISP_SPELL, nullptr, nullptr},
    };
    for (const Hook& h : hooks) {
        EXPECT_EQ(artifact[h.role][h.id].primary.main, h.primary) << h.role << "/" << h.id;
        EXPECT_EQ(artifact[h.role][h.id].secondary.main, h.secondary) << h.role << "/" << h.id;
    }
    EXPECT_EQ(artifact[EXPLORER][IRON_KEY].primary.sub.lootBox, ARIDIS_LOOTBOX);
    EXPECT_EQ(artifact[WARRIOR][COBATINE_BROADSWORD].defense[ATTACK_DAMAGE], 8u);
    EXPECT_EQ(artifact[WARRIOR][TROPICAL_BROADSWORD].defense[ATTACK_DAMAGE], 12u);
    EXPECT_EQ(artifact[ENGINEER][IRON_WRENCH].secondary.range, 28.0f);
    const usage_st& crook = artifact[GARDENER][SHEPHERDS_CROOK].primary;
    // The crook's primary has no cost, use time or reach, checked as a single sum.
    EXPECT_EQ(crook.cost + crook.useTM + crook.range, 0.0f);

    // Collects every cross-criterial artifact, so that an extra one fails the comparison as well
    // as a missing one.
    std::set<std::pair<int, int>> cross;
    for (int r = 0; r < MAX_ROLE; ++r)
        for (int a = 0; a < role[r].maxArtifact; ++a)
            if (artifact[r][a].crossCriterial) cross.insert({r, a});
    EXPECT_EQ(cross, (std::set<std::pair<int, int>>{{BUILDER, LAVA_PICKAXE}, {GARDENER, MUTTON_CURRY_ARTIFACT}}));
}

TEST_F(CatalogueTest, RequirementsAndZEnergy) {
    // The needs are listed in slot order; slots past the listed ones must be NO_CRITERION.
    struct Case { int role, id; std::uint64_t zEnergy; std::vector<std::pair<int, std::uint32_t>> needs; };
    const Case cases[] = {
        {WARRIOR, OLD_SMASHER, 0, {}},
        {WARRIOR, TROPICAL_BROADSWORD, 210, {{MINE_COFFEE_BUSH, 50}, {MINE_AGAVE, 20}}},
        {WARRIOR, KOBATINE_STAR_ARTIFACT, 460, {{KILL_KOBATINE_BUG, 400}, {MINE_SAPPHIRE, 60}, {MINE_COBALT, 20}}},
        {BUILDER, FERRA, 200, {{MINE_ALUMINIUM, 100}, {MINE_IRON, 5}, {MINE_ARIDIS_BUSH, 5}}},
        {BUILDER, WISP_BOTTLE_ARTIFACT, 0, {{MINE_SAND, 25}, {ENCOUNTER_WISP, 8}}},
        {GARDENER, MUTTON_CURRY_ARTIFACT, 280, {{HARVEST_ONION, 50}, {MINE_KAHRI_MUSHROOM, 50}, {KILL_SHEEP, 10}}},
        {WIZARD, JUNGLEGEM_TREE_ARTIFACT, 400, {{MINE_PERIDOT, 80}, {MINE_COFFEE_BUSH, 50}, {MINE_VIVO_ORCHID, 10}}},
        {EXPLORER, SEQUOIA_RAFT_ARTIFACT, 50, {{MINE_REDWOOD_LOG, 16}, {ACQUIRE_WOOL, 16}}},
    };
    for (const Case& c : cases) {
        const artifact_st& art = artifact[c.role][c.id];
        EXPECT_EQ(art.zEnergy, c.zEnergy) << c.role << "/" << c.id;
        // Four requirement slots are checked for each case.
        for (std::size_t slot = 0; slot < 4; ++slot) {
            if (slot < c.needs.size()) {
                EXPECT_EQ(art.criterion[slot].Template, c.needs[slot].first) << c.role << "/" << c.id << " " << slot;
                EXPECT_EQ(art.criterion[slot].value, c.needs[slot].second) << c.role << "/" << c.id << " " << slot;
            } else {
                EXPECT_EQ(art.criterion[slot].Template, NO_CRITERION) << c.role << "/" << c.id << " " << slot;
            }
        }
    }
}

// Every icon named is an embedded image; block-icon artifacts load none.
TEST_F(CatalogueTest, IconsAreEmbeddedImages) {
    int icons = 0;
    for (int r = 0; r < MAX_ROLE; ++r) {
        for (int a = 0; a < role[r].maxArtifact; ++a) {
            const std::uint32_t texture = artifact[r][a].texture;
            if (texture == 0) continue;
            ++icons;
            // The texture is mapped to its embedded asset, and the asset's name must end in
            // "_png".
            const std::string name = zven::test::assetName(zven::test::textureFile(texture));
            EXPECT_NE(name, "") << r << "/" << a;
            EXPECT_EQ(name.substr(name.size() - 4), "_png") << name;
        }
    }
    // 105 artifacts minus the 55 block-icon ones leaves 50 with their own icon.
    EXPECT_EQ(icons, 105 - 55);
    EXPECT_EQ(zven::test::textureFile(artifact[WIZARD][WISP_SPELL].texture), &wisp_collectible_png);
    EXPECT_EQ(zven::test::textureFile(artifact[WIZARD][KOBATINE_FLAME_ARTIFACT].texture), &kobatine_flame_png);
    EXPECT_EQ(zven::test::textureFile(artifact[ENGINEER][IRON_WRENCH].texture), &artifacts_old_screwer_png);
}

namespace {

// The counters live inside the fixture, and player.criterion points at them, indexed by criterion
// id.
struct PlayerFixture {
    std::uint32_t counters[MAX_CRITERION] = {};
    player_t player{};
    PlayerFixture(int ownRole, std::uint64_t zEnergyMax, float roleTM) {
        player.role = static_cast<std::uint8_t>(ownRole);
        player.priv.zEnergyMax = zEnergyMax;
        player.priv.roleTM = roleTM;
        player.criterion = counters;
    }
};

}  // namespace

// The first three cases bracket the Aluminium Star's thresholds: 139 zEnergyMax fails and 140
// passes with 20 mined, and 19 mined fails. A nonzero roleTM locks only other roles' artifacts.
// Out-of-range roles and ids, including -1, report locked.
TEST_F(CatalogueTest, UnlockRule) {
    struct Case {
        const char* what;
        int ownRole; std::uint64_t zEnergyMax; float roleTM; int counterSL; std::uint32_t count;
        int roleSL, artifactSL; bool unlocked;
    };
    const Case cases[] = {
        {"zEnergy one short", WARRIOR, 139, 0, MINE_ALUMINIUM, 20, WARRIOR, ALUMINIUM_STAR_ARTIFACT, false},
        {"zEnergy and count met", WARRIOR, 140, 0, MINE_ALUMINIUM, 20, WARRIOR, ALUMINIUM_STAR_ARTIFACT, true},
        {"count one short", WARRIOR, 140, 0, MINE_ALUMINIUM, 19, WARRIOR, ALUMINIUM_STAR_ARTIFACT, false},
        {"cooldown blocks another role", BUILDER, 0, 10, MINE_ALUMINIUM, 0, WARRIOR, OLD_SMASHER, false},
        {"cooldown leaves own role", BUILDER, 0, 10, MINE_ALUMINIUM, 0, BUILDER, OLD_SWINGER, true},
        {"no cooldown, another role", BUILDER, 0, 0, MINE_ALUMINIUM, 0, WARRIOR, OLD_SMASHER, true},
        {"one of two requirements", WARRIOR, 1000, 0, MINE_COFFEE_BUSH, 50, WARRIOR, TROPICAL_BROADSWORD, false},
        {"role outside the table", WARRIOR, 1000, 0, MINE_ALUMINIUM, 0, MAX_ROLE, 0, false},
        {"identifier outside the table", WARRIOR, 1000, 0, MINE_ALUMINIUM, 0, WARRIOR, MAX_ROLE_ARTIFACT, false},
        {"negative identifier", WARRIOR, 1000, 0, MINE_ALUMINIUM, 0, WARRIOR, -1, false},
    };
    for (const Case& c : cases) {
        PlayerFixture p(c.ownRole, c.zEnergyMax, c.roleTM);
        // Each case sets only one counter, so the Tropical Broadsword, which needs two, stays
        // locked even with 50 coffee bushes mined.
        p.counters[c.counterSL] = c.count;
        EXPECT_EQ(isArtifactUnlocked(c.roleSL, c.artifactSL, &p.player), c.unlocked) << c.what;
    }
    // The first artifact of every role has no requirement: any fresh player of the role may use it.
    for (int r = 0; r < MAX_ROLE; ++r) {
        // A roleTM of 30 shows that a cooldown never locks a role's own first artifact.
        PlayerFixture p(r, 0, 30);
        EXPECT_TRUE(isArtifactUnlocked(r, 0, &p.player)) << r;
        EXPECT_EQ(artifact[r][0].zEnergy, 0u);
        EXPECT_EQ(artifact[r][0].criterion[0].Template, NO_CRITERION);
    }
    // A player without counters has counted nothing.
    PlayerFixture p(WARRIOR, 1000, 0);
    // With no counters, artifacts that have requirements read as unmet, artifacts without
    // requirements stay unlocked, and a null player is always locked.
    p.player.criterion = nullptr;
    EXPECT_FALSE(isArtifactUnlocked(WARRIOR, BRONZE_SHORTSWORD, &p.player));
    EXPECT_TRUE(isArtifactUnlocked(WARRIOR, OLD_SMASHER, &p.player));
    EXPECT_FALSE(isArtifactUnlocked(WARRIOR, OLD_SMASHER, nullptr));
}

namespace {
// The counters for swing, spell, pole and bow, in that order; they are namespace-scope, so they
// start at zero.
int drawn[4];
void* lastUsage;
void drawSwing(field_t*, float, float, entity_t*, player_t*, void* usage) { ++drawn[0]; lastUsage = usage; }
void drawSpell(field_t*, float, float, entity_t*, player_t*, void*) { ++drawn[1]; }
void drawPole(field_t*, float, float, entity_t*, player_t*, void*) { ++drawn[2]; }
void drawBow(field_t*, float, float, entity_t*, player_t*, void*) { ++drawn[3]; }
}  // namespace

TEST(WieldAnimations, HooksForwardToTheInstalledDrawing) {
    const artifact_fp hooks[4] = {&simpleSwing, &pulsatingSpell, &wieldFishingPole, &wieldBow};
    // The hooks must be silent no-ops while nothing is installed; this relies on no drawing having
    // been installed earlier in the process.
    for (artifact_fp hook : hooks) hook(nullptr, 0, 0, nullptr, nullptr, nullptr);  // nothing installed
    EXPECT_EQ(drawn[0] + drawn[1] + drawn[2] + drawn[3], 0);

    // The drawings are installed in the same order as hooks[], so hook i must reach drawn[i].
    setWieldAnimations({drawSwing, drawSpell, drawPole, drawBow});
    for (int i = 0; i < 4; ++i) {
        hooks[i](nullptr, 1, 2, nullptr, nullptr, &drawn);
        // After hook i, counters 0..i are 1 and the rest are 0; for i = 1 that is {1, 1, 0, 0}, so
        // each hook fired its own drawing exactly once.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(drawn[j], j <= i ? 1 : 0) << i << " " << j;
    }
    // The usage pointer passed to simpleSwing reaches the drawing unchanged.
    EXPECT_EQ(lastUsage, &drawn);

    // Installing an empty set removes the drawings, so the next swing leaves drawn[0] at 1.
    setWieldAnimations({});
    simpleSwing(nullptr, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(drawn[0], 1);
}
