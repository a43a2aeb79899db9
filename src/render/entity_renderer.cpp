// Entity rendering; see entity_renderer.h.
#include "render/entity_renderer.h"

#include <cglm/cglm.h>
#include <glad/gl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "bridge/artifact_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "bridge/frame_clock.h"
#include "bridge/shared_state.h"
#include "render/gpu_resources.h"
#include "render/transform2d.h"
#include "render/wield_animations.h"
#include "world/lighting.h"
#include "world/world_state.h"

namespace zven {

entity_t viewSelf{};

namespace {

// The copies renderEntities draws from, in drawing order, with the light at each one's tile.
entity_t drawList[MAX_ENTITY];
color_t drawLight[MAX_ENTITY];
int drawCount = 0;
int priorityList[3][MAX_ENTITY];

constexpr color_t WHITE_LIGHT{1.0f, 1.0f, 1.0f, 1.0f};

bool standing(const entity_t& e) { return e.tendX == 0 && e.tendY == 0; }

void uploadMotionAndColour(const color_t& colour) {
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, motion[0]);
    glUniform4f(colorUNI, colour.red, colour.green, colour.blue, colour.alpha);
}

void drawBoundQuad(std::uint32_t texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
}

void clearFlicker() { glUniform3f(flickerUNI, 0.0f, 0.0f, 0.0f); }

// The whole part of a position as a tile index, kept representable before the conversion.
int wholeTile(float pos) { return static_cast<int>(std::clamp(pos, -1.0f, static_cast<float>(FIELD_SIZE))); }

}  // namespace

void captureViewSelf() { viewSelf = *entitySelf; }

void relativePosition(const entity_t& entityIQ, const entity_t& self, float& relX, float& relY) {
    relX = static_cast<float>(entityIQ.fldX - self.fldX) * FIELD_SIZE + (entityIQ.posX - self.posX);
    relY = static_cast<float>(entityIQ.fldY - self.fldY) * FIELD_SIZE + (entityIQ.posY - self.posY);
}

bool entityCulled(const entity_t& e, const entity_t& self) {
    if (e.fldX < self.fldX && e.posX < 32.0f) return true;
    if (e.fldX > self.fldX && e.posX > 96.0f) return true;
    if (e.fldY < self.fldY && e.posY < 32.0f) return true;
    if (e.fldY > self.fldY && e.posY > 96.0f) return true;
    return false;
}

int entityFrame(zaio_t flags, int tendX, int tendY, long usec) {
    if (tendX == 0 && tendY == 0) return 0;
    const bool one = (flags & AIO_DOUBLE_1) != 0, two = (flags & AIO_DOUBLE_2) != 0;
    if (one && two) return static_cast<int>(usec / 250000);
    if (one) return static_cast<int>(usec / 500000);
    if (two) return static_cast<int>((usec / 250000) % 2);
    return 0;
}

color_t entityLight(const entity_t& e) {
    if (&e >= drawList && &e < drawList + drawCount) return drawLight[&e - drawList];
    const int lclX = std::clamp(e.fldX - viewSelf.fldX + 1, 0, 2);
    const int lclY = std::clamp(e.fldY - viewSelf.fldY + 1, 0, 2);
    return getLocalLight(lclX, lclY, wholeTile(e.posX), wholeTile(e.posY));
}

void applyFlicker(float damageTM) {
    const float factor = damageTM > 0.0f ? damageTM * 0.5f : 0.0f;
    const color_t& c = role[std::min<int>(viewSelf.sub.Player.role, MAX_ROLE - 1)].textColor;
    glUniform3f(flickerUNI, c.red * factor, c.green * factor, c.blue * factor);
}

void derelativize(int& lclX, int& lclY, float& posX, float& posY) {
    lclX = 1;
    if (posX < 0.0f) posX += FIELD_SIZE, lclX = 0;
    else if (posX >= FIELD_SIZE) posX -= FIELD_SIZE, lclX = 2;
    lclY = 1;
    if (posY < 0.0f) posY += FIELD_SIZE, lclY = 0;
    else if (posY >= FIELD_SIZE) posY -= FIELD_SIZE, lclY = 2;
}

