// The terrain rules of both zones on chosen values: thresholds (strict or inclusive), rule order,
// the safe-space exclusions and the portal rules, without depending on where noise happens to
// cross a threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "worldgen/tile_rules.h"

using namespace zven;

namespace {

// A sampler of fixed values. The defaults make dry shalland grass in the overworld and a
// limestone wall (in the cave wall band) in the cavern.
struct fixed_sampler {
    // Each field is the value its same-named method returns; a case's setter overwrites only the
    // fields its rule needs, and every other field keeps the default shown here.
    double ocean_ = -0.5, warm_ = 0, alternative_ = 0, humid_ = 0, patching_ = 0, crunch_ = 0;
    double largeRiver_ = 0.5, smallRiver_ = 0.5, cave_ = 0.5, moss_ = 0, flower_ = 0, mushroom_ = 0;
    // safeSpace_ starts at 1.0, clear of every exclusion the cases probe: the overworld desert is
    // refused at 0 and -0.3, the volcano at -0.1, and cobalt is refused at 0.2 but placed at 0.3.
    double granite_ = 0, cavernJoint_ = 0, safeSpace_ = 1.0, ore_ = 0;

    // The methods take no position, so one call of a rule function sees a single fixed point of
    // every noise.
    double ocean() { return ocean_; }
    // warm_ bounds the kahri forest inclusively at ±0.45; one step beyond 0.45 the tile falls back
    // to shalland grass.
    double warm() { return warm_; }
    double alternative() { return alternative_; }
    // In the overworld cases humid_ of -0.5 leads to the deserts, 0.5 to the tropical forest and
    // 0.65 or 0.7 to the volcano, which becomes tropical forest with a fern inside the safe space.
    double humid() { return humid_; }
    double patching() { return patching_; }
    // In the cavern, crunch_ of -0.1 blocks ore that crunch_ 0.3 lets through as aluminium.
    double crunch() { return crunch_; }
    // The river values are bounded inclusively at 0.08 by the cases: the aridis river and the
    // shalland stream are water at exactly 0.08, and the aridis case turns to grass one step
    // above.
    double largeRiver() { return largeRiver_; }
    double smallRiver() { return smallRiver_; }
    // The cavern reads cave_ in bands: 0.5 and -0.03 give a wall, -0.0124 gives the SAND core, and
    // exactly 0.025 gives neither, only an open floor.
    double cave() { return cave_; }
    // moss_ of exactly 0.76 stays walled, 0.77 is the open rim and 0.79 the moss floor; ores stop
    // at exactly 0.75 and appear at 0.5.
    double moss() { return moss_; }
    double flower() { return flower_; }
    double mushroom() { return mushroom_; }
    // Granite caves take granite_ strictly above 0.5; at exactly 0.5 the base sedimentary caves
    // remain.
    double granite() { return granite_; }
    // The overworld's redwood portal needs cavernJoint_ strictly above 0.86, a tree standing at
    // exactly 0.86, while in the cavern exactly 0.86 yields a peridot clump rather than a portal.
    double cavernJoint() { return cavernJoint_; }
    double safeSpace() { return safeSpace_; }
    // Every ore reads ore_, so a case names the ore it expects by the rule order.
    double cobalt() { return ore_; }
    double gold() { return ore_; }
    double aluminium() { return ore_; }
    double silicon() { return ore_; }
    double nickel() { return ore_; }
    double tungsten() { return ore_; }
    double bronze() { return ore_; }
    double iron() { return ore_; }
    double quartz() { return ore_; }
    double amethyst() { return ore_; }
    double peridot() { return ore_; }
    double sapphire() { return ore_; }
    double tourmaline() { return ore_; }
    // Gems in the volcanic caves need ore_ strictly above 0.45; exactly 0.45 leaves the basalt
    // wall.
    double diamond() { return ore_; }
};

// A case is a label printed on failure, a setter that moves the sampler off its defaults, and the
// expected biome, floor and wall of the tile.
struct rule_case {
    const char* what;
    std::function<void(fixed_sampler&)> set;
    int biome, floor, wall;
};

// Just above a threshold, in the direction of larger values.
double above(double v) { return std::nextafter(v, 2.0); }

// rules is a plain function pointer, so a template instantiation such as
// overworldTile<fixed_sampler> can be passed in directly.
void runCases(const std::vector<rule_case>& cases, tile_result (*rules)(fixed_sampler&)) {
    for (const rule_case& c : cases) {
        // A fresh sampler per case keeps one setter's values from leaking into the next case.
        fixed_sampler s;
        c.set(s);
        const tile_result t = rules(s);
        // Each part is checked on its own with the label streamed in, so a failure tells which
        // case and which of biome, floor or wall went wrong.
        EXPECT_EQ(t.biome, c.biome) << c.what;
        EXPECT_EQ(t.floor, c.floor) << c.what;
        EXPECT_EQ(t.wall, c.wall) << c.what;
    }
}

}  // namespace

