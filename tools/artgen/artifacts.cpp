// Artifact icons and effect icons, 16 × 16 each.
//
// Swords and tools are drawn along the image diagonal with the grip at the lower-left corner and
// the blade or head towards the upper-right corner, because the swing animation turns the image
// about its lower-left corner. Bows point to the upper right; the fishing pole's line ends on the
// lower edge at three quarters of the width, where the cast lands. Diagonal shapes are described
// in two coordinates: `a` runs along the diagonal towards the upper right and `p` across it
// towards the lower right, both in pixels from the image centre.
#include <cmath>
#include <functional>

#include "shapes.h"
#include "sprites.h"

namespace zven::art {

namespace {

using Rows = std::vector<std::string>;
// The 45-degree turn divides by this so that a and p stay in pixel units; pixel centres then fall
// on multiples of about 0.707 along and across the diagonal.
constexpr float kRoot2 = 1.41421356f;

// a = (dx - dy)/√2, where dx and dy are the pixel centre's offsets from (8, 8) and y grows
// downwards, so a rises towards the upper right. Example: pixel (15, 0) has dx 7.5 and dy -7.5,
// giving the largest value, a ≈ 10.61; pixel (0, 15) has a ≈ -10.61.
float alongOf(int x, int y) { return ((x + 0.5f - 8) - (y + 0.5f - 8)) / kRoot2; }
// p depends only on x + y: p = (x + y - 15)/√2. So x + y = 15 gives p = 0 and x + y = 16 gives p ≈
// 0.71. The two indices always differ in parity, so pixels on p = 0 have a at odd multiples of
// 0.707.
float acrossOf(int x, int y) { return ((x + 0.5f - 8) + (y + 0.5f - 8)) / kRoot2; }

// Paints every pixel whose (a, p) satisfies `inside` with the colour `paint` returns.
void diag(Canvas& c, const std::function<bool(float, float)>& inside,
          const std::function<Rgba(float, float)>& paint) {
    // Tests all 256 pixel centres. A later diag call sets again whatever pixels it covers, and the
    // functions below rely on this to lay heads over handles and guards over blades.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float a = alongOf(x, y), p = acrossOf(x, y);
            // Pixels outside the shape are not touched, so earlier paint stays.
            if (inside(a, p)) c.set(x, y, paint(a, p));
        }
}
// A fill for diag that ignores both coordinates.
std::function<Rgba(float, float)> solid(Rgba col) {
    return [col](float, float) { return col; };
}
// Light on the upper-left side of a band, dark on the lower-right side.
std::function<Rgba(float, float)> banded(Ramp r, float lo, float hi) {
    // Shades by p alone: light below lo + 0.5, dark above hi - 0.5, base in between. Example: a
    // blade with lo -0.8 and hi 0.8 covers p ≈ -0.71, 0 and 0.71, which become light, base and
    // dark. When hi - lo is under 1, as with the handle's 0 to 0.7, the first test takes p < 0.5
    // and the second takes everything else.
    return [=](float, float p) {
        if (p < lo + 0.5f) return r.light;
        if (p > hi - 0.5f) return r.dark;
        return r.base;
    };
}

// A wooden handle from the grip corner to `top` along the diagonal.
void handle(Canvas& c, float from, float top, Ramp wood) {
    // p in (-0.2, 0.8) takes exactly the anti-diagonals x + y = 15 (p = 0, light) and x + y = 16
    // (p ≈ 0.71, dark). From = -10 leaves out the corner pixel (0, 15), whose a is about -10.61.
    diag(c, [=](float a, float p) { return a >= from && a <= top && p > -0.2f && p < 0.8f; },
         banded(wood, 0.f, 0.7f));
}

// Handle woods passed to the tools; their three colours serve as light, base and dark in banded
// and the head painters.
const Ramp kWood = ramp(0xc89058, 0x9a6434, 0x64401c);
const Ramp kDarkWood = ramp(0x8a5a3a, 0x6a3c24, 0x3e2010);

// ---- swords ----------------------------------------------------------------------------------
struct SwordLook {
    // Shaded across the blade by banded.
    Ramp blade;
    // Flat colours. The three sword helpers below pass the guard colour again as the pommel.
    Rgba guard, grip, pommel;
};

// `tip`: how far the blade reaches along the diagonal; `lo`/`hi`: the blade's span across it.
Canvas sword(const SwordLook& s, float tip, float lo, float hi, float guardHalf = 2.6f) {
    // The drawing order is grip and pommel, then blade, then cross-guard, so the guard covers the
    // blade's root where both take a pixel; outline runs only after every shape is set.
    Canvas c(16, 16);
    // The grip ends and the blade begins here, 4.2 pixels from the centre towards the grip corner.
    const float guardAt = -4.2f;
    // Grip and pommel.
    diag(c, [=](float a, float p) { return a > -9.2f && a < guardAt && p > -0.2f && p < 0.8f; }, solid(s.grip));
    // The a limits keep only pixels with x - y of -14 or -15, next to the lower-left corner. The p
    // limits take four anti-diagonals, x + y from 14 to 17, so the pommel is wider than the grip's
    // two.
    diag(c, [=](float a, float p) { return a <= -9.2f && a > -10.8f && p > -0.9f && p < 1.5f; }, solid(s.pommel));
    // Blade, pointed at the tip.
    float centre = (lo + hi) / 2;
    // The allowed length drops by 1.2 for each unit of p off the centre line, which makes the
    // point. Example for a shortsword (tip 6, centre 0): on p = 0 the limit is 6, reached at a ≈
    // 4.95; on p ≈ ±0.71 the limit is about 5.15, reached at a ≈ 4.24.
    diag(c, [=](float a, float p) {
        return a >= guardAt && p >= lo - 0.2f && p <= hi + 0.2f && a <= tip - std::fabs(p - centre) * 1.2f;
    }, banded(s.blade, lo, hi));
    // Cross-guard.
    diag(c, [=](float a, float p) { return std::fabs(a - guardAt) < 0.75f && std::fabs(p - centre) < guardHalf; },
         solid(s.guard));
    c.outline(kInk);
    return c;
}

Canvas shortsword(Ramp blade, Rgba guard) {
    // The blade is three anti-diagonals wide (p ≈ -0.71, 0, 0.71) and reaches a = 6, with a fixed
    // brown grip.
    return sword({blade, guard, hex(0x6a4020), guard}, 6.0f, -0.8f, 0.8f);
}
Canvas longsword(Ramp blade, Rgba guard) {
    // This is the shortsword's blade with tip 10.2, so it runs to the pixel at a ≈ 9.19 near the
    // upper-right corner.
    return sword({blade, guard, hex(0x3a2a4a), guard}, 10.2f, -0.8f, 0.8f);
}
Canvas broadsword(Ramp blade, Rgba guard, Rgba grip) {
    // Lo -1.5 and hi 1.5 give five anti-diagonals (p from -1.41 to 1.41). Banded makes only the
    // outer two light and dark, and guardHalf 3.6 widens the guard to match.
    return sword({blade, guard, grip, guard}, 8.6f, -1.5f, 1.5f, 3.6f);
}

// ---- tools -----------------------------------------------------------------------------------
// Pickaxe: a curved head across the top of the handle, its points bent back towards the grip.
Canvas pickaxe(Ramp head, Ramp wood) {
    Canvas c(16, 16);
    // The handle stops at a = 5, and the head drawn next covers its end.
    handle(c, -10.f, 5.f, wood);
    // Pixels on the upper-right side of the curve are light. The rest are dark where p > 2 (the
    // lower-right arm) and base elsewhere.
    diag(c, [](float a, float p) {
        // The centre line bends back towards the grip as |p| grows: 5.2 at p = 0 and about 1.96 at
        // p = ±6.
        float centre = 5.2f - 0.09f * p * p;
        // Thickness shrinks from 1.1 in the middle. std::max keeps it at 0.45 or more beyond |p| ≈
        // 5.4, and |p| < 6.6 ends the points.
        float half = 1.1f - 0.12f * std::fabs(p);
        return std::fabs(p) < 6.6f && std::fabs(a - centre) < std::max(half, 0.45f);
    }, [head](float a, float p) { return a > 5.2f - 0.09f * p * p ? head.light : (p > 2 ? head.dark : head.base); });
    c.outline(kInk);
    return c;
}

// Hammer: a block across the top of the handle.
Canvas hammer(Ramp head, Ramp wood, Rgba band) {
    Canvas c(16, 16);
    // The handle ends at a = 4, inside the head block, which spans a from 2.3 to 6.5.
    handle(c, -10.f, 4.f, wood);
    // The block covers p from -3.6 to 4.2, so it sits slightly towards the lower right of the
    // handle.
    diag(c, [](float a, float p) { return std::fabs(a - 4.4f) < 2.1f && std::fabs(p - 0.3f) < 3.9f; },
         [head](float a, float p) {
             // The light test comes first, so a corner meeting both tests, such as a > 5.7 with p
             // > 3.4, is light.
             if (a > 5.7f || p < -2.8f) return head.light;
             if (a < 3.1f || p > 3.4f) return head.dark;
             return head.base;
         });
    // The band covers p from -0.3 to 0.9, the same two anti-diagonals as the handle. Because it is
    // drawn after the block, it continues the handle's line across the head.
    diag(c, [](float a, float p) { return std::fabs(a - 4.4f) < 2.1f && std::fabs(p - 0.3f) < 0.6f; }, solid(band));
    c.outline(kInk);
    return c;
}

// Axe: a broad blade on the upper-left side of the handle's top.
Canvas axe(Ramp head, Ramp wood) {
    Canvas c(16, 16);
    // The handle reaches a = 6.5, past the blade, which is centred at a = 3.6.
    handle(c, -10.f, 6.5f, wood);
    // Pixels with p below -4.4, the far edge, get a near-white colour. The rest are light above a
    // = 3.6 and base below.
    diag(c, [](float a, float p) {
        // Keeping p from -5.5 to 0.3 puts the blade wholly on the upper-left side of the handle.
        if (p > 0.3f || p < -5.5f) return false;
        float width = 1.2f + 0.5f * (-p);      // the blade widens towards its edge
        // Example: at p = -4 the half-width is 1.2 + 2 = 3.2, so a runs from 0.4 to 6.8.
        return std::fabs(a - 3.6f) < width;
    }, [head](float a, float p) { return p < -4.4f ? hex(0xf2f6ff) : (a > 3.6f ? head.light : head.base); });
    c.outline(kInk);
    return c;
}

// Hoe: a narrow blade standing out to the upper-left side and bent back at its end.
Canvas hoe(Ramp head, Ramp wood) {
    Canvas c(16, 16);
    handle(c, -10.f, 6.f, wood);
    diag(c, [](float a, float p) {
        // The arm crosses the handle's end at a between 4.8 and 6.4, from p = 0.6 out to p = -4.2.
        bool arm = std::fabs(a - 5.6f) < 0.8f && p < 0.6f && p > -4.2f;
        // The blade hangs from the arm's far end back towards the grip: p from -5 to -2.6 and a
        // from 2.4 to 5.8. For colour, p below -4.2 is light, a above 5 is base and the rest is
        // dark.
        bool blade = p <= -2.6f && p > -5.0f && a < 5.8f && a > 2.4f;
        return arm || blade;
    }, [head](float a, float p) { return p < -4.2f ? head.light : (a > 5.f ? head.base : head.dark); });
    c.outline(kInk);
    return c;
}

// Mattock: a pick on one side of the head and a flat adze on the other.
Canvas mattock(Ramp head, Ramp wood) {
    Canvas c(16, 16);
    handle(c, -10.f, 5.f, wood);
    diag(c, [](float a, float p) {
        // For p < 0 this is the pick. Its centre line bends back as 5 - 0.1p² (3.4 at p = -4), and
        // its half-width 1 + 0.12p narrows outwards until the 0.45 floor takes over near p = -4.6.
        if (p < 0) return p > -6.2f && std::fabs(a - (5.0f - 0.1f * p * p)) < std::max(0.45f, 1.f + 0.12f * p);
        // For p ≥ 0 this is the adze. Its half-width 0.9 + 0.25p grows to about 2.2 at p = 5.2,
        // and pixels beyond p = 4.2 get the near-white edge.
        return p < 5.2f && std::fabs(a - 5.0f) < 0.9f + 0.25f * p;
    }, [head](float a, float p) { return p > 4.2f ? hex(0xf2f6ff) : (a > 5.0f ? head.light : head.base); });
    c.outline(kInk);
    return c;
}

// Wrench: an open jaw at the top of a metal shaft.
Canvas wrench(Ramp metal) {
    Canvas c(16, 16);
    // The shaft takes x + y = 15 and 16. Banded's light needs p < -0.1, so these pixels come out
    // base (p = 0) and dark (p ≈ 0.71).
    diag(c, [](float a, float p) { return a > -10.f && a < 3.f && p > -0.6f && p < 1.2f; },
         banded(metal, -0.6f, 1.2f));
    diag(c, [](float a, float p) {
        // The jaw is a ring of radius 1.3 to 3.4 around (a 5, p 0.3), just beyond the shaft's end
        // at a = 3.
        float da = a - 5.f, dp = p - 0.3f, r = std::sqrt(da * da + dp * dp);
        bool ring = r < 3.4f && r > 1.3f;
        // The slot removes ring pixels with da > 0 and |dp| < 1.2, opening the jaw towards the
        // upper right. a + p equals √2·dx, so the dark test picks ring pixels more than about 4.2
        // pixels right of the centre.
        bool slot = da > 0 && std::fabs(dp) < 1.2f;
        return ring && !slot;
    }, [metal](float a, float p) { return (a + p > 6.f) ? metal.dark : metal.light; });
    c.outline(kInk);
    return c;
}

// ---- stars: four-bladed throwing stars, spinning in flight -----------------------------------
Canvas star(Ramp metal) {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float dx = x + 0.5f - 8, dy = y + 0.5f - 8, r = std::sqrt(dx * dx + dy * dy);
            // atan2 returns -π to π, measured with y downwards. Adding 8π, a whole number of
            // quarter turns, makes t positive without shifting any blade; fmod of a negative t
            // would stay negative.
            float t = std::atan2(dy, dx) + 8 * 3.14159265f;
            // Phase rises from 0 to 1 across each quarter turn and then restarts, so the four
            // blades have the same shape.
            float phase = std::fmod(t, 3.14159265f / 2) / (3.14159265f / 2);   // 0..1 within a blade
            // Reach falls from 7.2 at phase 0 towards 2.6 as phase nears 1, so each blade is long
            // at its leading angle and tapers. Example: pixel (14, 8) has r ≈ 6.52, phase ≈ 0.049
            // and reach ≈ 6.85, so it is painted; (15, 8) has r ≈ 7.52 and is skipped.
            float reach = 2.6f + 4.6f * std::pow(1 - phase, 1.6f);
            if (r > reach || r < 1.1f) continue;
            // The first 35% of each blade is light, as (14, 8) above is. Beyond that, pixels
            // within one pixel of the edge are dark and the rest are base.
            Rgba col = phase < 0.35f ? metal.light : (r > reach - 1.0f ? metal.dark : metal.base);
            c.set(x, y, col);
        }
    c.outline(kInk);
    return c;
}

