// World-pass benchmarks. Needs an X display with OpenGL 3.3 (run under Xvfb with Mesa's software
// renderer, see bench/CMakeLists.txt).
//   BM_WholeMeshRebuild  positions, texture coordinates and light of one field mesh (16384 quads),
//                        CPU only, from a generated field and a computed light map.
//   BM_WorldPasses       CPU time of the world passes of one in-game frame: the field pass with no
//                        pending flags, the particle pass and 500 visible entities. The GPU is
//                        drained outside the timed region, so the figure does not wait for it.
//                        With Mesa's software renderer the draw calls themselves run the vertex
//                        stage and binning on this thread, so the figure includes that work.
//                        The player stands, so from the third frame the field pass copies its
//                        still view instead of drawing the block layers.
//   BM_WorldPassesWalking the same with the player moving a little every frame: the field pass
//                        draws its layers each time.
//   BM_WorldPassesWalkingCavern the walking frames in a generated cavern window, where most tiles
//                        hold a rock wall over their floor.
//   BM_WorldPassesWalkingFrame, BM_WorldPassesWalkingCavernFrame the walking frames with the GPU
//                        drained inside the timed region, timed as the CPU of the whole process:
//                        with Mesa's software renderer that adds the rasteriser threads' work
//                        (fragment shading of both block layers and the sprites), which the
//                        figures above leave out.
//   BM_WorldPassesNoDraw the walking frames with every draw call (and the still view's copy)
//                        replaced by a counter: the passes' own CPU time (flag checks, copies
//                        under the lock, matrices, uniform and state calls, the sprites' instance
//                        upload) without any drawing.
#include <benchmark/benchmark.h>
#include <glad/gl.h>
// glad first: it provides the GL declarations GLFW would otherwise include.
#include <GLFW/glfw3.h>

#include <cstring>
#include <mutex>

#include "bridge/catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/frame_clock.h"
#include "bridge/shared_state.h"
#include "render/entity_renderer.h"
#include "render/field_renderer.h"
#include "render/gpu_resources.h"
#include "render/particles.h"
#include "world/lighting.h"
#include "world/world_state.h"
#include "worldgen/world_generator.h"

