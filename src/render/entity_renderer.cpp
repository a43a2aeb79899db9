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
#include "render/sprite_batch.h"
#include "render/text_renderer.h"
#include "render/transform2d.h"
#include "render/wield_animations.h"
#include "world/lighting.h"
#include "world/world_state.h"

namespace zven {

entity_t viewSelf{};

namespace {

// The copies renderEntities draws from, in drawing order, with the light at each one's tile, and
// which of them is the viewer itself.
entity_t drawList[MAX_ENTITY];
bool drawIsSelf[MAX_ENTITY];
color_t drawLight[MAX_ENTITY];
int drawCount = 0;
int priorityList[3][MAX_ENTITY];

constexpr color_t WHITE_LIGHT{1.0f, 1.0f, 1.0f, 1.0f};

bool standing(const entity_t& e) { return e.tendX == 0 && e.tendY == 0; }

// Queues the unit quad placed by `motion` with `texture`, then clears the flash, so a sprite that
// sets none is drawn without one.
void drawBoundQuad(std::uint32_t texture) {
    queueSprite(motion, texture);
    setSpriteFlicker(0.0f, 0.0f, 0.0f);
}

// The whole part of a position as a tile index, kept representable before the conversion.
int wholeTile(float pos) { return static_cast<int>(std::clamp(pos, -1.0f, static_cast<float>(FIELD_SIZE))); }

}  // namespace

void captureViewSelf() { viewSelf = *entitySelf; }

float fieldOffset(std::int32_t fld, std::int32_t selfFld) {
    // Taking the difference in 64 bits keeps it from overflowing: with fld = INT32_MAX and selfFld
    // = INT32_MIN it is 2^32 - 1, which clamps to FAR_FIELDS; fld 5 and selfFld 3 give 2 fields,
    // or 2 * FIELD_SIZE tiles.
    const std::int64_t fields = std::clamp<std::int64_t>(static_cast<std::int64_t>(fld) - selfFld, -FAR_FIELDS, FAR_FIELDS);
    return static_cast<float>(fields * FIELD_SIZE);
}

void relativePosition(const entity_t& entityIQ, const entity_t& self, float& relX, float& relY) {
    // Example: the entity one field to the right at posX 10, the viewer at posX 120: relX = 128 +
    // (10 - 120) = 18 tiles.
    relX = fieldOffset(entityIQ.fldX, self.fldX) + (entityIQ.posX - self.posX);
    relY = fieldOffset(entityIQ.fldY, self.fldY) + (entityIQ.posY - self.posY);
}

bool entityCulled(const entity_t& e, const entity_t& self) {
    // Only the side and the position inside that field are tested, so an entity in the viewer's
    // own field is never dropped here.
    if (e.fldX < self.fldX && e.posX < 32.0f) return true;
    if (e.fldX > self.fldX && e.posX > 96.0f) return true;
    if (e.fldY < self.fldY && e.posY < 32.0f) return true;
    if (e.fldY > self.fldY && e.posY > 96.0f) return true;
    return false;
}

int entityFrame(zaio_t flags, int tendX, int tendY, long usec) {
    if (tendX == 0 && tendY == 0) return 0;
    const bool one = (flags & AIO_DOUBLE_1) != 0, two = (flags & AIO_DOUBLE_2) != 0;
    // Both flags step through four frames, one per quarter second (usec 750000 gives 3); the
    // caller clamps the result to the type's textures.
    if (one && two) return static_cast<int>(usec / 250000);
    if (one) return static_cast<int>(usec / 500000);
    // Example: usec 600000 gives (600000 / 250000) % 2 = 0, so the two frames alternate every
    // quarter second.
    if (two) return static_cast<int>((usec / 250000) % 2);
    return 0;
}

color_t entityLight(const entity_t& e) {
    // A copy in drawList answers with the light taken under the lock; this test only matches while
    // drawCount covers it.
    if (&e >= drawList && &e < drawList + drawCount) return drawLight[&e - drawList];
    // In 64 bits: the two field coordinates may lie at opposite ends of the 32-bit range.
    const int lclX = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(e.fldX) - viewSelf.fldX + 1, 0, 2));
    // A field to the viewer's left or below maps to window index 0; one two or more fields away
    // also clamps to 0 or 2.
    const int lclY = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(e.fldY) - viewSelf.fldY + 1, 0, 2));
    return getLocalLight(lclX, lclY, wholeTile(e.posX), wholeTile(e.posY));
}

void applyFlicker(float damageTM) {
    // Example: damageTM 0.4 scales the role colour by 0.2; the role index is clamped so that an
    // out-of-range role cannot index past the table.
    const float factor = damageTM > 0.0f ? damageTM * 0.5f : 0.0f;
    const color_t& c = role[std::min<int>(viewSelf.sub.Player.role, MAX_ROLE - 1)].textColor;
    setSpriteFlicker(c.red * factor, c.green * factor, c.blue * factor);
}