// ---- portstones: a standing stone crowned by its gem -----------------------------------------
Canvas portstone(Ramp gem) {
    // The ramps map 'g' to the gem and 's' to stone. The flat palette gives 'R', the gem's base
    // colour set into the stone, and 'S', a flat grey on the stone's right edge.
    return sprite16({
        "................",
        ".......gg.......",
        "......gggg......",
        "......gggg......",
        ".......gg.......",
        "................",
        "......ssss......",
        ".....ssssss.....",
        ".....ssRssS.....",
        ".....sRRRsS.....",
        ".....ssRssS.....",
        ".....ssssss.....",
        "....ssssssss....",
        "...ssssssssss...",
        "................",
        "................",
    }, {{'g', gem}, {'s', ramp(0xb0b0bc, 0x82828e, 0x55555f)}}, {{'R', gem.base}, {'S', hex(0x55555f)}});
}

// ---- bows: pointing to the upper right ---------------------------------------------------------
Canvas bow(Ramp stave, Rgba string, Rgba shaft, Rgba head, Rgba fletch) {
    // The layering order is string, shaft, head, fletching, then stave. The stave comes last, so
    // it covers the shaft where they cross at a ≈ 3.54.
    Canvas c(16, 16);
    // String first, along the chord on the grip side.
    diag(c, [](float a, float p) { return std::fabs(a + 1.4f) < 0.45f && std::fabs(p) < 6.3f; }, solid(string));
    // Arrow along the diagonal.
    diag(c, [](float a, float p) { return a > -6.5f && a < 6.f && std::fabs(p) < 0.45f; }, solid(shaft));
    // The head runs from a = 5.5 to 8.2, with half-width (8.2 - a) × 0.6 narrowing to the point.
    // At a ≈ 5.66 that is about 1.52, which takes p ≈ ±0.71 beside the one-pixel shaft on x + y =
    // 15.
    diag(c, [](float a, float p) { return a >= 5.5f && a < 8.2f && std::fabs(p) < (8.2f - a) * 0.6f; }, solid(head));
    // The fletching takes p ≈ ±0.71 on both sides of the shaft, leaving the shaft's own p = 0
    // pixels untouched.
    diag(c, [](float a, float p) { return a > -6.8f && a < -4.5f && std::fabs(p) < 1.3f && std::fabs(p) > 0.3f; },
         solid(fletch));
    // The stave bows out towards the aim.
    diag(c, [](float a, float p) {
        float centre = 3.0f - 0.12f * p * p;
        // Pixels beyond the curve, towards the aim, are light; those on the string side are dark.
        return std::fabs(p) < 6.6f && std::fabs(a - centre) < 0.75f;
    }, [stave](float a, float p) { return a > 3.0f - 0.12f * p * p ? stave.light : stave.dark; });
    c.outline(kInk);
    return c;
}