namespace zven {
namespace {

GLFWwindow* window = nullptr;

long drawn = 0;
void GLAD_API_PTR countDraw(GLenum, GLsizei, GLenum, const void*) { ++drawn; }
void GLAD_API_PTR countInstancedDraw(GLenum, GLsizei, GLenum, const void*, GLsizei) { ++drawn; }
void GLAD_API_PTR countMultiDraw(GLenum, const GLsizei*, GLenum, const void* const*, GLsizei) { ++drawn; }
void GLAD_API_PTR countBlit(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) { ++drawn; }

// The centre field of the generated window of each zone: open land in the overworld, a cavern
// full of rock walls.
struct centre_field_t {
    std::int32_t fldX, fldY;
};
constexpr centre_field_t CENTRE[2] = {{-1, 6}, {3, -2}};

// Generates and lights the 3 x 3 window around CENTRE[zone] of seed 12345, unless it holds it.
// The caller raises the redraw flags.
void generateWindow(int zone) {
    static int held = -1;
    if (held == zone) return;
    held = zone;
    initGenerator(12345);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            std::memset(static_cast<void*>(&local[x][y]), 0, sizeof(field_t));
            local[x][y].zone = static_cast<zint_t>(zone);
            local[x][y].fldX = CENTRE[zone].fldX + x - 1;
            local[x][y].fldY = CENTRE[zone].fldY + y - 1;
            useGenerator(&local[x][y]);
        }
    stopGenerator();
    sunLight = 0.45f;
    fillLightMap();
}

// A hidden window with the client's GPU set-up, the catalogue and the overworld window
// (generateWindow). False without a display.
bool prepareWorld() {
    static bool ready = false, tried = false;
    if (tried) return ready;
    tried = true;
    if (!glfwInit()) return false;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    window = glfwCreateWindow(256, 256, "zven bench", nullptr, nullptr);
    if (window == nullptr) return false;
    glfwMakeContextCurrent(window);
    if (gladLoadGL(glfwGetProcAddress) == 0) return false;
    prepareGpuResources();
    prepareFieldResources();
    libMain();
    prepareTexturesAndUniforms();
    installWorldRenderers();
    generateWindow(OVERWORLD);
    ready = true;
    return ready;
}

void BM_WholeMeshRebuild(benchmark::State& state) {
    if (!prepareWorld()) {
        state.SkipWithError("no OpenGL 3.3 display");
        return;
    }
    for (auto _ : state) {
        buildFieldBlocks(local[1][1], 1, 1, 0);
        buildFieldLight(lightMap, 1, 1, 0);
        benchmark::DoNotOptimize(fieldBF[1][1][0].light[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(FIELD_QUADS));
}
BENCHMARK(BM_WholeMeshRebuild)->Unit(benchmark::kMicrosecond);

// The same rebuild as the game view meets it: the mesh's CPU pages were released after its last
// whole upload, so the rebuild also faults them back in (zero-filled).
void BM_WholeMeshRebuildReleased(benchmark::State& state) {
    if (!prepareWorld()) {
        state.SkipWithError("no OpenGL 3.3 display");
        return;
    }
    for (auto _ : state) {
        releaseMeshPages(&fieldBF[1][1][0], sizeof(field_mesh_t));
        buildFieldBlocks(local[1][1], 1, 1, 0);
        buildFieldLight(lightMap, 1, 1, 0);
        benchmark::DoNotOptimize(fieldBF[1][1][0].light[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(FIELD_QUADS));
}
BENCHMARK(BM_WholeMeshRebuildReleased)->Unit(benchmark::kMicrosecond);

void BM_WorldPasses(benchmark::State& state) {
    if (!prepareWorld()) {
        state.SkipWithError("no OpenGL 3.3 display");
        return;
    }
    const int zone = static_cast<int>(state.range(3));
    generateWindow(zone);
    const int count = static_cast<int>(state.range(0));
    // The own player and count - 1 creatures of every drawn kind, all within the view.
    std::memset(static_cast<void*>(entity), 0, sizeof entity);
    std::memset(entityTable, 0, sizeof entityTable);
    const int kinds[] = {SHALLAND_SNAIL, CALCIUM_WEAVER, KOBATINE_BUG, SHEEP, WISP_COLLECTIBLE, NICKEL_STAR,
                         GOLDEN_KNIGHT, FLAME, VOENIX, WEAVER_ARROW, PLAYER};
    for (int i = 0; i < count; ++i) {
        entity_t& e = entity[i];
        e.subType = static_cast<zint_t>(i == 0 ? PLAYER : kinds[i % 11]);
        e.fldX = CENTRE[zone].fldX;
        e.fldY = CENTRE[zone].fldY;
        e.posX = 64.0f + static_cast<float>(i % 40) - 20.0f;
        e.posY = 64.0f + static_cast<float>(i / 40) * 2.0f - 12.0f;
        e.tendX = static_cast<std::int8_t>(i % 3 - 1);
        e.damageTM = (i % 5 == 0) ? 0.5f : 0.0f;
        e.effectTM[BURNING].remaining = (i % 50 == 1) ? 5.0f : 0.0f;
        entityTable[i] = 1;
    }
    entitySelf = &entity[0];
    for (auto& a : fieldBlockTK) for (auto& b : a) for (auto& c : b) c.store(true);
    for (auto& a : fieldLightTK) for (auto& b : a) for (auto& c : b) c.store(true);
    zTime = 0.0f;
    resetParticles();
    zTime = 1.0f;
    zFactor = 0.016f;
    blockUpdate = 0.0f;
    glUseProgram(mainPS);
    renderFieldPass();  // serves the whole-mesh flags once: the timed frames have none pending
    glFinish();

    const bool draw = state.range(1) != 0, walking = state.range(2) != 0, finish = state.range(4) != 0;
    const PFNGLDRAWELEMENTSPROC realDraw = glad_glDrawElements;
    const PFNGLDRAWELEMENTSINSTANCEDPROC realInstanced = glad_glDrawElementsInstanced;
    const PFNGLMULTIDRAWELEMENTSPROC realMulti = glad_glMultiDrawElements;
    const PFNGLBLITFRAMEBUFFERPROC realBlit = glad_glBlitFramebuffer;
    if (!draw) {
        glad_glDrawElements = countDraw;
        glad_glDrawElementsInstanced = countInstancedDraw;  // the entities' sprites
        glad_glMultiDrawElements = countMultiDraw;          // fields whose rows the view cuts
        glad_glBlitFramebuffer = countBlit;                 // the field's still view
    }
    drawn = 0;
    long frame = 0;
    for (auto _ : state) {
        zTime += zFactor;
        // Back and forth over a sixteenth of a tile: another place every frame, the same meshes.
        if (walking) entitySelf->posX += (frame++ % 16 < 8) ? 1.0f / 128.0f : -1.0f / 128.0f;
        renderFieldPass();
        renderParticlePass();
        renderEntities();
        if (finish) {
            glFinish();
            continue;
        }
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    glad_glDrawElements = realDraw;
    glad_glDrawElementsInstanced = realInstanced;
    glad_glMultiDrawElements = realMulti;
    glad_glBlitFramebuffer = realBlit;
    if (!draw) state.counters["draws_per_frame"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}
// Arguments: entities, draw (0: draw calls counted, not made), walking, zone, GPU drained in the
// timed region.
BENCHMARK(BM_WorldPasses)->Name("BM_WorldPasses")->Args({500, 1, 0, OVERWORLD, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldPasses)->Name("BM_WorldPassesWalking")->Args({500, 1, 1, OVERWORLD, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldPasses)
    ->Name("BM_WorldPassesWalkingCavern")
    ->Args({500, 1, 1, CAVERN, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldPasses)
    ->Name("BM_WorldPassesWalkingFrame")
    ->Args({500, 1, 1, OVERWORLD, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldPasses)
    ->Name("BM_WorldPassesWalkingCavernFrame")
    ->Args({500, 1, 1, CAVERN, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldPasses)->Name("BM_WorldPassesNoDraw")->Args({500, 0, 1, OVERWORLD, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zven
