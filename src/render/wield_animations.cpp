// Wielded-artifact animations; see wield_animations.h.
#include "render/wield_animations.h"

#include <cglm/cglm.h>
#include <glad/gl.h>

#include <cmath>

#include "bridge/artifact_catalogue.h"
#include "bridge/frame_clock.h"
#include "render/entity_renderer.h"
#include "render/gpu_resources.h"
#include "render/sprite_batch.h"
#include "render/transform2d.h"

namespace zven {

namespace {

// The held artifact's image, or 0 for a role or identifier outside the catalogue.
std::uint32_t heldImage(const player_t& p) {
    // A role or artifact number past the catalogue's bounds yields 0 instead of indexing past
    // `artifact`.
    if (p.role >= MAX_ROLE || p.artifact >= MAX_ROLE_ARTIFACT) return 0;
    return artifact[p.role][p.artifact].texture;
}

// Draws whatever `motion` holds, so each draw function below fills it through its motion function
// first.
void drawWith(const player_t* p) { queueSprite(motion, heldImage(*p)); }

}  // namespace

void swingMotion(mat3 out, const player_t& p, float usageTM, std::int32_t range, std::uint64_t decay, float relX,
                 float relY) {
    const float s = static_cast<float>(range) * 0.7f;
    // A usage without a duration has no progress to show: it stands at the start of its swing.
    const bool timed = usageTM > 0.0f;
    // Without decay, usageTM 1 and useTM 0.1 give 0.628 / 0.2 = 3.14, half a turn, so the image
    // spins a full turn every fifth of the usage. With decay it sweeps one turn over the usage:
    // clockwise from 2.355 rad when facing right, counter-clockwise from -0.785 rad when facing
    // left.
    float theta;
    if (decay == 0) {
        theta = timed ? (p.useTM * 6.28f) / (usageTM * 0.2f) : 0.0f;
    } else {
        const float progress = timed ? p.useTM / usageTM : 0.0f;
        theta = p.useRelX >= 0.0f ? (progress - 0.375f) * -6.28f : (progress - 0.125f) * 6.28f;
    }
    // cglm multiplies each step on the right, so the quad is rotated first, then scaled to range *
    // 0.7 tiles, then moved to the wielder.
    glm_mat3_copy(matrix, out);
    translate2(out, relX / 32.0f, relY / 32.0f);
    scale2(out, s / 32.0f, s / 32.0f);
    rotate2(out, theta);
}

void spellMotion(mat3 out, const player_t& p, float relX, float relY, float time) {
    // s swings between 0.5 and 1.5; dividing the offset by s below cancels the scale, so only the
    // size pulses.
    const float s = static_cast<float>(std::sin(static_cast<double>(time) * 3.14) * 0.5 + 1.0);
    glm_mat3_copy(matrix, out);
    scale2(out, s / 32.0f, s / 32.0f);
    translate2(out, (p.useRelX + relX) / s - 0.5f, (p.useRelY + relY) / s - 0.5f);
}

void fishingPoleMotion(mat3 out, const player_t& p, float relX, float relY) {
    // d is -1 when aiming left: the negative x scale mirrors the pole.
    const float d = p.useRelX >= 0.0f ? 1.0f : -1.0f;
    glm_mat3_copy(matrix, out);
    scale2(out, 2.0f * d / 32.0f, 2.0f / 32.0f);
    translate2(out, (p.useRelX + relX) / (2.0f * d) - 0.75f, (p.useRelY + relY) / 2.0f);
}

void bowMotion(mat3 out, const player_t& p, float relX, float relY) {
    // Translating by rel * 0.625 at this scale moves rel * 0.05 * 0.625 = rel / 32, the same
    // placement as the other motions.
    const float side = 1.6f * 0.03125f;
    glm_mat3_copy(matrix, out);
    scale2(out, side, side);
    translate2(out, relX * 0.625f, relY * 0.625f);
    rotate2(out, std::atan2(p.useRelY, p.useRelX) - 0.785f);
    // Applied before the rotation, this makes the quad's point (0.25, 0.25) the pivot the bow
    // turns around.
    translate2(out, -0.25f, -0.25f);
}

void drawSimpleSwing(field_t*, float, float, entity_t* e, player_t* p, void* usageVD) {
    const auto* usage = static_cast<const usage_st*>(usageVD);
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);
    swingMotion(motion, *p, usage->useTM, usage->sub.slice.range, usage->sub.slice.decay, relX, relY);
    drawWith(p);
}

void drawPulsatingSpell(field_t*, float, float, entity_t* e, player_t* p, void*) {
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);
    spellMotion(motion, *p, relX, relY, zTime);
    setSpriteColour(color_t{1.0f, 1.0f, 1.0f, 1.0f});
    drawWith(p);
}

void drawFishingPole(field_t*, float, float, entity_t* e, player_t* p, void*) {
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);
    fishingPoleMotion(motion, *p, relX, relY);
    drawWith(p);
}

void drawBow(field_t*, float, float, entity_t* e, player_t* p, void*) {
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);
    bowMotion(motion, *p, relX, relY);
    drawWith(p);
}

}  // namespace zven