// Thresholds are probed at their exact value and one step past it with std::nextafter, so
// switching a comparison between strict and inclusive fails one side: ocean_ at exactly -0.1 is
// ocean but the next double below it is land.
TEST(OverworldRules, ThresholdsAndOrder) {
    // Cases also pin rule order where two rules could match, such as the large icicle that
    // replaces the herbs when patching_ is 0.6, or the redwood case with patching_ -0.25 and
    // crunch_ 0.9 that gives weeds rather than a log.
    const std::vector<rule_case> cases = {
        {"base: shalland grass", [](fixed_sampler&) {}, SHALLAND, SHALLAND_FLATGRASS, NO_WALL},
        {"ocean at exactly -0.1 is ocean", [](fixed_sampler& s) { s.ocean_ = -0.1; s.crunch_ = 0.9; }, OCEAN, WATER, NO_WALL},
        {"ocean just below -0.1 is land", [](fixed_sampler& s) { s.ocean_ = std::nextafter(-0.1, -1.0); }, SHALLAND, SHALLAND_FLATGRASS, NO_WALL},
        {"desert", [](fixed_sampler& s) { s.humid_ = -0.5; }, DESERT, SAND, NO_WALL},
        {"desert river at exactly 0.9 is water", [](fixed_sampler& s) { s.humid_ = -0.5; s.largeRiver_ = 0.9; }, DESERT, WATER, NO_WALL},
        {"agave by the river", [](fixed_sampler& s) { s.humid_ = -0.5; s.largeRiver_ = 0.85; s.crunch_ = 0.76; }, DESERT, SAND, AGAVE},
        {"agave in a patch", [](fixed_sampler& s) { s.humid_ = -0.5; s.patching_ = 0.6; s.crunch_ = 0.6; }, DESERT, SAND, AGAVE},
        {"no desert where safeSpace is 0", [](fixed_sampler& s) { s.humid_ = -0.5; s.safeSpace_ = 0; }, SHALLAND, SHALLAND_FLATGRASS, NO_WALL},
        {"no desert inside the safe space", [](fixed_sampler& s) { s.humid_ = -0.5; s.safeSpace_ = -0.3; }, SHALLAND, SHALLAND_FLATGRASS, NO_WALL},
        {"desert needs warm strictly inside 0.3", [](fixed_sampler& s) { s.humid_ = -0.5; s.warm_ = 0.3; s.ocean_ = -0.2; }, SHALLAND, SHALLAND_FLATGRASS, NO_WALL},
        {"aridis river at exactly 0.08", [](fixed_sampler& s) { s.humid_ = -0.5; s.warm_ = 0.36; s.ocean_ = -0.3; s.largeRiver_ = 0.08; s.crunch_ = 0.9; }, ARIDIS, WATER, NO_WALL},
        {"aridis grass", [](fixed_sampler& s) { s.humid_ = -0.5; s.warm_ = 0.36; s.ocean_ = -0.3; s.largeRiver_ = above(0.08); s.crunch_ = 0.3; }, ARIDIS, ARIDIS_FLATGRASS, ARIDIS_GRASS},
        {"aridis bush", [](fixed_sampler& s) { s.humid_ = -0.5; s.warm_ = -0.36; s.ocean_ = -0.3; s.largeRiver_ = -0.5; s.crunch_ = above(0.5); }, ARIDIS, ARIDIS_FLATGRASS, ARIDIS_BUSH},
        {"redwood cavern portal", [](fixed_sampler& s) { s.warm_ = 0.41; s.ocean_ = -0.15; s.cavernJoint_ = above(0.86); s.crunch_ = 0.9; }, REDWOOD_FOREST, REDWOOD_FLATGRASS, CAVERN_PORTAL},
        {"redwood tree, cavernJoint exactly 0.86", [](fixed_sampler& s) { s.warm_ = 0.41; s.ocean_ = -0.15; s.cavernJoint_ = 0.86; s.crunch_ = 0.6; }, REDWOOD_FOREST, REDWOOD_FLATGRASS, REDWOOD_TREE},
        {"redwood weeds where the ocean value is high", [](fixed_sampler& s) { s.warm_ = 0.41; s.ocean_ = -0.105; s.crunch_ = 0.6; }, REDWOOD_FOREST, REDWOOD_FLATGRASS, REDWOOD_WEEDS},
        {"redwood champignon", [](fixed_sampler& s) { s.warm_ = -0.41; s.ocean_ = -0.15; s.crunch_ = 0.3; s.mushroom_ = 0.71; }, REDWOOD_FOREST, REDWOOD_FLATGRASS, CHAMPIGNON},
        {"redwood outside patches: weeds, never a log", [](fixed_sampler& s) { s.warm_ = 0.41; s.ocean_ = -0.15; s.patching_ = -0.25; s.crunch_ = 0.9; }, REDWOOD_FOREST, REDWOOD_FLATGRASS, REDWOOD_WEEDS},
        {"redwood through alternativeBiome when dry", [](fixed_sampler& s) { s.warm_ = 0.41; s.ocean_ = -0.15; s.humid_ = -0.5; s.alternative_ = 0.6; s.crunch_ = 0.85; }, REDWOOD_FOREST, REDWOOD_FLATGRASS, REDWOOD_LOG},
        {"ice desert herbs", [](fixed_sampler& s) { s.warm_ = 0.6; s.alternative_ = -0.3; s.ocean_ = -0.3; s.crunch_ = 0.9; }, ICE_DESERT, SNOW, ARCTIC_HERBS},
        {"ice desert large icicle replaces the herbs", [](fixed_sampler& s) { s.warm_ = 0.6; s.alternative_ = -0.3; s.ocean_ = -0.3; s.crunch_ = 0.9; s.patching_ = 0.6; }, ICE_DESERT, SNOW, LARGE_ICICLE},
        {"ice desert small icicle", [](fixed_sampler& s) { s.warm_ = 0.6; s.alternative_ = -0.3; s.ocean_ = -0.3; s.crunch_ = 0.5; s.patching_ = 0.6; }, ICE_DESERT, SNOW, SMALL_ICICLE},
        {"volcano lava, bounds inclusive", [](fixed_sampler& s) { s.humid_ = 0.65; s.warm_ = 0.1; s.ocean_ = -0.12; s.smallRiver_ = 0.08; s.patching_ = 0.9; }, VOLCANO, LAVA, NO_WALL},
        {"volcano basalt wall", [](fixed_sampler& s) { s.humid_ = 0.7; s.ocean_ = -0.2; s.smallRiver_ = above(0.08); s.patching_ = 0.61; }, VOLCANO, BASALT_FLOOR, BASALT_WALL},
        {"no volcano inside the safe space", [](fixed_sampler& s) { s.humid_ = 0.7; s.safeSpace_ = -0.1; s.crunch_ = 0.1; }, TROPICAL_FOREST, TROPICAL_FLATGRASS, FERN},
        {"tropical vivo orchid", [](fixed_sampler& s) { s.humid_ = 0.5; s.patching_ = 0.8; s.crunch_ = 0.6; }, TROPICAL_FOREST, TROPICAL_FLATGRASS, VIVO_ORCHID},
        {"tropical spinach", [](fixed_sampler& s) { s.humid_ = 0.5; s.patching_ = 0.6; s.crunch_ = -0.6; }, TROPICAL_FOREST, TROPICAL_FLATGRASS, SPINACH},
        {"tropical river with a blooming lilypad", [](fixed_sampler& s) { s.humid_ = 0.5; s.largeRiver_ = 0; s.patching_ = 0.3; s.crunch_ = 0.8; }, TROPICAL_FOREST, WATER, BLOOMING_LILYPAD},
        {"kobatine floor", [](fixed_sampler& s) { s.alternative_ = 0.35; s.warm_ = -0.2; s.smallRiver_ = -0.5; }, KOBATINE_HILLS, KOBATINE_FLOOR, NO_WALL},
        {"kobatine stream where the ocean value is high", [](fixed_sampler& s) { s.alternative_ = 0.35; s.warm_ = -0.2; s.smallRiver_ = 0.5; s.ocean_ = -0.105; }, KOBATINE_HILLS, WATER, NO_WALL},
        {"cobalt replaces the kobatine wall", [](fixed_sampler& s) { s.alternative_ = 0.35; s.warm_ = -0.2; s.smallRiver_ = 0.8; s.safeSpace_ = 0.3; s.ore_ = 0.7; s.crunch_ = 0.3; }, KOBATINE_HILLS, KOBATINE_FLOOR, COBALT_CLUMP},
        {"no cobalt at safeSpace 0.2", [](fixed_sampler& s) { s.alternative_ = 0.35; s.warm_ = -0.2; s.smallRiver_ = 0.8; s.safeSpace_ = 0.2; s.ore_ = 0.7; s.crunch_ = 0.3; }, KOBATINE_HILLS, KOBATINE_FLOOR, KOBATINE_WALL},
        {"kahri forest at warm exactly 0.45", [](fixed_sampler& s) { s.warm_ = 0.45; s.alternative_ = 0.5; s.ocean_ = -0.2; s.patching_ = 0.3; }, KAHRI_FOREST, MOSS, KAHRI_MUSHROOM_BUNDLE},
        {"kahri forest at warm exactly -0.45", [](fixed_sampler& s) { s.warm_ = -0.45; s.alternative_ = 0.5; s.ocean_ = -0.2; s.crunch_ = 0.7; }, KAHRI_FOREST, MOSS, LARGE_KAHRI_MUSHROOM},
        {"no kahri forest just beyond 0.45", [](fixed_sampler& s) { s.warm_ = above(0.45); s.alternative_ = 0.5; s.ocean_ = -0.2; }, SHALLAND, SHALLAND_FLATGRASS, NO_WALL},
        {"blueberry clay", [](fixed_sampler& s) { s.alternative_ = 0.5; s.ocean_ = -0.3; s.patching_ = -0.71; s.crunch_ = 0.9; }, BLUEBERRY_SHALLAND, CLAY, NO_WALL},
        {"blueberry bush", [](fixed_sampler& s) { s.alternative_ = -0.5; s.warm_ = -0.46; s.humid_ = -0.5; s.ocean_ = -0.2; s.patching_ = 0.3; s.crunch_ = 0.6; }, BLUEBERRY_SHALLAND, SHALLAND_FLATGRASS, BLUEBERRY_BUSH},
        {"shalland stream at exactly 0.08", [](fixed_sampler& s) { s.smallRiver_ = 0.08; s.crunch_ = 0.9; }, SHALLAND, WATER, NO_WALL},
        {"honey beehive bush", [](fixed_sampler& s) { s.patching_ = 0.8; s.crunch_ = 0.9; }, SHALLAND, SHALLAND_FLATGRASS, HONEY_BEEHIVE_BUSH},
        {"red poppy outside patches", [](fixed_sampler& s) { s.patching_ = 0.25; s.flower_ = 0.8; s.crunch_ = 0.4; }, SHALLAND, SHALLAND_FLATGRASS, RED_POPPY},
        {"purple poppy in a patch", [](fixed_sampler& s) { s.patching_ = 0.3; s.flower_ = 0.8; s.crunch_ = -0.7; }, SHALLAND, SHALLAND_FLATGRASS, PURPLE_POPPY},
    };
    // The rules are a template over the sampler type, and this instantiation feeds them the fixed
    // values.
    runCases(cases, overworldTile<fixed_sampler>);
}

