// World sprites in few draw calls; see sprite_batch.h.
#include "render/sprite_batch.h"

#include <glad/gl.h>

#include <cglm/cglm.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "elements.h"
#include "render/gpu_resources.h"

namespace zven {

long spritesQueued = 0;
long spriteDraws = 0;

namespace {

// One sprite as the sprite program reads it (56 bytes, one instance).
struct sprite_instance {
    // column[2c] and column[2c + 1] are the first two entries of cglm column c; vertex attribute c
    // reads them as one vec2 at byte offset 8c.
    float column[6];  // the transform's first two rows, column by column
    float colour[4];
    float flicker[3];
    std::uint16_t layer;
    // For example, a 16 x 16 image packs to 16 | 4096 = 4112.
    std::uint16_t size;  // width | height << 8
};
// The attribute offsets and the stride in makeProgram depend on this layout: 24 + 16 + 12 + 2 + 2
// bytes.
static_assert(sizeof(sprite_instance) == 56);

struct sprite_image {
    std::uint16_t layer;
    std::uint8_t width, height;
    bool fits;  // false: larger than a layer, drawn through the Main program
};

// 16 × 16 texels × 4 bytes = 1024 bytes per layer.
constexpr std::size_t LAYER_BYTES = SPRITE_LAYER_SIDE * SPRITE_LAYER_SIDE * 4;
constexpr int FIRST_CAPACITY = 128;

GLuint program = 0, vertexArray = 0, instanceBuffer = 0, arrayTexture = 0;
int capacity = 0;     // layers the array texture holds
int layersUsed = 0;
// A CPU copy of all layers, because growArray re-specifies the whole array texture and would
// otherwise lose the layers already copied.
std::vector<std::uint8_t> layerPixels;  // every layer, for a larger array
// Keyed by GL texture name. Entries that do not fit are cached too, so each texture's size is
// queried once.
std::unordered_map<GLuint, sprite_image> images;

std::vector<sprite_instance> pending;
bool collecting = false;
// White with no flash until the setters are called.
float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float flash[3] = {0.0f, 0.0f, 0.0f};

// With a buffer bound, attribute pointers take byte offsets into it in pointer form.
const void* byteOffset(std::size_t offset) { return reinterpret_cast<const void*>(offset); }

// Made lazily by imageOf when the first fitting texture is found. The texture name is created
// here, but its storage comes from growArray.
void makeProgram() {
    GLuint vertexShader = 0, fragmentShader = 0;
    program = makeShaderProgram("Sprite", &vertexShader, &fragmentShader, &shaders_spriteVS_glsl, &shaders_spriteFS_glsl);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "sprites"), 0);

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &instanceBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Binding the element buffer while this vertex array is bound stores it in the array, so
    // instanced draws use the unit quad's indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBF);
    constexpr GLsizei stride = sizeof(sprite_instance);
    for (GLuint c = 0; c < 3; ++c) {
        glVertexAttribPointer(c, 2, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(sprite_instance, column) + 8 * c));
        glEnableVertexAttribArray(c);
        glVertexAttribDivisor(c, 1);
    }
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(sprite_instance, colour)));
    glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(offsetof(sprite_instance, flicker)));
    // An integer pointer, so layer and size reach the shader as unsigned integers, not converted
    // to floats.
    glVertexAttribIPointer(5, 2, GL_UNSIGNED_SHORT, stride, byteOffset(offsetof(sprite_instance, layer)));
    for (GLuint a = 3; a <= 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glGenTextures(1, &arrayTexture);
}

// Gives the array texture room for `layers` layers, uploading every copied image again.
void growArray(int layers) {
    // Doubles from 128 (256, 512, ...), or jumps straight to `layers` if that is larger.
    capacity = std::max(layers, capacity == 0 ? FIRST_CAPACITY : 2 * capacity);
    // resize keeps the existing bytes and zero-fills the new layers.
    layerPixels.resize(static_cast<std::size_t>(capacity) * LAYER_BYTES, 0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, arrayTexture);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, SPRITE_LAYER_SIDE, SPRITE_LAYER_SIDE, capacity, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, layerPixels.data());
}