// ---- the rest, as pixel masks ------------------------------------------------------------------
Canvas fishingPole() {
    Canvas c(16, 16);
    const Rgba rod = hex(0xa0522d), rodLight = hex(0xd07a4a), cork = hex(0xd8b47a), line = hex(0xf2f2f2);
    // The rod keeps off the bottom row, so that only the line's end touches the lower edge.
    c.line(1, 13, 12, 1, rod);
    c.line(2, 13, 12, 2, rodLight);
    // The two cork lines are drawn after the rod, so they cover its grip end.
    c.line(1, 13, 3, 11, cork);
    c.line(2, 13, 4, 11, cork);
    c.rect(4, 9, 2, 2, hex(0x8a8a96));    // reel
    c.outline(kInk);
    // Line from the tip straight down to the lower edge at three quarters of the width (x = 12).
    c.line(12, 1, 12, 12, line);
    // The line and these float pixels are set after the outline call, so that call does not act on
    // them. The float fills columns 11 and 12 of rows 13 to 15 in red, white and red, and its last
    // row lies on the lower edge.
    c.set(11, 13, hex(0xd83030)); c.set(12, 13, hex(0xd83030));
    c.set(11, 14, hex(0xffffff)); c.set(12, 14, hex(0xffffff));
    c.set(11, 15, hex(0xd83030)); c.set(12, 15, hex(0xd83030));
    return c;
}

