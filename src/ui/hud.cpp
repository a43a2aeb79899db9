// The head-up display of the game view; see hud.h.
//
// Index
//   [SECTION] World questions (hasEffect, getPortDistance)
//   [SECTION] Layout decisions (no GL)
//   [SECTION] Drawing
#include "ui/hud.h"

#include <glad/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bridge/block_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "render/gpu_resources.h"
#include "render/text_renderer.h"
#include "ui/inspection.h"
#include "ui/settings.h"
#include "ui/widgets.h"
#include "world/world_state.h"

namespace zven {

//-----------------------------------------------------------------------------
// [SECTION] World questions
//-----------------------------------------------------------------------------

namespace {

// Tile (X, Y) of the 384 x 384 tiles of the window, or false outside it.
bool windowBlock(const field_t (&window)[3][3], std::int64_t X, std::int64_t Y, zint_t layer, zint_t& out) noexcept {
    // Answers the HUD's questions about the world, decides its layout and draws it. hasEffect
    // decides whether an effect applies to the own entity: never while one of its dominators
    // applies, otherwise when its timer runs or when its bound block lies near the player in the 3
    // x 3 window. The layout functions work without GL and take their values from the frame_view_t
    // that drawHud is given. drawHud then draws the bars, the effects or the name and boost bar,
    // the hearts, the wielded artifact, the status panels and the zEnergy counter, in that order,
    // and ends with white colour and a reset sprite state.
    if (X < 0 || Y < 0 || X >= 3 * FIELD_SIZE || Y >= 3 * FIELD_SIZE) return false;
    // The window is 3 x 3 fields of FIELD_SIZE tiles each. X / FIELD_SIZE picks the field column
    // and X % FIELD_SIZE the tile inside it; with FIELD_SIZE 128, X = 200 gives field 1, tile 72.
    out = window[X / FIELD_SIZE][Y / FIELD_SIZE].block[X % FIELD_SIZE][Y % FIELD_SIZE][layer];
    return true;
}

// Truncated tile coordinate; positions far outside any field (which the server never sends) are
// pinned so the integer conversion stays defined.
std::int64_t tileOf(float pos) noexcept {
    // The negated comparisons also catch NaN, which is pinned to the low end.
    if (!(pos > -1.0e6f)) return -1000000;
    if (!(pos < 1.0e6f)) return 1000000;
    return static_cast<std::int64_t>(pos);
}

// depth counts how many dominator levels deep the call is. Past MAX_EFFECT levels, dominance is no
// longer checked and only the effect's own timer and block decide.
bool hasEffectDepth(const entity_t& self, const field_t (&window)[3][3], std::int32_t effectSL, int depth) noexcept {
    if (effectSL < 0 || effectSL >= MAX_EFFECT) return false;
    const effect_st& e = effect[effectSL];
    // Dominance: an effect is suppressed while any effect up its dominator chain applies. The
    // catalogue has no cycles; the depth bound keeps a faulty one from recursing forever.
    if (depth < MAX_EFFECT) {
        zint_t d = e.dominator;
        // Walks e.dominator, then that effect's dominator, and so on. The walk stops at NO_EFFECT,
        // at an index out of range, or after MAX_EFFECT steps. Each dominator is tested with its
        // own dominance, so a dominator that is itself suppressed does not suppress this effect.
        for (int step = 0; step < MAX_EFFECT && d != NO_EFFECT && d < MAX_EFFECT; ++step, d = effect[d].dominator) {
            if (hasEffectDepth(self, window, d, depth + 1)) return false;
        }
    }
    // A running timer applies the effect wherever the player stands.
    if (self.effectTM[effectSL].remaining > 0.0f) return true;
    // An effect with boundBlock 0, or with a layer above 1, can only apply through its timer.
    if (e.boundBlock == 0 || e.boundLayer > 1) return false;

    const std::int32_t r = e.boundRange;
    const std::int64_t px = tileOf(self.posX), py = tileOf(self.posY);
    // Scans a 2r x 2r square of offsets -r to r - 1 on each axis; r = 2 checks -2..1. Adding
    // FIELD_SIZE places the player's tile in the centre field of the window. Tiles that fall
    // outside the window are skipped.
    for (std::int32_t dy = -r; dy < r; ++dy) {
        for (std::int32_t dx = -r; dx < r; ++dx) {
            zint_t id;
            if (windowBlock(window, px + dx + FIELD_SIZE, py + dy + FIELD_SIZE, e.boundLayer, id) && id == e.boundBlock)
                return true;
        }
    }
    return false;
}

}  // namespace

bool hasEffectIn(const entity_t& self, const field_t (&window)[3][3], std::int32_t effectSL) noexcept {
    return hasEffectDepth(self, window, effectSL, 0);
}

bool hasEffect(std::int32_t effectSL) noexcept { return hasEffectIn(*entitySelf, local, effectSL); }

// The result is the straight-line distance in tiles, truncated to an integer.
std::uint32_t getPortDistance(const entity_t& entityIQ, const priv_player_t& privIQ) noexcept {
    // Each axis rounded to single precision, measured to the centre of the port tile; the field
    // difference is taken in 64 bits so far-apart fields cannot overflow.
    const float offX = entityIQ.posX - static_cast<float>(privIQ.portPosX);
    const float offY = entityIQ.posY - static_cast<float>(privIQ.portPosY);
    // A field step is 128 tiles. One field to the right with offX 3.0 gives 128 + 3.0 - 0.5 =
    // 130.5.
    const float dX = static_cast<float>(
        128.0 * static_cast<double>(static_cast<std::int64_t>(entityIQ.fldX) - privIQ.portFldX) +
        (static_cast<double>(offX) - 0.5));
    const float dY = static_cast<float>(
        128.0 * static_cast<double>(static_cast<std::int64_t>(entityIQ.fldY) - privIQ.portFldY) +
        (static_cast<double>(offY) - 0.5));
    const double distance = std::sqrt(static_cast<double>(dX) * dX + static_cast<double>(dY) * dY);
    // The negated test also sends NaN to the largest value.
    if (!(distance < 4294967295.0)) return 4294967295u;
    return static_cast<std::uint32_t>(distance);
}

//-----------------------------------------------------------------------------
// [SECTION] Layout decisions
//-----------------------------------------------------------------------------

bool effectOrderDue(float& seqTM, float dt, float refresh) noexcept {
    // Adds up frame times and reports true, restarting at 0, once the sum exceeds refresh. With
    // refresh 0.5 and 0.2 s frames, it fires on the third frame, at 0.6.
    seqTM += dt;
    if (!(seqTM > refresh)) return false;
    seqTM = 0.0f;
    return true;
}

// Active effects keep the place they had. Places of effects that have ended become free, and newly
// active effects take the lowest free places. For example, [3, NO_EFFECT, 5] with 1 and 5 active
// becomes [1, NO_EFFECT, 5].
void updateEffectSequence(zint_t (&sequence)[MAX_EFFECT], const bool (&active)[MAX_EFFECT]) noexcept {
    for (zint_t& place : sequence) {
        if (place == NO_EFFECT) continue;
        if (place >= MAX_EFFECT || !active[place]) place = NO_EFFECT;
    }
    for (zint_t e = 0; e < MAX_EFFECT; ++e) {
        if (!active[e]) continue;
        int freePlace = -1;
        bool shown = false;
        // One pass finds both the first free place and whether e already has a place. When e is
        // found, the free place is not used.
        for (int i = 0; i < MAX_EFFECT; ++i) {
            if (sequence[i] == NO_EFFECT && freePlace < 0) freePlace = i;
            if (sequence[i] == e) {
                shown = true;
                break;
            }
        }
        if (!shown && freePlace >= 0) sequence[freePlace] = e;
    }
}

void clockText(float seconds, char* out, std::size_t outSZ) noexcept {
    // Whole seconds, pinned to the int range so the conversion stays defined.
    std::int32_t t = 0;
    // 2147483520 is the largest float below 2^31, so both the comparison and the conversion stay
    // exact. NaN falls through to the last branch.
    if (seconds >= 2147483520.0f) t = 2147483520;
    else if (seconds > -2147483520.0f) t = static_cast<std::int32_t>(seconds);
    else t = -2147483520;
    const std::int32_t minutes = t / 60, secs = t % 60;
    // Seconds under 10 get a leading zero, so 65 s prints as 1:05.
    std::snprintf(out, outSZ, secs > 9 ? "%d:%d" : "%d:0%d", minutes, secs);
}

// Up to MAX_HEARTS_IN_ROW, each point of health shows one heart; above that, one heart is shown
// with a number. A positive damageTM adds the heart being lost, so health 3 while hurt gives 4
// hearts.
std::int32_t heartCount(std::uint16_t health, float damageTM) noexcept {
    const std::int32_t shown = health > MAX_HEARTS_IN_ROW ? 1 : static_cast<std::int32_t>(health);
    return shown + (damageTM > 0.0f ? 1 : 0);
}

void heartPosition(std::int32_t k, std::uint16_t health, float damageTM, float& x, float& y) noexcept {
    const bool counted = health > MAX_HEARTS_IN_ROW;
    const std::int32_t lost = counted ? 1 : static_cast<std::int32_t>(health);
    // With a number beside one heart, the lost heart sinks from that heart's place.
    x = counted ? 0.9f : 0.9f - 0.1f * static_cast<float>(k);
    // The lost heart has index `lost`, one past the hearts shown. It sits damageTM - 1 heart
    // heights lower: damageTM 0.5 puts it at 0.08 x (-12.9) = -1.032, half a heart below the row
    // at -0.992.
    const float sink = k == lost ? damageTM - 1.0f : 0.0f;
    y = 0.08f * (-12.4f + sink);
}

// Health is written out only above MAX_HEARTS_IN_ROW, which is exactly when heartCount shows a
// single heart.
bool heartNumber(std::uint16_t health, char* out, std::size_t outSZ) noexcept {
    if (health <= MAX_HEARTS_IN_ROW) return false;
    std::snprintf(out, outSZ, "%u", static_cast<unsigned>(health));
    return true;
}

// The bar is full, 0.2 wide, at boostTM 4; a boostTM of 1 gives 0.05.
float boostFillWidth(float boostTM) noexcept { return 0.2f * (boostTM / 4.0f); }

// Panels stack upwards from y -0.89 in steps of 0.07, in the order strays, arrows, port. A panel
// is added only when it has something to show, so at most three are written.
std::int32_t statusPanels(const status_t& status, const entity_t& self, status_panel_t (&out)[3]) noexcept {
    std::int32_t n = 0;
    auto next = [&]() -> status_panel_t& {
        status_panel_t& p = out[n];
        p.y = -0.89f + 0.07f * static_cast<float>(n);
        ++n;
        return p;
    };
    if (status.strayCount != 0)
        std::snprintf(next().text, sizeof out[0].text, "%u/50\x02", static_cast<unsigned>(status.strayCount));
    const priv_player_t& priv = status.priv;
    if (priv.arrows != 0) std::snprintf(next().text, sizeof out[0].text, "%u/50\x03", static_cast<unsigned>(priv.arrows));

    const std::uint32_t portDistance = getPortDistance(self, priv);
    // A running port timer shows the seconds left out of 8, floored at 0; portTM 5.5 shows 2.5.
    // Otherwise the distance is shown, but only inside the port's zone and within the portstone's
    // radius.
    if (priv.portTM > 0.0f) {
        float countdown = 8.0f - priv.portTM;
        if (countdown < 0.0f) countdown = 0.0f;
        std::snprintf(next().text, sizeof out[0].text, "%.1f\x04", static_cast<double>(countdown));
    } else if (self.zone == priv.portZone && portDistance < block[1][priv.portStone].sub.Portstone.radius) {
        std::snprintf(next().text, sizeof out[0].text, "%u\x01", portDistance);
    }
    return n;
}

// The counter takes the role's text colour at full alpha only when zEnergy equals zEnergyMax and
// the role is a valid index. In every other case it is white.
color_t zEnergyCounterColour(const entity_t& self, const priv_player_t& priv) noexcept {
    const unsigned r = self.sub.Player.role;
    if (self.zEnergy == priv.zEnergyMax && r < static_cast<unsigned>(MAX_ROLE)) {
        color_t c = role[r].textColor;
        c.alpha = 1.0f;
        return c;
    }
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

// Frames stand 0.09375 apart and icons 0.0915 apart. Icon 0 sits 0.0125 inside frame 0, and each
// later icon sits 0.00225 further left within its frame.
float effectFrameX(std::int32_t n) noexcept { return -0.825f + 0.09375f * static_cast<float>(n); }
float effectIconX(std::int32_t n) noexcept { return -0.8125f + 0.0915f * static_cast<float>(n); }

//-----------------------------------------------------------------------------
// [SECTION] Drawing
//-----------------------------------------------------------------------------

namespace {

// Writes the unit quad's texture coordinates directly (the boost bar needs a non-square area)
// and uploads them into the bound mainVB.
void unitQuadTexture(float u0, float v0, float u1, float v1) {
    // The texture coordinates follow the eight position floats in mainBF, so only that second half
    // is uploaded, into whichever buffer is bound.
    fillVertices(mainBF, 8, u0, v0, u1, v1);
    glBufferSubData(GL_ARRAY_BUFFER, 8 * sizeof(float), 8 * sizeof(float), mainBF + 8);
}

void drawBars() {
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
    glBindVertexArray(menuVA);
    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    // The bottom grid row (y -1 to -0.9), then the top row (y 0.9 to 1) from byte offset 9120.
    glDrawElements(GL_TRIANGLES, 120, GL_UNSIGNED_INT, nullptr);
    glDrawElements(GL_TRIANGLES, 120, GL_UNSIGNED_INT, reinterpret_cast<const void*>(std::uintptr_t{9120}));
    // These two draws are counted for the debug overlay.
    drawCalls += 2;
    // Binds the main quad's arrays again, because the quad draws that follow use them.
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
}

// Frames, tooltip and icons of the shown effects; true when a tooltip was drawn.
bool drawEffects(const frame_view_t& view) {
    bool tooltip = false;
    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    std::int32_t n = 0;
    // Only valid entries take a slot, so n counts the effects shown and empty places leave no gap.
    for (zint_t e : view.effectOrder) {
        if (e >= MAX_EFFECT) continue;
        const float x = effectFrameX(n);
        float row = 0.0f;
        // Hovering a frame shows the effect's name and remaining time in the top bar, using the
        // highlighted frame row of the atlas.
        if (hoverCheck(x, 0.80625f, x + 0.075f, 0.88125f)) {
            tooltip = true;
            resetSprite();
            const translate_t* name = effect[e].name;
            renderText(name ? name->text : "", -0.975f, 0.925f, 0.05f, TEXT_LEFT);
            char time[24];
            clockText(view.self.effectTM[e].remaining, time, sizeof time);
            renderText(time, 0.95f, 0.925f, 0.05f, TEXT_RIGHT);
            // Text rendering changes the bound texture, so the interface atlas is bound again for
            // the frame.
            glBindTexture(GL_TEXTURE_2D, interfaceTX);
            row = 0.25f;
        }
        setAtlasArea(0.0f, row, 0.25f);
        drawQuad(x, 0.7995f, 0.075f, 0.075f);
        ++n;
    }
    // The icons are drawn in a second pass, so they lie on top of every frame.
    setAtlasArea(0.0f, 0.0f, 1.0f);
    n = 0;
    for (zint_t e : view.effectOrder) {
        if (e >= MAX_EFFECT) continue;
        glBindTexture(GL_TEXTURE_2D, effect[e].texture);
        drawQuad(effectIconX(n), 0.8125f, 0.05f, 0.05f);
        ++n;
    }
    return tooltip;
}

void drawNameAndBoost(const frame_view_t& view) {
    resetSprite();
    // The copy is one byte longer than settings.name and starts zeroed, so the text is terminated
    // even when the name fills its whole array.
    char name[sizeof settings.name + 1] = {};
    std::memcpy(name, settings.name, sizeof settings.name);
    renderText(name, -0.975f, 0.925f, 0.05f, TEXT_LEFT);

    const float b = view.status.priv.boostTM;
    glBindTexture(GL_TEXTURE_2D, boostTX);
    setAtlasArea(0.0f, 0.0f, 1.0f);
    // The first quarter of the boost texture is the empty bar and the second quarter is the fill.
    // The fill's u coordinate ends at b / 4, so the texture is cut at the same ratio as the width
    // instead of being squeezed.
    unitQuadTexture(0.0f, 0.0f, 1.0f, 0.25f);
    drawQuad(0.775f, 0.925f, 0.2f, 0.05f);
    // A fill of width 0 (or a negative charge) draws nothing; a zero scale has no transform.
    if (b > 0.0f) {
        unitQuadTexture(0.0f, 0.25f, b / 4.0f, 0.5f);
        drawQuad(0.775f, 0.925f, boostFillWidth(b), 0.05f);
    }
    // Restores the full texture area for the quads drawn after this.
    unitQuadTexture(0.0f, 0.0f, 1.0f, 1.0f);
}

void drawHearts(const frame_view_t& view) {
    const entity_t& self = view.self;
    // Only players have hearts. A role outside the range uses heart texture 0.
    if (self.subType != PLAYER) return;
    const unsigned r = self.sub.Player.role;
    glBindTexture(GL_TEXTURE_2D, healthTX[r < static_cast<unsigned>(MAX_ROLE) ? r : 0]);
    const std::int32_t count = heartCount(self.health, self.damageTM);
    for (std::int32_t k = 0; k < count; ++k) {
        float x, y;
        heartPosition(k, self.health, self.damageTM, x, y);
        drawQuad(x, y, 0.08f, 0.08f);
    }
    char number[16];
    if (heartNumber(self.health, number, sizeof number)) {
        resetSprite();
        renderText(number, 0.89f, -0.975f, 0.05f, TEXT_RIGHT);
    }
}

}  // namespace

void drawHud(const frame_view_t& view) {
    drawBars();

    const bool tooltip = drawEffects(view);
    // The effect tooltip uses the same place in the top bar, so on a frame with a tooltip the name
    // and boost bar are left out.
    if (!tooltip) drawNameAndBoost(view);
    setAtlasArea(0.0f, 0.0f, 1.0f);

    drawHearts(view);
    renderSelectedArtifact(view.self);

    resetSprite();
    status_panel_t panels[3];
    const std::int32_t count = statusPanels(view.status, view.self, panels);
    for (std::int32_t i = 0; i < count; ++i) zri_RenderStatus(panels[i].text, panels[i].y);

    const color_t c = zEnergyCounterColour(view.self, view.status.priv);
    setColor(c.red, c.green, c.blue, c.alpha);
    char energy[32];
    // zEnergy is widened to unsigned long long to match %llu.
    std::snprintf(energy, sizeof energy, "%llu", static_cast<unsigned long long>(view.self.zEnergy));
    renderText(energy, -0.975f, -0.975f, 0.05f, TEXT_LEFT);
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    resetSprite();
}

}  // namespace zven
