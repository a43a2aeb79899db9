// Block inspection and the wielded-artifact button; see inspection.h.
#include "ui/inspection.h"

#include <glad/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/sound_engine.h"
#include "bridge/block_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/frame_clock.h"
#include "bridge/shared_state.h"
#include "bridge/zven_util.h"
#include "elements.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "render/gpu_resources.h"
#include "render/text_renderer.h"
#include "ui/artifact_menu.h"
#include "ui/input.h"
#include "ui/widgets.h"

namespace zven {

namespace {

// One axis of screenToBlock: tile inside its field and the window position of the field.
bool axisToBlock(double in, float pos, std::int32_t& out, std::int32_t& lcl) noexcept {
    // Scales the screen offset to tiles (32 per screen unit) and adds the position in the field,
    // so the floor is the tile index relative to the middle field. For example, in = -0.5 and pos
    // = 10 give floor(-16 + 10) = -6, which becomes tile 122 of the left field (lcl 0).
    const double x = std::floor(in * 32.0 + static_cast<double>(pos));
    lcl = 1;
    double t = x;
    if (t < 0.0) {
        t += 128.0;
        lcl = 0;
    } else if (t > 127.0) {
        t -= 128.0;
        lcl = 2;
    }
    // A tile more than one 128-tile field away, or a NaN input, fails this test even after one
    // shift; out is then left untouched while lcl has already been written.
    if (!(t >= 0.0 && t <= 127.0)) return false;
    out = static_cast<std::int32_t>(t);
    return true;
}

}  // namespace

bool screenToBlock(double inX, double inY, float posX, float posY, std::int32_t& outX, std::int32_t& outY,
                   std::int32_t& lclX, std::int32_t& lclY) noexcept {
    // Both axes are converted as separate statements, so lclX and lclY are both set even when the
    // other axis fails.
    const bool okX = axisToBlock(inX, posX, outX, lclX);
    const bool okY = axisToBlock(inY, posY, outY, lclY);
    return okX && okY;
}

float selectionCorner(float c, float pos) noexcept {
    const double p = static_cast<double>(pos);
    // Snaps the cursor coordinate to the tile grid, which is shifted by the fractional part of the
    // player's position. For example, with c = 0.1 and pos = 5.25, (3 - 0.25) / 32 gives about
    // 0.0859.
    float corner = static_cast<float>(0.03125 * (std::floor(32.0 * static_cast<double>(c)) - (p - std::floor(p))));
    // One tile step either way keeps the corner within (c - 1/32, c], so the square covers the
    // cursor. With c = 0.01 and pos = 5.75, -0.0234 is raised to about 0.0078.
    if (corner > c) corner -= 0.03125f;
    else if (corner < c - 0.03125f) corner += 0.03125f;
    return corner;
}

const artifact_st* wieldedArtifact(const entity_t& self) noexcept {
    const unsigned r = self.sub.Player.role, a = self.sub.Player.artifact;
    // A negative index, once converted to unsigned, fails the same upper-bound test, so both ends
    // of the range are checked with one comparison.
    if (r >= static_cast<unsigned>(MAX_ROLE) || a >= static_cast<unsigned>(MAX_ROLE_ARTIFACT)) return nullptr;
    return &artifact[r][a];
}

inspection_label_t inspectionLabel(const entity_t& self, const zint_t* tile, float time, float selectX,
                                   float selectY) noexcept {
    inspection_label_t label{};
    label.x = selectX + 0.046875f;
    label.y = selectY;
    label.align = TEXT_LEFT;
    // The pulse factor runs between 0 and 1 with a period of about 2 seconds. It tints the labels
    // below.
    const float s = static_cast<float>(0.5 + 0.5 * std::sin(static_cast<double>(time) * 3.14));
    const player_t& player = self.sub.Player;

    const artifact_st* A = wieldedArtifact(self);
    const usage_st* running = nullptr;
    // A usage counts as running only while useTM is positive and the artifact's own useTM for that
    // usage is non-zero, which keeps the division below off zero.
    if (A != nullptr && player.useTM > 0.0f) {
        if (A->primary.useTM != 0.0f && player.currentUsage == PRIMARY_USAGE) running = &A->primary;
        else if (A->secondary.useTM != 0.0f && player.currentUsage == SECONDARY_USAGE) running = &A->secondary;
    }
    if (running != nullptr) {
        const float factor = player.useTM / running->useTM;
        // The product is rounded to single precision before it is cut to a whole number: no float
        // lies exactly on 0.95, and a share that reads 95 % must not be shown as 94.
        const double percent = std::trunc(static_cast<double>(100.0f * factor));
        // Capping at 1000 before the cast keeps a huge ratio from overflowing the int conversion.
        // clampInt then limits the shown value to 0..100, so useTM 1.9 of 2.0 reads 95%.
        const std::int32_t whole = percent > 1000.0 ? 1000 : static_cast<std::int32_t>(percent);
        std::snprintf(label.text, sizeof label.text, "%d%%", clampInt(0, whole, 100));
        label.colour = {s, s, 1.0f, 1.0f};
        label.bar = true;
        // The progress bar stops at 0.9 of a tile: factor 0.5 gives 0.015625, and any factor from
        // 0.9 up gives 0.028125.
        label.barHeight = static_cast<float>(0.03125 * (static_cast<double>(factor) < 0.9 ? static_cast<double>(factor) : 0.9));
        return label;
    }

    // An invalid tile (null) and a tile with no occupied layer both fall through to the
    // red-pulsing "N/A".
    const std::int32_t layer = tile != nullptr ? getOccupiedLayer(tile) : -1;
    if (layer < 0) {
        std::snprintf(label.text, sizeof label.text, "N/A");
        label.colour = {1.0f, s, s, 1.0f};
        return label;
    }
    const block_st& B = block[layer][tile[layer]];
    if (B.subType == ZONE_PORTAL || B.subType == LOOTBOX) {
        const char* hover = B.subType == ZONE_PORTAL ? B.sub.portal.hoverText : B.sub.lootbox.hoverText;
        // The precision bounds how many bytes are read from the hover text to what the label can
        // hold.
        std::snprintf(label.text, sizeof label.text, "%.*s", static_cast<int>(sizeof label.text - 1), hover);
        label.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        // Portal and lootbox texts are centred half a tile to the right and two tiles above the
        // selection corner, instead of sitting to its right.
        label.x = selectX + 0.015625f;
        label.y = selectY + 0.0625f;
        label.align = TEXT_CENTER;
    } else if (B.subType == FOOD) {
        std::snprintf(label.text, sizeof label.text, "%llu", static_cast<unsigned long long>(B.sub.zEnergy));
        label.colour = {1.0f, static_cast<float>(0.8 + 0.2 * std::sin(static_cast<double>(time) * 3.14)), s, 1.0f};
    } else {
        if (B.zEnergy == 0) std::snprintf(label.text, sizeof label.text, "N/A");
        else std::snprintf(label.text, sizeof label.text, "%llu", static_cast<unsigned long long>(B.zEnergy));
        if (zEnergyRelevance(self.zEnergy, B.zEnergy)) {
            const float q = static_cast<float>(0.5 + 0.5 * std::sin(static_cast<double>(time) * 6.28));
            label.colour = {q, 1.0f, q, 1.0f};
        } else {
            label.colour = {1.0f, s, s, 1.0f};
        }
    }
    return label;
}

artifact_icon_t artifactIcon(const artifact_st& a) noexcept {
    // A non-zero texture is the artifact's own image, drawn whole; otherwise the icon is the atlas
    // cell of the block its primary usage places.
    if (a.texture != 0) return {a.texture, 0.0f, 0.0f, 1.0f};
    // Anything but the wall layer is read as the floor layer, so a bad layer cannot index past the
    // two-layer block table.
    const zint_t layer = a.primary.sub.place.layer == 1 ? 1 : 0;
    const block_st& b = block[layer][a.primary.sub.place.represent];
    return {layer == 1 ? wallTex[0] : floorTex[0], b.texX, b.texY, blockT};
}

void renderBlockSelection(const frame_view_t& view) {
    const float cx = static_cast<float>(view.inspectX), cy = static_cast<float>(view.inspectY);
    const float selectX = selectionCorner(cx, view.self.posX);
    const float selectY = selectionCorner(cy, view.self.posY);
    // When the view's tile is not valid, null is passed, so the label reads "N/A".
    const inspection_label_t label =
        inspectionLabel(view.self, view.tileValid ? view.tile : nullptr, zTime, selectX, selectY);

    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
    setColor(label.colour.red, label.colour.green, label.colour.blue, label.colour.alpha);
    renderText(label.text, label.x, label.y, 0.03125f, label.align);
    // The bar is drawn in the label's colour on the blank texture, growing up from the selection
    // corner, before the selection frame is drawn over it.
    if (label.bar && label.barHeight > 0.0f) {
        glBindTexture(GL_TEXTURE_2D, blankTX);
        drawQuad(selectX, selectY, 0.03125f, label.barHeight);
    }
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, selectionTex);
    drawQuad(selectX, selectY, 0.03125f, 0.03125f);
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
}

