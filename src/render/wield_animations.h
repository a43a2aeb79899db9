// Wielded-artifact animations: while a player holds a use of an artifact, its image is drawn beside
// the player: swords and tools swing or spin around the player, spells pulse at the aimed point,
// the fishing pole stands at the cast point, bows turn towards the target. Each is the drawing
// behind one of the catalogue's usage hooks (bridge/artifact_catalogue.h); the player renderer
// calls the hook just before it draws the player, so the player covers the artifact.
//
// Each expects the Main program in use, the unit quad bound and `color` set by the caller (the
// light at the player's tile); each uploads its own transform, binds the wielded artifact's image,
// draws once and counts the draw call. They keep no state. The wielder's position is taken
// relative to viewSelf (entity_renderer.h).
//
// Main thread only.
#pragma once

#include <cglm/types.h>

#include "bridge/zven_types.h"

namespace zven {

// The transforms, exposed so their geometry can be checked without drawing. `relX`, `relY` are
// the wielder's position relative to the viewer in tiles.
void swingMotion(mat3 out, const player_t& playerIQ, float usageTM, std::int32_t range, std::uint64_t decay,
                 float relX, float relY);
void spellMotion(mat3 out, const player_t& playerIQ, float relX, float relY, float time);
void fishingPoleMotion(mat3 out, const player_t& playerIQ, float relX, float relY);
void bowMotion(mat3 out, const player_t& playerIQ, float relX, float relY);

// The drawings behind simpleSwing, pulsatingSpell, wieldFishingPole and wieldBow.
void drawSimpleSwing(field_t* fieldIQ, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageVD);
void drawPulsatingSpell(field_t* fieldIQ, float posX, float posY, entity_t* entityIQ, player_t* playerIQ,
                        void* usageVD);
void drawFishingPole(field_t* fieldIQ, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageVD);
void drawBow(field_t* fieldIQ, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageVD);

}  // namespace zven