Canvas ironKey() {
    Canvas c(16, 16);
    const Ramp iron = ramp(0xdce0e8, 0x9aa0ac, 0x5e6470);
    // The bow is a ring of radius 1.4 to 3.3 around a = -5.5 on the centre line. Since a + p
    // equals √2·dx, the light pixels are those more than about 3.5 pixels left of the image
    // centre.
    diag(c, [](float a, float p) {
        float da = a + 5.5f, r = std::sqrt(da * da + p * p);
        return r < 3.3f && r > 1.4f;
    }, [iron](float a, float p) { return a + p < -5.f ? iron.light : iron.dark; });
    // The shaft starts at a = -2.5, overlapping the ring's outer edge at -2.2, and takes the same
    // two anti-diagonals as a handle.
    diag(c, [](float a, float p) { return a > -2.5f && a < 8.f && p > -0.2f && p < 0.8f; }, banded(iron, 0.f, 0.7f));
    // Two teeth, each 1.2 wide, sit at a ≈ 4.6 and 6.8 and stand out on the lower-right side (p
    // from 0.5 to 2.8).
    diag(c, [](float a, float p) { return (std::fabs(a - 6.8f) < 0.6f || std::fabs(a - 4.6f) < 0.6f) && p > 0.5f && p < 2.8f; },
         solid(iron.base));
    c.outline(kInk);
    return c;
}