bool renderSelectedArtifact(const entity_t& self) {
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    float v = 0.0f;
    bool clicked = false;
    if (hoverCheck(-0.975f, 0.775f, -0.875f, 0.875f)) {
        // On hover, v = 0.25 selects the next atlas row, which holds the highlighted button.
        v = 0.25f;
        // The click is cleared here so that no later widget in the same frame takes it as well.
        // The role is stored before the menu switches, so the artifact menu opens on this player's
        // role.
        if (LeftClick) {
            LeftClick = false;
            clicked = true;
            playSound(&select_flac, 0.0f, 0.0f);
            artifactMenu.role = self.sub.Player.role;
            currentMenu.store(ARTIFACT_MENU);
            sendToServer(writeMenuOpened());
        }
    }
    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    setAtlasArea(0.0f, v, 0.25f);
    drawQuad(-0.975f, 0.775f, 0.1f, 0.1f);

    if (const artifact_st* A = wieldedArtifact(self)) {
        const artifact_icon_t icon = artifactIcon(*A);
        glBindTexture(GL_TEXTURE_2D, icon.texture);
        setAtlasArea(icon.u, icon.v, icon.size);
        drawQuad(-0.959f, 0.791f, 0.066f, 0.066f);
    }
    // The atlas area is reset to the whole texture so that later quads are not drawn from the
    // icon's cell.
    setAtlasArea(0.0f, 0.0f, 1.0f);
    return clicked;
}

}  // namespace zven
