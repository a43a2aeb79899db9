// World sprites in few draw calls: the entities and the wielded artifacts are queued as instances
// (their transform, colour, hit flash and image), and one instanced draw of the unit quad draws a
// whole run of them, in the order they were queued, so what overlaps covers as before.
//
// The images live as layers of one array texture, each image in the corner of a 16 x 16 layer,
// copied there the first time a texture is queued (every catalogue image is 16 x 16). The sprite
// program places a corner of the unit quad exactly as the Main program does (the same matrix
// product, from the same floats) and picks the texel nearest sampling picks, clamped into the
// image, so the picture is the same one sprite at a time gave, except that no pixel on a sprite's
// edge takes a texel from the image's opposite edge. A texture larger than a layer is drawn alone
// through the Main program, after the sprites queued before it.
//
// A batch runs from beginSprites to endSprites; a sprite queued outside a batch is drawn at once.
// Main thread only.
#pragma once

#include <cglm/types.h>

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

// Side of a layer of the sprite array, in texels.
inline constexpr int SPRITE_LAYER_SIDE = 16;

// The colour and hit flash the next queued sprites take (the Main program's `color` and `flicker`
// in the one-draw-per-sprite protocol).
void setSpriteColour(const color_t& colour);
void setSpriteFlicker(float red, float green, float blue);

// Queues the unit quad placed by `transform` (as the Main program's `matrix`) showing the whole of
// `texture`, in the current colour and flash.
void queueSprite(const mat3 transform, std::uint32_t texture);

// Starts collecting sprites; endSprites draws what was collected and leaves the Main program, the
// unit quad's vertex array and buffer bound, as the sprite protocol expects.
void beginSprites();
void endSprites();

// Sprites queued since start, and sprite draw calls (each also counts in drawCalls).
extern long spritesQueued;
extern long spriteDraws;

// Forgets every copied image. Textures are never deleted in the game; a test that deletes textures
// and makes new ones under the same names calls it, so the new images are copied again.
void forgetSpriteImages();

// The sprite program and its array texture, made on first use; the texture's layer count (0 before).
int spriteLayerCapacity();

}  // namespace zven