void drawAioEntity(entity_t* e, zaio_t flags, float hitBox, const std::uint32_t* texture) {
    const float box = (flags & AIO_ENLARGE) ? hitBox * 2.0f : hitBox;
    // A zero-sized sprite shows nothing, and its placement would divide by zero.
    if (!(box != 0.0f)) return;
    const color_t colour = (flags & AIO_BRIGHT) ? WHITE_LIGHT : entityLight(*e);
    const float sx = ((flags & AIO_FLIPPING) && e->tendX > 0) ? -box : box;
    const float sy = box;
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);

    glm_mat3_copy(matrix, motion);
    scale2(motion, sx / 32.0f, sy / 32.0f);
    translate2(motion, relX / sx, relY / sy);
    if (flags & AIO_TEND_ROTATE) {
        rotate2(motion, std::atan2(static_cast<float>(e->tendY), static_cast<float>(e->tendX)) - 1.57f);
    } else if (flags & AIO_DIR_ROTATE) {
        rotate2(motion, std::atan2(e->dirY, e->dirX) - 1.57f);
    }
    const float bob = (flags & AIO_FLOATING) ? std::sin(zTime * 3.14f) * 0.25f + 0.25f : 0.0f;
    translate2(motion, -0.5f, bob - 0.5f);
    uploadMotionAndColour(colour);

    if (e->subType < MAX_ENTITY_TYPE && entityType[e->subType].maxHealth > 0) applyFlicker(e->damageTM);
    const int frame = entityFrame(flags, e->tendX, e->tendY, zFrameStart.tv_usec);
    drawBoundQuad(texture[std::clamp(frame, 0, ENTITY_TEXTURES - 1)]);
    clearFlicker();
}

void drawPlayerEntity(entity_t* e, zaio_t, float hitBox, const std::uint32_t* texture) {
    const color_t colour = entityLight(*e);
    glUniform4f(colorUNI, colour.red, colour.green, colour.blue, 1.0f);
    const player_t& player = e->sub.Player;
    if (e->subType == PLAYER && player.currentUsage != NO_USAGE && player.role < MAX_ROLE &&
        player.artifact < MAX_ROLE_ARTIFACT) {
        float posX = player.useRelX + e->posX, posY = player.useRelY + e->posY;
        int lclX = 1, lclY = 1;
        derelativize(lclX, lclY, posX, posY);
        artifact_st& held = artifact[player.role][player.artifact];
        usage_st* usage = player.currentUsage == PRIMARY_USAGE     ? &held.primary
                          : player.currentUsage == SECONDARY_USAGE ? &held.secondary
                                                                    : nullptr;
        if (usage != nullptr && usage->main != nullptr)
            usage->main(&local[lclX][lclY], posX, posY, e, &e->sub.Player, usage);
    }
    drawAioEntity(e, AIO_DOUBLE_2, hitBox, texture);
}

void drawSheepEntity(entity_t* e, zaio_t, float hitBox, const std::uint32_t* texture) {
    const std::uint32_t* pair = e->sub.Sheep.isWoolGrown ? texture : texture + 2;
    const color_t colour = entityLight(*e);
    const float box = hitBox * 2.0f;
    if (!(box != 0.0f)) return;
    const float sx = e->tendX > 0 ? -box : box;
    const float sy = box;
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);
    glm_mat3_copy(matrix, motion);
    scale2(motion, sx / 32.0f, sy / 32.0f);
    translate2(motion, (relX - 0.5f) / sx - 0.5f, (relY - 0.5f) / sy - 0.5f);
    uploadMotionAndColour(colour);
    const int frame = standing(*e) ? 0 : static_cast<int>((zFrameStart.tv_usec / 250000) % 2);
    applyFlicker(e->damageTM);
    drawBoundQuad(pair[frame]);
    clearFlicker();
}

void drawStarEntity(entity_t* e, zaio_t, float hitBox, const std::uint32_t* texture) {
    const color_t colour = entityLight(*e);
    const float size = hitBox * 3.0f;
    if (!(size != 0.0f)) return;
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);
    glm_mat3_copy(matrix, motion);
    scale2(motion, size / 32.0f, size / 32.0f);
    translate2(motion, relX / size, relY / size);
    rotate2(motion, zTime * 6.28f);
    translate2(motion, -0.5f, -0.5f);
    uploadMotionAndColour(colour);
    drawBoundQuad(texture[0]);
}

void renderEntities() {
    int counts[3] = {0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        captureViewSelf();
        drawCount = 0;  // entityLight below reads the map, not stale copies
        for (int slot = 0; slot < MAX_ENTITY; ++slot) {
            if (entityTable[slot] == 0) continue;
            const entity_t& e = entity[slot];
            if (e.subType >= MAX_ENTITY_TYPE) continue;
            const entity_st& type = entityType[e.subType];
            if (type.renderer == nullptr || type.priority > 2) continue;
            if (entityCulled(e, viewSelf)) continue;
            priorityList[type.priority][counts[type.priority]++] = slot;
        }
        int n = 0;
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < counts[p]; ++i) {
                const entity_t& e = entity[priorityList[p][i]];
                drawLight[n] = entityLight(e);
                drawList[n++] = e;
            }
        }
        drawCount = n;
    }
    for (int i = 0; i < drawCount; ++i) {
        entity_t& e = drawList[i];
        const entity_st& type = entityType[e.subType];
        type.renderer(&e, type.AIO_Flags, type.hitBox, type.texture);
    }
}

void installWorldRenderers() {
    setEntityRenderers(entity_renderers_t{drawAioEntity, drawPlayerEntity, drawSheepEntity, drawStarEntity});
    setWieldAnimations(wield_animations_t{drawSimpleSwing, drawPulsatingSpell, drawFishingPole, drawBow});
}

}  // namespace zven
