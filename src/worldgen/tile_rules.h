// The per-tile terrain rules of both zones, as pure functions of the sampled values.
//
// A rule set reads its values through a sampler `S` with one member function per value
// (ocean(), warm(), … crunch(), the ore values, safeSpace()). The generator's sampler evaluates
// the noise only when a rule asks (for a group of neighbouring tiles at once) and remembers it, so
// a group costs only the values its tiles' branches read; tests pass a sampler of fixed numbers to
// probe the thresholds.
// Every comparison is strict unless written <= or >=; the order of the rules is the order in which
// they are tried, first match wins. Within one condition the terms are ordered so that values
// already at hand are tested before a new noise value is evaluated; since evaluation has no side
// effects, the order of the terms never changes a result, only the cost.
#pragma once

#include "bridge/zven_types.h"

namespace zven {

struct tile_result {
    zint_t biome;
    zint_t floor;
    zint_t wall;
};

// The overworld lava test; the volcanic caves use it too, to keep portals out of lava columns.
template <class S>
inline bool overworldLava(S& s) {
    return s.humid() >= 0.65 && -0.1 <= s.warm() && s.warm() <= 0.1 && s.ocean() <= -0.12 &&
           -0.08 <= s.smallRiver() && s.smallRiver() <= 0.08;
}

// Whether the overworld tile above carries a cavern portal (the redwood test with cavernJoint).
template <class S>
inline bool overworldCavernPortal(S& s) {
    return (s.warm() < -0.4 || s.warm() > 0.4) && (s.humid() >= -0.4 || s.alternative() > 0.5) &&
           s.ocean() < -0.1 && s.ocean() > -0.18 && s.cavernJoint() > 0.86;
}

template <class S>
tile_result overworldTile(S& s) {
    tile_result t{OCEAN, WATER, NO_WALL};

    // 1. Ocean.
    if (s.ocean() >= -0.1) return t;

    const double warm = s.warm();
    const double humid = s.humid();

    // 2. Desert.
    if (humid < -0.4 && s.safeSpace() > 0 && -0.3 < warm && warm < 0.3) {
        t.biome = DESERT;
        if (s.largeRiver() < 0.9) {
            t.floor = SAND;
            if ((s.patching() > 0.5 && s.crunch() > 0.5) || (s.largeRiver() > 0.8 && s.crunch() > 0.75)) t.wall = AGAVE;
        }
        return t;
    }

    // 3. Aridis.
    if (humid < -0.4 && (warm < -0.35 || warm > 0.35) && s.ocean() < -0.25) {
        t.biome = ARIDIS;
        if (s.largeRiver() < -0.08 || s.largeRiver() > 0.08) {
            t.floor = ARIDIS_FLATGRASS;
            if (s.crunch() > 0.5) t.wall = ARIDIS_BUSH;
            else if (s.crunch() > 0.25) t.wall = ARIDIS_GRASS;
        }
        return t;
    }

    // 4. Redwood forest (no river).
    if ((warm < -0.4 || warm > 0.4) && s.ocean() > -0.18 && (humid >= -0.4 || s.alternative() > 0.5)) {
        t.biome = REDWOOD_FOREST;
        t.floor = REDWOOD_FLATGRASS;
        if (s.cavernJoint() > 0.86) {
            t.wall = CAVERN_PORTAL;
        } else if (s.patching() > -0.25) {
            if (s.crunch() > 0.8) t.wall = REDWOOD_LOG;
            else if (s.crunch() > 0.5 && s.ocean() < -0.11) t.wall = REDWOOD_TREE;
            else if (s.crunch() > 0.25 && s.mushroom() > 0.7) t.wall = CHAMPIGNON;
            else if (s.crunch() > 0.25) t.wall = REDWOOD_WEEDS;
        } else {
            if (s.crunch() > 0.25) t.wall = REDWOOD_WEEDS;
        }
        return t;
    }

    // 5. Ice desert.
    if (warm > 0.5 && s.alternative() < -0.2) {
        t.biome = ICE_DESERT;
        t.floor = SNOW;
        if (s.crunch() > 0.8) t.wall = ARCTIC_HERBS;
        if (s.patching() > 0.5) {
            if (s.crunch() > 0.6) t.wall = LARGE_ICICLE;
            else if (s.crunch() > 0.4) t.wall = SMALL_ICICLE;
        }
        return t;
    }

    // 6. Volcano.
    if (s.safeSpace() > 0 && humid > 0.625 && -0.125 < warm && warm < 0.125) {
        t.biome = VOLCANO;
        if (overworldLava(s)) {
            t.floor = LAVA;
        } else {
            t.floor = BASALT_FLOOR;
            if (s.patching() > 0.6) t.wall = BASALT_WALL;
        }
        return t;
    }

    // 7. Tropical forest.
    if (humid > 0.4 && -0.3 < warm && warm < 0.3) {
        t.biome = TROPICAL_FOREST;
        if (s.largeRiver() < -0.08 || s.largeRiver() > 0.08) {
            t.floor = TROPICAL_FLATGRASS;
            if (s.patching() > 0.75 && s.crunch() > 0.5) t.wall = VIVO_ORCHID;
            else if (s.crunch() < -0.5 && s.patching() > 0.5) t.wall = SPINACH;
            else if (s.patching() > -0.5 && s.crunch() > 0.375) t.wall = COFFEE_BUSH;
            else if (s.crunch() > 0) t.wall = FERN;
        } else if (s.patching() > 0.25) {
            if (s.crunch() > 0.7) t.wall = BLOOMING_LILYPAD;
            else if (s.crunch() > 0.25) t.wall = LILYPAD;
        }
        return t;
    }

    // 8. Kobatine hills.
    if (s.safeSpace() > 0 && -0.4 < warm && warm < -0.1 && s.alternative() > 0.25) {
        t.biome = KOBATINE_HILLS;
        if (s.smallRiver() < -0.08 || (s.smallRiver() > 0.08 && s.ocean() < -0.11)) {
            t.floor = KOBATINE_FLOOR;
            if (s.smallRiver() < -0.7 || s.smallRiver() > 0.7) t.wall = KOBATINE_WALL;
            else if (s.patching() > 0.5 && s.crunch() > 0.25) t.wall = KOBATINE_MUSHROOM;
            if (s.safeSpace() > 0.2 && s.alternative() > 0.3 && -0.375 < warm && warm < -0.125 &&
                s.crunch() > 0.25 && s.cobalt() > 0.6)
                t.wall = COBALT_CLUMP;
        }
        return t;
    }

    // 9. Kahri forest (no river).
    if (-0.45 <= warm && warm <= 0.45 && s.ocean() > -0.25 && s.alternative() > 0.4) {
        t.biome = KAHRI_FOREST;
        t.floor = MOSS;
        const double crunch = s.crunch();
        if (s.ocean() < -0.15 && s.patching() > 0.25) {
            if (crunch > 0.7) t.wall = OMINOUS_KAHRI_MUSHROOM;
            else if (crunch > 0.5) t.wall = LARGE_KAHRI_MUSHROOM;
            else if (crunch > 0.3) t.wall = SMALL_KAHRI_MUSHROOM;
            else t.wall = KAHRI_MUSHROOM_BUNDLE;
        } else if (s.ocean() < -0.12 && s.patching() > -0.5) {
            if (crunch > 0.8) t.wall = OMINOUS_KAHRI_MUSHROOM;
            else if (crunch > 0.65) t.wall = LARGE_KAHRI_MUSHROOM;
            else if (crunch > 0.4) t.wall = SMALL_KAHRI_MUSHROOM;
            else if (crunch > -0.5) t.wall = KAHRI_MUSHROOM_BUNDLE;
        } else if (crunch > 0.25) {
            t.wall = SMALL_KAHRI_MUSHROOM;
        }
        return t;
    }

    // 10. Blueberry shalland (no river).
    if ((s.alternative() > 0.4 && -0.3 < warm && warm < 0.3) ||
        (s.alternative() < -0.4 && (warm < -0.45 || warm > 0.45))) {
        t.biome = BLUEBERRY_SHALLAND;
        t.floor = SHALLAND_FLATGRASS;
        if (s.patching() < -0.7) {
            t.floor = CLAY;
        } else if (s.patching() > 0.25) {
            if (s.crunch() > 0.5) t.wall = BLUEBERRY_BUSH;
            else if (s.crunch() > 0.25) t.wall = SHALLAND_GRASS;
        }
        return t;
    }

    // 11. Shalland.
    t.biome = SHALLAND;
    if (s.smallRiver() < -0.08 || s.smallRiver() > 0.08) {
        t.floor = SHALLAND_FLATGRASS;
        const double patching = s.patching();
        const double crunch = s.crunch();
        if (patching > 0.25) {
            if (patching > 0.75 && crunch > 0.8) t.wall = HONEY_BEEHIVE_BUSH;
            else if (crunch > 0.75) t.wall = SHALLAND_BUSH;
            else if (crunch > 0.25) t.wall = SHALLAND_GRASS;
            else if (crunch < -0.6 && s.flower() > 0.7) t.wall = PURPLE_POPPY;
        } else if (s.flower() > 0.7) {
            if (crunch > 0.3) t.wall = RED_POPPY;
            else if (crunch < -0.5) t.wall = PURPLE_POPPY;
        }
    }
    return t;
}

template <class S>
tile_result cavernTile(S& s) {
    tile_result t{0, 0, NO_WALL};
    const double warm = s.warm();
    const double humid = s.humid();
    // The wall band and the core of the cave value.
    auto inWallBand = [&s] { return s.cave() > 0.025 || s.cave() < -0.025; };
    auto inCore = [&s] { return -0.0125 < s.cave() && s.cave() < 0.0125; };

    // 1. Desert caves (the desert test without the safe-space term).
    if (humid < -0.4 && -0.3 < warm && warm < 0.3 && s.ocean() < -0.1) {
        t.biome = DESERT_CAVES;
        t.floor = SANDSTONE_FLOOR;
        if (inWallBand()) t.wall = SANDSTONE_WALL;
        else if (inCore()) t.floor = SAND;
        if (s.crunch() > 0.25 && s.gold() > 0.65) t.wall = GOLD_CLUMP;
        return t;
    }

    // 2. Volcanic caves (the volcano test without the safe-space term).
    if (humid > 0.625 && -0.125 < warm && warm < 0.125) {
        t.biome = VOLCANIC_CAVES;
        t.floor = BASALT_FLOOR;
        if (inWallBand()) {
            t.wall = BASALT_WALL;
        } else if (inCore() && s.patching() > 0.4) {
            t.floor = LAVA;
            return t;  // a lava tile gets nothing more
        }
        if (s.cavernJoint() > 0.86 && !overworldLava(s)) {  // never a portal above lava
            t.wall = CAVERN_PORTAL;
        } else if (s.crunch() > 0.3) {
            if (s.peridot() > 0.45) t.wall = PERIDOT_CLUMP;
            else if (s.sapphire() > 0.45) t.wall = SAPPHIRE_CLUMP;
            else if (s.tourmaline() > 0.45) t.wall = TOURMALINE_CLUMP;
            else if (s.diamond() > 0.6) t.wall = DIAMOND_CLUMP;
        }
        return t;
    }

    // 3. Granite caves.
    if (s.granite() > 0.5) {
        t.biome = GRANITE_CAVES;
        t.floor = GRANITE_FLOOR;
        if (inWallBand()) t.wall = GRANITE_WALL;
        else if (s.patching() > 0.35 && s.crunch() > 0.25) t.wall = GRANITE_BOULDER;
        return t;
    }

    // 4. Sedimentary caves.
    t.biome = SEDIMENTARY_CAVES;
    t.floor = LIMESTONE_FLOOR;
    const double moss = s.moss();
    if (moss > 0.78) {
        t.floor = MOSS;
        if (s.crunch() > 0.4) t.wall = SUBTERRIN_HERBS;
    } else if (moss > 0.76) {
        // a clear rim around the moss
    } else if (inWallBand()) {
        t.wall = LIMESTONE_WALL;
    } else if (s.patching() > 0.25 && s.crunch() > 0.5) {
        t.wall = STALAGMITE;
    }
    if (overworldCavernPortal(s)) {
        t.wall = OVERWORLD_PORTAL;
    } else if (moss < 0.75) {
        const double crunch = s.crunch();
        if (crunch > 0 && s.aluminium() > 0.6) t.wall = ALUMINIUM_CLUMP;
        else if (crunch > 0.2 && s.silicon() > 0.75) t.wall = SILICON_CLUMP;
        else if (crunch > 0.2 && s.nickel() > 0.75) t.wall = NICKEL_CLUMP;
        else if (crunch > 0.2 && s.tungsten() > 0.75) t.wall = TUNGSTEN_CLUMP;
        else if (crunch > 0.25 && s.bronze() > 0.65) t.wall = BRONZE_CLUMP;
        else if (crunch > 0.25 && s.iron() > 0.7) t.wall = IRON_CLUMP;
        else if (crunch > 0.4 && s.quartz() > 0.65) t.wall = QUARTZ_CLUMP;
        else if (crunch > 0.4 && s.amethyst() > 0.75) t.wall = AMETHYST_CLUMP;
    }
    return t;
}

}  // namespace zven