Canvas scissors() {
    Canvas c(16, 16);
    const Ramp steel = ramp(0xffffff, 0xc4ccd8, 0x7a8494);
    const Rgba grip = hex(0xd83030);
    // Two blades crossing near the middle, their rings at the lower left.
    c.line(5, 10, 13, 2, steel.light);
    c.line(6, 10, 13, 3, steel.dark);
    c.line(6, 9, 14, 3, steel.base);
    c.line(5, 9, 12, 2, steel.base);
    c.ring(4.f, 8.5f, 1.0f, 2.4f, grip);
    c.ring(7.5f, 12.f, 1.0f, 2.4f, grip);
    // (7, 8) lies on the first blade's line (x + y = 15), near where the blades cross, and gets a
    // dark steel grey.
    c.set(7, 8, hex(0x5e6470));
    c.outline(kInk);
    return c;
}

Canvas shepherdsCrook() {
    Canvas c(16, 16);
    // The handle runs from a = -10.5 to 5. w and l have the same values as kWood's second and
    // first colours, so the hook matches the handle.
    handle(c, -10.5f, 5.f, kWood);
    const Rgba w = hex(0x9a6434), l = hex(0xc89058);
    // The crook curls over to the right at the top.
    for (auto [x, y] : {std::pair{10, 4}, {10, 3}, {11, 2}, {12, 1}, {13, 1}, {14, 2}, {14, 3}, {14, 4}, {13, 5}})
        c.set(x, y, w);
    // The highlight pixels inside the curl are set after the dark ones.
    for (auto [x, y] : {std::pair{11, 3}, {12, 2}, {13, 2}})
        c.set(x, y, l);
    c.outline(kInk);
    return c;
}

Canvas raft() {
    Canvas c(16, 16);
    const Ramp log = ramp(0xd0805a, 0xa0522d, 0x6a3018);
    // Four logs start at x = 2, 5, 8 and 11, three apart. Each has a light left column and a dark
    // right column, and rows 2 and 13 hold the cut ends.
    for (int i = 0; i < 4; ++i) {
        int x = 2 + i * 3;
        c.rect(x, 3, 3, 10, log.base);
        c.rect(x, 3, 1, 10, log.light);
        c.rect(x + 2, 3, 1, 10, log.dark);
        c.rect(x, 2, 3, 1, hex(0xe8b890));       // cut ends
        c.rect(x, 13, 3, 1, hex(0xe8b890));
        c.set(x + 1, 2, hex(0xb07a50));
        c.set(x + 1, 13, hex(0xb07a50));
    }
    // The bindings come after all logs, so they lie across them.
    c.rect(2, 5, 12, 1, hex(0xe6d3a0));          // rope bindings
    c.rect(2, 10, 12, 1, hex(0xe6d3a0));
    c.outline(kInk);
    return c;
}

Canvas spell(Ramp orb, Rgba rune, bool cracked) {
    Canvas c(16, 16);
    // The discs are drawn largest first, so each smaller one covers the middle of the last. The
    // inner two shift towards (6.6, 6.6), putting the light on the upper left, where (5, 5) is set
    // white at the end.
    c.disc(8, 8, 7.5f, mix(orb.base, kClear, 0.6f));
    c.disc(8, 8, 5.6f, orb.dark);
    c.disc(7.4f, 7.4f, 4.6f, orb.base);
    c.disc(6.6f, 6.6f, 2.2f, orb.light);
    // Cracked draws a jagged line of rune pixels from row 3 to row 12, with a branch at (10, 8)
    // and (11, 9). Otherwise a fixed twelve-pixel glyph is drawn.
    if (cracked)
        for (auto [x, y] : {std::pair{8, 3}, {8, 4}, {7, 5}, {8, 6}, {9, 7}, {8, 8}, {7, 9}, {8, 10}, {9, 11}, {9, 12}, {10, 8}, {11, 9}})
            c.set(x, y, rune);
    else
        for (auto [x, y] : {std::pair{8, 11}, {8, 10}, {8, 9}, {8, 8}, {7, 7}, {6, 6}, {6, 5}, {9, 7}, {10, 6}, {10, 5}, {7, 6}, {9, 6}})
            c.set(x, y, rune);
    // This pixel is set last, over rune and discs; no outline call follows, unlike the diag-drawn
    // icons.
    c.set(5, 5, hex(0xffffff));
    return c;
}