// Desert caves appear at ocean_ -0.2 but not at exactly -0.1 and, unlike the overworld desert,
// ignore safeSpace_ even at -0.5.
TEST(CavernRules, ThresholdsAndOrder) {
    // Lava in the volcanic caves ends the tile: with portal-level cavernJoint_ and high ore_ and
    // crunch_, the case still expects only LAVA and no wall. Portals there need the overworld's
    // lava test to fail: smallRiver_ 0 with humid_ 0.7 keeps the basalt wall, while smallRiver_
    // 0.5 places the portal.
    const std::vector<rule_case> cases = {
        {"base: limestone wall in the wall band", [](fixed_sampler&) {}, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, LIMESTONE_WALL},
        {"desert caves wall", [](fixed_sampler& s) { s.humid_ = -0.5; s.ocean_ = -0.2; s.cave_ = -0.03; }, DESERT_CAVES, SANDSTONE_FLOOR, SANDSTONE_WALL},
        {"desert caves ignore the safe space", [](fixed_sampler& s) { s.humid_ = -0.5; s.ocean_ = -0.2; s.safeSpace_ = -0.5; }, DESERT_CAVES, SANDSTONE_FLOOR, SANDSTONE_WALL},
        {"cave exactly 0.025 is neither band nor core", [](fixed_sampler& s) { s.humid_ = -0.5; s.ocean_ = -0.2; s.cave_ = 0.025; }, DESERT_CAVES, SANDSTONE_FLOOR, NO_WALL},
        {"sand in the core", [](fixed_sampler& s) { s.humid_ = -0.5; s.ocean_ = -0.2; s.cave_ = -0.0124; }, DESERT_CAVES, SAND, NO_WALL},
        {"gold replaces the wall", [](fixed_sampler& s) { s.humid_ = -0.5; s.ocean_ = -0.2; s.ore_ = 0.7; s.crunch_ = 0.3; }, DESERT_CAVES, SANDSTONE_FLOOR, GOLD_CLUMP},
        {"no desert caves at ocean exactly -0.1", [](fixed_sampler& s) { s.humid_ = -0.5; s.ocean_ = -0.1; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, LIMESTONE_WALL},
        {"volcanic lava gets nothing more", [](fixed_sampler& s) { s.humid_ = 0.7; s.cave_ = 0; s.patching_ = 0.5; s.cavernJoint_ = 0.9; s.smallRiver_ = 0.5; s.crunch_ = 0.9; s.ore_ = 0.9; }, VOLCANIC_CAVES, LAVA, NO_WALL},
        {"no portal above overworld lava", [](fixed_sampler& s) { s.humid_ = 0.7; s.ocean_ = -0.2; s.smallRiver_ = 0; s.cavernJoint_ = 0.9; }, VOLCANIC_CAVES, BASALT_FLOOR, BASALT_WALL},
        {"portal where the lava test fails", [](fixed_sampler& s) { s.humid_ = 0.7; s.ocean_ = -0.2; s.smallRiver_ = 0.5; s.cavernJoint_ = 0.9; }, VOLCANIC_CAVES, BASALT_FLOOR, CAVERN_PORTAL},
        {"portal off the band, outside the core", [](fixed_sampler& s) { s.humid_ = 0.64; s.ocean_ = -0.2; s.smallRiver_ = 0; s.cave_ = 0.02; s.cavernJoint_ = 0.9; }, VOLCANIC_CAVES, BASALT_FLOOR, CAVERN_PORTAL},
        {"peridot at cavernJoint exactly 0.86", [](fixed_sampler& s) { s.humid_ = 0.7; s.smallRiver_ = 0.5; s.cavernJoint_ = 0.86; s.crunch_ = 0.5; s.ore_ = 0.5; }, VOLCANIC_CAVES, BASALT_FLOOR, PERIDOT_CLUMP},
        {"gems need more than 0.45", [](fixed_sampler& s) { s.humid_ = 0.7; s.crunch_ = 0.5; s.ore_ = 0.45; }, VOLCANIC_CAVES, BASALT_FLOOR, BASALT_WALL},
        {"granite wall", [](fixed_sampler& s) { s.granite_ = 0.6; }, GRANITE_CAVES, GRANITE_FLOOR, GRANITE_WALL},
        {"granite boulder", [](fixed_sampler& s) { s.granite_ = 0.6; s.cave_ = 0; s.patching_ = 0.4; s.crunch_ = 0.3; }, GRANITE_CAVES, GRANITE_FLOOR, GRANITE_BOULDER},
        {"granite exactly 0.5 is sedimentary", [](fixed_sampler& s) { s.granite_ = 0.5; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, LIMESTONE_WALL},
        {"moss with herbs", [](fixed_sampler& s) { s.moss_ = 0.79; s.crunch_ = 0.5; }, SEDIMENTARY_CAVES, MOSS, SUBTERRIN_HERBS},
        {"clear rim around the moss", [](fixed_sampler& s) { s.moss_ = 0.77; s.crunch_ = 0.9; s.ore_ = 0.9; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, NO_WALL},
        {"moss exactly 0.76 is walled", [](fixed_sampler& s) { s.moss_ = 0.76; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, LIMESTONE_WALL},
        {"stalagmite", [](fixed_sampler& s) { s.cave_ = 0; s.patching_ = 0.3; s.crunch_ = 0.6; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, STALAGMITE},
        {"overworld portal below a redwood portal", [](fixed_sampler& s) { s.warm_ = 0.5; s.ocean_ = -0.15; s.cavernJoint_ = 0.9; s.ore_ = 0.9; s.crunch_ = 0.9; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, OVERWORLD_PORTAL},
        {"no overworld portal where the ocean is", [](fixed_sampler& s) { s.warm_ = 0.5; s.ocean_ = -0.1; s.cavernJoint_ = 0.9; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, LIMESTONE_WALL},
        {"aluminium, the first ore", [](fixed_sampler& s) { s.moss_ = 0.5; s.crunch_ = 0.3; s.ore_ = 0.7; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, ALUMINIUM_CLUMP},
        {"no ore where crunch is negative", [](fixed_sampler& s) { s.crunch_ = -0.1; s.ore_ = 0.7; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, LIMESTONE_WALL},
        {"no ore at moss exactly 0.75", [](fixed_sampler& s) { s.moss_ = 0.75; s.crunch_ = 0.9; s.ore_ = 0.9; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, LIMESTONE_WALL},
        {"the first matching ore wins", [](fixed_sampler& s) { s.crunch_ = 0.45; s.ore_ = 0.76; }, SEDIMENTARY_CAVES, LIMESTONE_FLOOR, ALUMINIUM_CLUMP},
    };
    // The overworld portal below a redwood portal spot appears only away from the ocean: the same
    // warm_ 0.5 and cavernJoint_ 0.9 give a limestone wall once ocean_ is -0.1.
    runCases(cases, cavernTile<fixed_sampler>);
}