// The image of `texture`: copied into a new layer the first time it is asked for.
const sprite_image& imageOf(GLuint texture) {
    auto found = images.find(texture);
    if (found != images.end()) return found->second;
    sprite_image image{0, 0, 0, false};
    GLint width = 0, height = 0;
    // Name 0 or a name that is not a texture leaves the size at 0, so it is cached as not fitting
    // and drawn alone.
    if (texture != 0 && glIsTexture(texture) == GL_TRUE) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    }
    // For example, a 16 x 16 image fits, while 32 x 16 does not.
    if (width > 0 && height > 0 && width <= SPRITE_LAYER_SIDE && height <= SPRITE_LAYER_SIDE) {
        if (program == 0) makeProgram();
        if (layersUsed == capacity) growArray(layersUsed + 1);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // With pack alignment 1 the rows arrive tightly packed, width × 4 bytes each.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Rows in the texture's order (its top row first), in the layer's first rows and columns.
        std::uint8_t* layer = layerPixels.data() + static_cast<std::size_t>(layersUsed) * LAYER_BYTES;
        // Each row goes to the start of a 64-byte layer row; for an 8 x 8 image, row 3 lands at
        // byte 192. The rest of the layer keeps whatever bytes it already held.
        for (int row = 0; row < height; ++row)
            std::copy_n(pixels.data() + static_cast<std::size_t>(row) * width * 4, width * 4,
                        layer + static_cast<std::size_t>(row) * SPRITE_LAYER_SIDE * 4);
        glBindTexture(GL_TEXTURE_2D_ARRAY, arrayTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layersUsed, SPRITE_LAYER_SIDE, SPRITE_LAYER_SIDE, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, layer);
        // Puts the unpack alignment back to GL's default of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The size check above keeps width and height within uint8.
        image = {static_cast<std::uint16_t>(layersUsed), static_cast<std::uint8_t>(width),
                 static_cast<std::uint8_t>(height), true};
        ++layersUsed;
    }
    // References into an unordered_map stay valid across later insertions, so the returned
    // reference survives more images.
    return images.emplace(texture, image).first->second;
}

void bindSpriteDrawing() {
    glUseProgram(mainPS);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
}

void flush() {
    // An empty queue leaves the current bindings untouched.
    if (pending.empty()) return;
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // A fresh store each time, so the driver need not wait for the draw that used the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pending.size() * sizeof(sprite_instance)), pending.data(),
                 GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_2D_ARRAY, arrayTexture);
    glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(pending.size()));
    ++drawCalls;
    ++spriteDraws;
    pending.clear();
    // After each instanced draw the Main program state is bound again, as the sprite protocol
    // expects.
    bindSpriteDrawing();
}

// A texture larger than a layer: the one-draw-per-sprite protocol of the Main program.
void drawAlone(const mat3 transform, GLuint texture) {
    bindSpriteDrawing();
    glUniformMatrix3fv(matrixUNI, 1, GL_FALSE, transform[0]);
    glUniform4f(colorUNI, colour[0], colour[1], colour[2], colour[3]);
    glUniform3f(flickerUNI, flash[0], flash[1], flash[2]);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    // The flash is cleared after the draw so later Main-program draws show none.
    glUniform3f(flickerUNI, 0.0f, 0.0f, 0.0f);
    ++drawCalls;
}

}  // namespace

// The values are copied into each instance when it is queued, so a change affects only sprites
// queued afterwards.
void setSpriteColour(const color_t& c) {
    colour[0] = c.red;
    colour[1] = c.green;
    colour[2] = c.blue;
    colour[3] = c.alpha;
}

void setSpriteFlicker(float red, float green, float blue) {
    flash[0] = red;
    flash[1] = green;
    flash[2] = blue;
}

void queueSprite(const mat3 transform, std::uint32_t texture) {
    ++spritesQueued;
    const sprite_image& image = imageOf(texture);
    // Flushing first keeps the queued order, so earlier sprites end up under this one.
    if (!image.fits) {
        flush();
        drawAlone(transform, texture);
        return;
    }
    sprite_instance s{};
    s.column[0] = transform[0][0];
    s.column[1] = transform[0][1];
    s.column[2] = transform[1][0];
    s.column[3] = transform[1][1];
    s.column[4] = transform[2][0];
    s.column[5] = transform[2][1];
    std::copy(colour, colour + 4, s.colour);
    std::copy(flash, flash + 3, s.flicker);
    s.layer = image.layer;
    s.size = static_cast<std::uint16_t>(image.width | (image.height << 8));
    pending.push_back(s);
    // Outside a batch each sprite costs its own draw call.
    if (!collecting) flush();
}

void beginSprites() {
    collecting = true;
    // Outside a batch each queue flushes, so nothing waiting to be drawn is dropped here.
    pending.clear();
}

void endSprites() {
    collecting = false;
    flush();
}

void forgetSpriteImages() {
    images.clear();
    // New images overwrite the layers from 0 upward; the capacity and the array texture are kept.
    layersUsed = 0;
}

int spriteLayerCapacity() { return capacity; }

}  // namespace zven
