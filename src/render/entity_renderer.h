// Entity rendering: every entity near the player as one sprite of the unit quad, in three
// priority layers, drawn by the renderer hook of its type (bridge/entity_catalogue.h). The client's
// drawing for the four hooks lives here; installWorldRenderers hands it, and the wield animations
// (wield_animations.h), to the catalogue.
//
// Positions are relative to the own entity: relX = (fldX - self.fldX) * 128 + posX - self.posX,
// likewise for y, in tiles; one tile is 1/32 screen unit and the player is at the origin.
//
// Locking: renderEntities copies, under worldMutex, the own entity, every entity it will draw and
// the light at each one's tile; then it releases the lock and draws from the copies, so no GL call
// happens under it. The renderers read the own entity from that copy (viewSelf) and the light of a
// copied entity from the copy; called on any other entity they read the light map directly, so
// such a caller holds worldMutex (or runs where no other thread does, as the tests do).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

// The own entity as the renderers see it this frame (a copy taken by renderEntities).
extern entity_t viewSelf;

// Takes the copy of the own entity the renderers draw relative to. Caller holds worldMutex.
void captureViewSelf();

// Draws all entities: priority 0, 1, 2, each in slot order. Expects the Main program in use and the
// unit quad bound. Takes worldMutex for the copy; call it without the lock.
void renderEntities();

// Whether the coarse neighbour test drops the entity: it lies in a field to the left with posX < 32,
// to the right with posX > 96, below with posY < 32 or above with posY > 96.
bool entityCulled(const entity_t& entityIQ, const entity_t& self);

// The offset in tiles of field `fld` from field `selfFld` along one axis: 128 per field, the field
// difference taken in 64 bits and clamped to FAR_FIELDS fields either way. Field coordinates come
// from the server and may lie anywhere in 32 bits; a difference of two of them must not overflow,
// and a clamped one is still far off screen.
inline constexpr std::int64_t FAR_FIELDS = 1024;
float fieldOffset(std::int32_t fld, std::int32_t selfFld);

// Position of the entity relative to `self`, in tiles.
void relativePosition(const entity_t& entityIQ, const entity_t& self, float& relX, float& relY);

// Which of the type's textures the frame table chooses for flags `flags`, a movement intention
// (tendX, tendY) and `usec` microseconds into the current second.
int entityFrame(zaio_t flags, int tendX, int tendY, long usec);

// The light at the entity's tile (alpha 1); the window field index and the tile are clamped into
// the window, since a dead-reckoned entity may run past the field next to the player's.
color_t entityLight(const entity_t& entityIQ);

// Sets the Main program's flicker uniform for a hit flash: the viewer's role colour times
// damageTM * 0.5 while damageTM > 0, else black.
void applyFlicker(float damageTM);

// Rewrites a position relative to the centre field as a window field (0..2 each) and a position
// inside it, one field step at most.
void derelativize(int& lclX, int& lclY, float& posX, float& posY);

// The client's drawing behind the catalogue's renderer hooks.
void drawAioEntity(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);
void drawPlayerEntity(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);
void drawSheepEntity(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);
void drawStarEntity(entity_t* entityIQ, zaio_t flags, float hitBox, const std::uint32_t* texture);

// Name tags: every other player's name, small, in white on a dark strip above its sprite, unlit so it
// reads on any floor by day and by night; drawn after all sprites, and only while the player's
// sprite is at least partly on screen.
inline constexpr float NAME_TAG_GLYPH = 0.028f;  // glyph size, screen units
inline constexpr float NAME_TAG_GAP = 0.008f;    // between the sprite's top and the strip
inline constexpr float NAME_TAG_PAD = 0.006f;    // strip around the text

// The name as a tag shows it: at most the 15 bytes of the record before its first zero, every byte
// outside printable ASCII shown as '?'. Returns the length (0: no tag).
int nameTagText(const entity_t& entityIQ, char out[16]);

// Where the tag of a player at (relX, relY) tiles from the viewer, drawn with side `box` tiles,
// goes: the strip's lower-left corner and size in screen units, and the first glyph's lower-left
// corner (centred text). False when the player's sprite lies wholly off screen.
struct name_tag_t {
    float x, y, w, h;
    float textX, textY;
};
bool nameTagPlace(float relX, float relY, float box, int length, name_tag_t& out);

// Installs the four entity drawings with setEntityRenderers and the four wield animations with
// setWieldAnimations. Start-up calls it once, after the catalogue is built.
void installWorldRenderers();

}  // namespace zven