// Maps the masks' lowercase letters to light, base and dark ramps.
const RampSet kProduce = {
    {'p', ramp(0xd8b070, 0xb08040, 0x6e4a20)},   // potato skin
    {'o', ramp(0xf4d8e8, 0xc888b0, 0x8a4a78)},   // onion
    {'g', ramp(0x8ee06a, 0x3ca03a, 0x1e6424)},   // leaf green
    {'r', ramp(0xfff4c0, 0xe8d08a, 0xb09a58)},   // rice grain
    {'s', ramp(0xe0c890, 0xb89a5c, 0x7a6434)},   // sack
    {'m', ramp(0xff8a8a, 0xe03a48, 0xa01c2c)},   // melon flesh
    {'d', ramp(0x7ad07a, 0x2f8a3a, 0x1a5a24)},   // melon rind
    {'k', ramp(0xd0a0ff, 0x8a4ad0, 0x52248a)},   // kahri seed
    {'t', ramp(0xb07a4a, 0x7a4a22, 0x4a2a10)},   // trunk
    {'j', ramp(0x9af07a, 0x3cb44a, 0x1f7034)},   // jungle canopy
    {'c', ramp(0xf0a070, 0xc86a3a, 0x8a3a1a)},   // clay
    {'v', ramp(0xb8ff7a, 0x58d040, 0x2a8a24)},   // venom
    {'w', ramp(0xfff2a0, 0xe8b83a, 0xa07a1c)},   // wheat
    {'x', ramp(0xf2e8ff, 0xb58cff, 0x6a43c9)},   // crystal
    {'h', ramp(0xb8ffb8, 0x3cc85a, 0x1a7a34)},   // healing
};
// Single colours for the masks' capital letters.
const Palette kProduceFlat = {
    {'E', hex(0x5a3a18)}, {'B', hex(0x1b1420)}, {'W', hex(0xffffff)}, {'F', hex(0xffd23a)},
    {'R', hex(0xe8431f)}, {'Y', hex(0xfff6a0)}, {'G', hex(0x7aff9a)}, {'K', hex(0x2a1a30)},
    {'Q', hex(0x7ffff0)},
};

Canvas mask(const Rows& rows) { return sprite16(rows, kProduce, kProduceFlat); }

}  // namespace