void derelativize(int& lclX, int& lclY, float& posX, float& posY) {
    lclX = 1;
    // Example with FIELD_SIZE 128: posX -5 becomes 123 in window field 0; posX 300 becomes 172,
    // since only one field is subtracted.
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
    // A negative x scale mirrors the sprite, so flipping types face right while moving right.
    const float sx = ((flags & AIO_FLIPPING) && e->tendX > 0) ? -box : box;
    const float sy = box;
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);

    glm_mat3_copy(matrix, motion);
    // Scaling first puts the translation in sprite units; dividing by sx undoes this, so relX ends
    // up as relX / 32 screen units. Example: box 2, relX 16 gives scale 1/16, translate 8, which
    // is 0.5 screen units.
    scale2(motion, sx / 32.0f, sy / 32.0f);
    translate2(motion, relX / sx, relY / sy);
    if (flags & AIO_TEND_ROTATE) {
        // The quarter turn is subtracted so that an intention straight along +y gives no rotation.
        rotate2(motion, std::atan2(static_cast<float>(e->tendY), static_cast<float>(e->tendX)) - 1.57f);
    } else if (flags & AIO_DIR_ROTATE) {
        rotate2(motion, std::atan2(e->dirY, e->dirX) - 1.57f);
    }
    // The bob runs from 0 to 0.5 sprite heights, with a period of 2 in zTime.
    const float bob = (flags & AIO_FLOATING) ? std::sin(zTime * 3.14f) * 0.25f + 0.25f : 0.0f;
    // Moves the unit quad's corner to its centre, so the sprite is centred on the entity.
    translate2(motion, -0.5f, bob - 0.5f);
    setSpriteColour(colour);

    // Only types with health get a hit flash; the subType check guards the table lookup.
    if (e->subType < MAX_ENTITY_TYPE && entityType[e->subType].maxHealth > 0) applyFlicker(e->damageTM);
    const int frame = entityFrame(flags, e->tendX, e->tendY, zFrameStart.tv_usec);
    drawBoundQuad(texture[std::clamp(frame, 0, ENTITY_TEXTURES - 1)]);
}

void drawPlayerEntity(entity_t* e, zaio_t, float hitBox, const std::uint32_t* texture) {
    color_t colour = entityLight(*e);
    // The colour is forced opaque because the wield animation draws in it before the body.
    colour.alpha = 1.0f;
    setSpriteColour(colour);  // the wield animations draw in it
    const player_t& player = e->sub.Player;
    // These checks keep role and artifact inside the artifact table before it is indexed.
    if (e->subType == PLAYER && player.currentUsage != NO_USAGE && player.role < MAX_ROLE &&
        player.artifact < MAX_ROLE_ARTIFACT) {
        float posX = player.useRelX + e->posX, posY = player.useRelY + e->posY;
        int lclX = 1, lclY = 1;
        // The use position may cross a field edge; derelativize picks the window field handed to
        // the usage.
        derelativize(lclX, lclY, posX, posY);
        artifact_st& held = artifact[player.role][player.artifact];
        usage_st* usage = player.currentUsage == PRIMARY_USAGE     ? &held.primary
                          : player.currentUsage == SECONDARY_USAGE ? &held.secondary
                                                                    : nullptr;
        if (usage != nullptr && usage->main != nullptr)
            usage->main(&local[lclX][lclY], posX, posY, e, &e->sub.Player, usage);
    }
    // The body is drawn after the wielded item and always uses the two-frame walk, whatever the
    // type's own flags.
    drawAioEntity(e, AIO_DOUBLE_2, hitBox, texture);
}

void drawSheepEntity(entity_t* e, zaio_t, float hitBox, const std::uint32_t* texture) {
    // Textures 0 and 1 are the grown-wool walk frames, and 2 and 3 the shorn ones.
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
    // Shifts the sprite half a tile down and left before centring the quad.
    translate2(motion, (relX - 0.5f) / sx - 0.5f, (relY - 0.5f) / sy - 0.5f);
    setSpriteColour(colour);
    const int frame = standing(*e) ? 0 : static_cast<int>((zFrameStart.tv_usec / 250000) % 2);
    // Unlike drawAioEntity, the flash is applied without a maxHealth test.
    applyFlicker(e->damageTM);
    drawBoundQuad(pair[frame]);
}

void drawStarEntity(entity_t* e, zaio_t, float hitBox, const std::uint32_t* texture) {
    const color_t colour = entityLight(*e);
    // The star is three hit boxes wide and turns once per unit of zTime.
    const float size = hitBox * 3.0f;
    if (!(size != 0.0f)) return;
    float relX, relY;
    relativePosition(*e, viewSelf, relX, relY);
    glm_mat3_copy(matrix, motion);
    scale2(motion, size / 32.0f, size / 32.0f);
    translate2(motion, relX / size, relY / size);
    rotate2(motion, zTime * 6.28f);
    translate2(motion, -0.5f, -0.5f);
    setSpriteColour(colour);
    drawBoundQuad(texture[0]);
}

