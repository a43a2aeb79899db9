// Shared fixture of the GL tests: one hidden GLFW window with an OpenGL 3.3 core context per test
// program, the client's GPU set-up run on it once, and an offscreen square render target whose
// pixels the tests read back (a hidden window's own framebuffer has no defined content).
#pragma once

#include <glad/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/element.h"

namespace zven::test {

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
std::string toString(const Rgba& c);

// Binds a square offscreen target of `side` pixels (made on first use), sets the viewport over it
// and clears it to `clear`.
void useTarget(int side, Rgba clear = {0, 0, 0, 0});
int targetSide();

// What the client's GPU set-up printed when the environment ran it.
std::string& setUpLog();

// The GL state the set-up left behind, recorded before any test ran.
struct SetUpState {
    GLuint vertexArray = 0, arrayBuffer = 0, program = 0;
    bool blend = false;
    GLenum blendSource = 0, blendDestination = 0;
    float clearColour[4] = {-1, -1, -1, -1};
    float matrix[9] = {};
    float color[4] = {};
    float flicker[3] = {-1, -1, -1};
    // The game view's resources before the first game frame: buffers and block atlases made, and
    // resident pages of fieldBF (SIZE_MAX when they could not be counted).
    bool fieldBuffersMade = true, fieldTexturesMade = true;
    std::size_t fieldMeshPages = 0, fieldMeshResidentPages = SIZE_MAX;
};
const SetUpState& setUpState();

// The pixel at (x, y), counted from the lower-left corner, of the bound target.
Rgba pixelAt(int x, int y);
// The pixel under the screen point (sx, sy) in clip units (-1..1) of the bound target.
Rgba pixelAtScreen(float sx, float sy);

// An embedded-asset image of raw bytes, laid out like the generated ones (count, bytes, zero).
class OwnedElement {
public:
    explicit OwnedElement(const std::vector<unsigned char>& bytes);
    const element_t* get() const { return reinterpret_cast<const element_t*>(storage_.data()); }

private:
    std::vector<std::uint64_t> storage_;
};

// A PNG of `width` x `height` RGBA pixels given top row first, as an embedded asset.
OwnedElement makePng(int width, int height, const std::vector<Rgba>& topRowFirst);

// The same from three-channel RGB pixels.
OwnedElement makeRgbPng(int width, int height, const std::vector<unsigned char>& topRowFirst);

// Everything written to standard output while `action` runs.
template <class F>
std::string captureStdout(F&& action);

}  // namespace zven::test

#include "support/gl_fixture_impl.h"