// Appends each icon to out in call order. add builds the path, so bronze_shortsword becomes
// artifacts/bronze_shortsword.png.
void addArtifactImages(std::vector<Asset>& out) {
    auto add = [&](const char* name, Canvas c) { out.push_back({std::string("artifacts/") + name + ".png", c}); };

    const Rgba darkSteel = hex(0x5e6470);
    // Swords.
    add("bronze_shortsword", shortsword(ramp(0xf6c890, 0xcd8a4a, 0x8a5424), hex(0x8a5424)));
    add("iron_shortsword", shortsword(ramp(0xf2f4f8, 0xb4bcc8, 0x6e7684), darkSteel));
    add("cobalt_shortsword", shortsword(ramp(0xa8d0ff, 0x3c74e0, 0x1c3a8a), hex(0x20305a)));
    add("gold_shortsword", shortsword(ramp(0xfff6b0, 0xf0c040, 0xa8781a), hex(0x8a2a2a)));
    add("tourmaline_shortsword", shortsword(ramp(0xffc0e0, 0xe05a9a, 0x3ca05a), hex(0x2f8a4a)));
    add("diamond_shortsword", shortsword(ramp(0xffffff, 0xb4f4f8, 0x5ab8d0), hex(0x3a5a8a)));
    add("tungsten_longsword", longsword(ramp(0xd0d4dc, 0x7a808c, 0x3e4450), hex(0x2a2e38)));
    add("tourmaline_longsword", longsword(ramp(0xffc0e0, 0xe05a9a, 0x3ca05a), hex(0x2f8a4a)));
    add("cobatine_broadsword", broadsword(ramp(0x9ae4ff, 0x2f8ad0, 0x184a8a), hex(0x9ff5ff), hex(0x20305a)));
    add("tropical_broadsword", broadsword(ramp(0xc8ff8a, 0x4cc048, 0x1f7a34), hex(0xf0c040), hex(0x8a5424)));
    {
        // Calls sword directly for a dark blade with tip 8.6, three anti-diagonals wide, with
        // guard half-width 3. The two pixels below are set after sword's outline call.
        Canvas red = sword({ramp(0x8a8a9a, 0x4a4458, 0x2a2434), hex(0x8a1420), hex(0x2a1a1a), hex(0x8a1420)}, 8.6f, -0.8f, 0.8f, 3.f);
        // The red eye set in the cross-guard.
        red.set(6, 9, hex(0xff3030));
        // (5, 9) is one anti-diagonal up-left of (6, 9): p ≈ -0.71 against 0, with a ≈ -2.83 and
        // -2.12 along the blade.
        red.set(5, 9, hex(0xffd0d0));
        add("red_eye_sword", red);
    }
    // Stars.
    add("aluminium_star", star(ramp(0xffffff, 0xd0d8e0, 0x8a96a4)));
    add("nickel_star", star(ramp(0xf0f0e0, 0xb0ae98, 0x6e6c58)));
    add("silicon_star", star(ramp(0xc8d0f0, 0x6a7aa8, 0x3a4468)));
    add("kobatine_star", star(ramp(0x9ff5ff, 0x2f8ad0, 0x184a8a)));
    // Tools.
    add("old_smasher", hammer(ramp(0xb4b4bc, 0x828290, 0x4e4e5a), kDarkWood, hex(0x6a4020)));
    add("lava_hammer", hammer(ramp(0xffd23a, 0xe8641e, 0x8a1414), kDarkWood, hex(0x2a1a1a)));
    add("old_chopper", axe(ramp(0xd8dce4, 0x9aa0ac, 0x5e6470), kWood));
    add("old_swinger", mattock(ramp(0xc8a080, 0x9a7050, 0x5e4028), kWood));
    add("ferra", mattock(ramp(0xe8ecf4, 0xa8b0bc, 0x5e6470), kDarkWood));
    add("cobalt_pickaxe", pickaxe(ramp(0xa8d0ff, 0x3c74e0, 0x1c3a8a), kWood));
    add("lava_pickaxe", pickaxe(ramp(0xffd23a, 0xe8641e, 0x8a1414), kDarkWood));
    add("simple_hoe", hoe(ramp(0xd8dce4, 0x9aa0ac, 0x5e6470), kWood));
    add("cobalt_hoe", hoe(ramp(0xa8d0ff, 0x3c74e0, 0x1c3a8a), kWood));
    add("peridot_hoe", hoe(ramp(0xe0ff9a, 0x9ad03a, 0x4e7a1c), kWood));
    add("old_screwer", wrench(ramp(0xe0e4ec, 0xa0a6b2, 0x5e6470)));
    // Portstones.
    add("quartz_portstone", portstone(ramp(0xffffff, 0xf0e0f0, 0xb8a0c0)));
    add("amethyst_portstone", portstone(ramp(0xe0b0ff, 0x9a4ae0, 0x5a2090)));
    add("peridot_portstone", portstone(ramp(0xeaffa0, 0xa0d83a, 0x5a8a1c)));
    add("sapphire_portstone", portstone(ramp(0xa0c0ff, 0x2f5ae0, 0x1a2a8a)));
    add("tourmaline_portstone", portstone(ramp(0xffc0e0, 0xe05a9a, 0x3ca05a)));
    add("diamond_portstone", portstone(ramp(0xffffff, 0xb4f4f8, 0x5ab8d0)));
    // Bows and the fishing pole.
    add("weaver_bow", bow(ramp(0xffffff, 0xe6dcc6, 0xa89c80), hex(0xc8c8d8), hex(0xd8ceb8), hex(0xffffff), hex(0xa89c80)));
    add("feur", bow(ramp(0xffb040, 0xe8431f, 0x8a1414), hex(0xffe27a), hex(0x3a1a1a), hex(0xffd23a), hex(0xff6a1e)));
    add("redwood_fishing_pole", fishingPole());
    // Other tools and things.
    add("iron_key", ironKey());
    add("scissors", scissors());
    add("shepherds_crook", shepherdsCrook());
    add("sequoia_raft", raft());
    add("breaker_spell", spell(ramp(0xffc080, 0xe8641e, 0x8a1a14), hex(0xfff2a0), true));
    add("vivo_spell", spell(ramp(0xc8ffb0, 0x4cc048, 0x1f6a2a), hex(0xf0fff0), false));
    // Each mask is 16 rows of 16 characters. Lowercase letters refer to kProduce ramps and
    // capitals to kProduceFlat colours.
    add("potato", mask({
        "................",
        "................",
        "................",
        "................",
        "......pppp......",
        "....pppppppp....",
        "...ppEpppppEpp..",
        "..pppppppppppp..",
        "..pppppppEpppp..",
        "..ppEppppppppp..",
        "...pppppppppp...",
        "....pppppppp....",
        "......pppp......",
        "................",
        "................",
        "................",
    }));
    add("onion", mask({
        "................",
        ".......g.g......",
        ".......g.g......",
        "......g..g......",
        ".......oo.......",
        "......oooo......",
        ".....oooooo.....",
        "....oooWoooo....",
        "....ooWoooooo...",
        "....oWooooooo...",
        "....ooooooooo...",
        ".....ooooooo....",
        "......ooooo.....",
        ".......E.E......",
        "................",
        "................",
    }));
    add("rice", mask({
        "................",
        "......r..r......",
        ".....rr.rr..r...",
        "....rr..r..rr...",
        "....r..rr.rr....",
        "......gr..r.....",
        ".....g..gg......",
        "......g.g.......",
        ".......gg.......",
        ".......gg.......",
        "......sssss.....",
        ".....sssssss....",
        ".......gg.......",
        ".......gg.......",
        "................",
        "................",
    }));
    add("spinach", mask({
        "................",
        "................",
        "......gg........",
        ".....gggg..gg...",
        "....gggggggggg..",
        "....ggGgggggggg.",
        "...gggGggggGgg..",
        "...ggggGggGggg..",
        "....gggGgGgggg..",
        ".....gggGGggg...",
        "......ggGGgg....",
        "........GG......",
        "........GG......",
        ".......GG.......",
        "................",
        "................",
    }));
    add("kahri_seeds", mask({
        "................",
        "................",
        "......s..s......",
        ".......ss.......",
        "......ssss......",
        ".....ssssss.....",
        "....ssssssss....",
        "...ssssskssss...",
        "...sssskkksss...",
        "...sssskssssk...",
        "....ssssssss....",
        "................",
        "..k.........k...",
        ".......k........",
        "................",
        "................",
    }));
    add("watermelon_seeds", mask({
        "................",
        "................",
        "................",
        ".dmmmmmmmmmmmmd.",
        ".dmmBmmmBmmmBmd.",
        "..dmmmmBmmmmmd..",
        "..ddmmmmmmBmdd..",
        "...ddmBmmmmdd...",
        "....ddmmmmdd....",
        ".....dddddd.....",
        "................",
        "................",
        "...E.......E....",
        ".......E........",
        "................",
        "................",
    }));
    add("junglegem_tree", mask({
        "................",
        ".....jjjjjj.....",
        "...jjjjjjjjjj...",
        "..jjjQjjjjjjjj..",
        "..jjjjjjjjQjjj..",
        ".jjjjjjjjjjjjjj.",
        ".jjQjjjjjjjjjjj.",
        ".jjjjjjjjjjQjjj.",
        "..jjjjQjjjjjjj..",
        "...jjjjjjjjjj...",
        ".....jjttjj.....",
        ".......tt.......",
        ".......tt.......",
        "......tttt......",
        "................",
        "................",
    }));

    // Effect icons (the burning effect shows the flame image).
    auto effect = [&](const char* name, Canvas c) { out.push_back({std::string("effects/") + name + ".png", c}); };
    // These use the same masks and tables, but the files go under effects/ instead of artifacts/.
    effect("healing", mask({
        "................",
        "................",
        "......hhhh......",
        "......hhhh......",
        "......hhhh......",
        "..hhhhhhhhhhhh..",
        "..hhhhhWWhhhhh..",
        "..hhhhWWWWhhhh..",
        "..hhhhhWWhhhhh..",
        "..hhhhhhhhhhhh..",
        "......hhhh......",
        "......hhhh......",
        "......hhhh......",
        "................",
        "................",
        "................",
    }));
    effect("oven", mask({
        "................",
        "................",
        "................",
        "......cccc......",
        "....cccccccc....",
        "...cccccccccc...",
        "..cccccccccccc..",
        "..cccKKKKKKccc..",
        "..ccKKFFRFKKcc..",
        "..ccKFRYYRFKcc..",
        "..ccKRYYYYRKcc..",
        "..cccccccccccc..",
        "..cccccccccccc..",
        "................",
        "................",
        "................",
    }));
    effect("scorpion_venom", mask({
        "................",
        ".......v........",
        ".......v........",
        "......vvv.......",
        "......vvv.......",
        ".....vvvvv......",
        ".....vvvvv......",
        "....vvvvvvv.....",
        "....vvGvvvv.....",
        "...vvGvvvvvv....",
        "...vvGvvvvvv....",
        "...vvvvvvvvv....",
        "....vvvvvvv.....",
        ".....vvvvv......",
        "................",
        "................",
    }));
    effect("enchanted_harvest", mask({
        "..Y.............",
        ".YYY.....ww..Y..",
        "..Y..ww.wwww....",
        "....wwwwwwww....",
        "...wwww.wwww..w.",
        "...www.www.w.ww.",
        "....w..ww..www..",
        ".....w.w..ww....",
        "......wwwww.....",
        ".......www......",
        "......RRRRR.....",
        ".......www...Y..",
        "......w.w.w.YYY.",
        ".....w..w..w.Y..",
        "................",
        "................",
    }));
    effect("shattered", mask({
        "................",
        "........x.......",
        ".......xx.......",
        "..x...xxxx......",
        "..xx..xxxx...x..",
        "...xx.xxxxx.xx..",
        "...xxx.xxxx.x...",
        "....xx.xxxx.....",
        "..........x.xx..",
        ".xxxx.xx....xxx.",
        "..xxx.xxx.xxxx..",
        "...xx..xx.xxx...",
        "....x...x.xx....",
        "..........x.....",
        "................",
        "................",
    }));
}

}  // namespace zven::art