int nameTagText(const entity_t& e, char out[16]) {
    int n = 0;
    // At most 15 bytes are read, so out's 16th byte always holds the terminator. Example:
    // "Bob\x01" becomes "Bob?" with length 4.
    for (; n < 15 && e.name[n] != '\0'; ++n) {
        const auto c = static_cast<unsigned char>(e.name[n]);
        out[n] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    out[n] = '\0';
    return n;
}

bool nameTagPlace(float relX, float relY, float box, int length, name_tag_t& out) {
    // The sprite's square, in tiles from the viewer; the view is 32 tiles each way.
    const float half = std::fabs(box) * 0.5f;
    const float view = 1.0f / zBlock;
    // Returns false only when the sprite's square misses the view on some axis; a sprite partly on
    // screen keeps its tag.
    if (!(relX + half > -view && relX - half < view && relY + half > -view && relY - half < view)) return false;
    const float textW = static_cast<float>(length) * NAME_TAG_GLYPH;
    const float centreX = relX * zBlock, top = (relY + half) * zBlock;
    // Example: length 5 gives textW 0.14, a strip 0.152 wide and 0.04 high.
    out.w = textW + 2.0f * NAME_TAG_PAD;
    out.h = NAME_TAG_GLYPH + 2.0f * NAME_TAG_PAD;
    out.x = centreX - out.w * 0.5f;
    out.y = top + NAME_TAG_GAP;
    out.textX = centreX - textW * 0.5f;
    out.textY = out.y + NAME_TAG_PAD;
    return true;
}

namespace {

// The tags of the other players among this frame's copies, over every sprite.
void drawNameTags() {
    // GL state is set up only once the first tag is really drawn, so a frame without tags touches
    // none.
    bool started = false;
    for (int i = 0; i < drawCount; ++i) {
        const entity_t& e = drawList[i];
        if (drawIsSelf[i] || e.subType != PLAYER) continue;
        char text[16];
        const int length = nameTagText(e, text);
        float relX, relY;
        relativePosition(e, viewSelf, relX, relY);
        name_tag_t tag{};
        // Nameless players get no tag.
        if (length == 0 || !nameTagPlace(relX, relY, entityType[PLAYER].hitBox, length, tag)) continue;
        if (!started) {
            glUseProgram(mainPS);
            glBindVertexArray(mainVA);
            glBindBuffer(GL_ARRAY_BUFFER, mainVB);
            glUniform3f(flickerUNI, 0.0f, 0.0f, 0.0f);
            setAtlasArea(0.0f, 0.0f, 1.0f);
            started = true;
        }
        glBindTexture(GL_TEXTURE_2D, blankTX);
        // The strip is 55% black under white text, and drawing it with the blank texture leaves it
        // unlit.
        setColor(0.0f, 0.0f, 0.0f, 0.55f);
        drawQuad(tag.x, tag.y, tag.w, tag.h);
        glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, matrix[0]);
        setColor(1.0f, 1.0f, 1.0f, 1.0f);
        renderText(text, tag.textX, tag.textY, NAME_TAG_GLYPH, TEXT_LEFT);
    }
}

}  // namespace

void renderEntities() {
    // The number of slots queued so far in each of the three priority rows.
    int counts[3] = {0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        captureViewSelf();
        drawCount = 0;  // entityLight below reads the map, not stale copies
        for (int slot = 0; slot < MAX_ENTITY; ++slot) {
            // A zero in entityTable marks an empty slot.
            if (entityTable[slot] == 0) continue;
            const entity_t& e = entity[slot];
            if (e.subType >= MAX_ENTITY_TYPE) continue;
            const entity_st& type = entityType[e.subType];
            // Types without a renderer or with a priority above 2 are never drawn.
            if (type.renderer == nullptr || type.priority > 2) continue;
            if (entityCulled(e, viewSelf)) continue;
            priorityList[type.priority][counts[type.priority]++] = slot;
        }
        int n = 0;
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < counts[p]; ++i) {
                const entity_t& e = entity[priorityList[p][i]];
                // The light and the self flag are taken before the copy; &e == entitySelf only
                // works on the live table.
                drawLight[n] = entityLight(e);
                drawIsSelf[n] = &e == entitySelf;
                drawList[n++] = e;
            }
        }
        // Set only after all copies are filled; from here on entityLight answers from the copies.
        drawCount = n;
    }
    beginSprites();
    setSpriteFlicker(0.0f, 0.0f, 0.0f);
    // Renderers get a pointer to the copy, so anything they write never reaches the live table.
    for (int i = 0; i < drawCount; ++i) {
        entity_t& e = drawList[i];
        const entity_st& type = entityType[e.subType];
        type.renderer(&e, type.AIO_Flags, type.hitBox, type.texture);
    }
    endSprites();
    // The tags come after endSprites, so they lie over every sprite.
    drawNameTags();
}

void installWorldRenderers() {
    setEntityRenderers(entity_renderers_t{drawAioEntity, drawPlayerEntity, drawSheepEntity, drawStarEntity});
    setWieldAnimations(wield_animations_t{drawSimpleSwing, drawPulsatingSpell, drawFishingPole, drawBow});
}

}  // namespace zven
