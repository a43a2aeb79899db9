// One GL context per test program: a gtest Environment opens a hidden 3.3 core window, loads the
// GL functions and runs the client's GPU set-up (buffers, programs, uniforms) once.
#include "support/gl_fixture.h"

#include <glad/gl.h>
// glad first: it provides the GL declarations GLFW would otherwise include.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "render/gpu_resources.h"

namespace zven::test {

namespace {

// One hidden window per process; it stays open after TearDown.
GLFWwindow* testWindow = nullptr;

struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
};
// One framebuffer per square size, kept for every later useTarget with that size until TearDown.
std::map<int, Target> targets;
int currentSide = 0;

SetUpState recorded;

// Must run before prepareFieldMeshes so that the recorded state is the one left by the client's
// general set-up alone.
void recordSetUpState() {
    GLint value = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    recorded.vertexArray = static_cast<GLuint>(value);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    recorded.arrayBuffer = static_cast<GLuint>(value);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    recorded.program = static_cast<GLuint>(value);
    recorded.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    recorded.blendSource = static_cast<GLenum>(value);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    recorded.blendDestination = static_cast<GLenum>(value);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, recorded.clearColour);
    glGetUniformfv(mainPS, matrixUNI, recorded.matrix);
    glGetUniformfv(mainPS, colorUNI, recorded.color);
    glGetUniformfv(mainPS, flickerUNI, recorded.flicker);

    // True when the readiness check says so, or when the first fieldVB name is already a live GL
    // buffer.
    recorded.fieldBuffersMade = fieldResourcesReady() || glIsBuffer(fieldVB[0][0][0]) == GL_TRUE;
    recorded.fieldTexturesMade = floorTex[0] != 0 || wallTex[3] != 0;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(&fieldBF[0][0][0]);
    // Only pages that lie wholly inside fieldBF are counted: begin is rounded up and the end
    // rounded down. With 4096-byte pages, begin 0x1010 and size 0x3000 give from 0x2000 and to
    // 0x4000, so two pages.
    const auto from = (begin + page - 1) / page * page;
    const auto to = (begin + sizeof fieldBF) / page * page;
    std::vector<unsigned char> flags((to - from) / page);
    recorded.fieldMeshPages = flags.size();
    // Bit 0 of each mincore flag marks a resident page; if the call fails, fieldMeshResidentPages
    // keeps its SIZE_MAX default.
    if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) == 0) {
        recorded.fieldMeshResidentPages = 0;
        for (unsigned char f : flags) recorded.fieldMeshResidentPages += f & 1u;
    }
}

class GlEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // A failed ASSERT returns from SetUp, so nothing after it runs.
        ASSERT_TRUE(glfwInit()) << "GLFW could not be initialised (no X display?)";
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        testWindow = glfwCreateWindow(64, 64, "zven gl test", nullptr, nullptr);
        ASSERT_NE(testWindow, nullptr) << "no OpenGL 3.3 core context";
        glfwMakeContextCurrent(testWindow);
        ASSERT_NE(gladLoadGL(glfwGetProcAddress), 0);
        // Whatever the set-up prints is kept in setUpLog for tests to inspect, instead of going to
        // the terminal.
        std::string log = captureStdout([] {
            prepareGpuResources();
            prepareUniforms();
        });
        setUpLog() = log;
        recordSetUpState();
        // The meshes the first game frame adds; the tests draw fields. The block atlases stay for
        // the tests that need them (decoding them in every test process would be slow).
        prepareFieldMeshes();
        // Checks that no GL error flag is left from all the calls above.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void TearDown() override {
        // Framebuffers and renderbuffers are deleted while the context is still current.
        for (auto& [side, target] : targets) {
            glDeleteFramebuffers(1, &target.framebuffer);
            glDeleteRenderbuffers(1, &target.colour);
        }
        targets.clear();
        // The window and GLFW stay up until the process ends: terminating would unload Mesa's
        // driver, and the leak checker could then no longer name (and so suppress) the driver's
        // own allocations that live for the whole process.
    }
};

// A namespace-scope initialiser registers the environment before main runs; gtest owns the pointer
// from then on.
const auto* const environment = testing::AddGlobalTestEnvironment(new GlEnvironment);

// stb's write callback: each call appends its chunk to the vector passed as context.
void appendPng(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::string& setUpLog() {
    static std::string log;
    return log;
}

const SetUpState& setUpState() { return recorded; }

std::string toString(const Rgba& c) {
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return text;
}

// Clear components are 0..255 scaled to 0..1, for example 255 to 1.0; the target stays bound for
// the following draws and reads.
void useTarget(int side, Rgba clear) {
    Target& target = targets[side];
    if (target.framebuffer == 0) {
        glGenRenderbuffers(1, &target.colour);
        glBindRenderbuffer(GL_RENDERBUFFER, target.colour);
        // The storage is side x side pixels of RGBA8, matching the four bytes of Rgba that pixelAt
        // reads.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, side, side);
        glGenFramebuffers(1, &target.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.colour);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, side, side);
    currentSide = side;
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

int targetSide() { return currentSide; }

Rgba pixelAt(int x, int y) {
    Rgba pixel{};
    // Reads one pixel as four unsigned bytes straight into Rgba's r, g, b, a, with rows tightly
    // packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

Rgba pixelAtScreen(float sx, float sy) {
    // Maps -1..1 onto 0..side and truncates: with side 64, sx = -1 gives column 0 and sx = 0 gives
    // column 32.
    const int x = static_cast<int>((sx + 1.0f) * 0.5f * static_cast<float>(currentSide));
    const int y = static_cast<int>((sy + 1.0f) * 0.5f * static_cast<float>(currentSide));
    return pixelAt(x, y);
}

OwnedElement::OwnedElement(const std::vector<unsigned char>& bytes)
    : storage_(1 + (bytes.size() + 1 + 7) / 8, 0) {
    storage_[0] = bytes.size();
    std::memcpy(storage_.data() + 1, bytes.data(), bytes.size());
}

OwnedElement makePng(int width, int height, const std::vector<Rgba>& topRowFirst) {
    std::vector<unsigned char> png;
    // topRowFirst must hold width x height pixels; the row stride is width x 4 bytes.
    stbi_write_png_to_func(appendPng, &png, width, height, 4, topRowFirst.data(), width * 4);
    return OwnedElement(png);
}

OwnedElement makeRgbPng(int width, int height, const std::vector<unsigned char>& topRowFirst) {
    std::vector<unsigned char> png;
    // Three bytes per pixel, so topRowFirst must hold width x height x 3 bytes.
    stbi_write_png_to_func(appendPng, &png, width, height, 3, topRowFirst.data(), width * 3);
    return OwnedElement(png);
}

}  // namespace zven::test
