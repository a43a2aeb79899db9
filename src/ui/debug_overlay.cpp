// The debug overlay; see debug_overlay.h.
#include "ui/debug_overlay.h"

#include <glad/gl.h>
#include <sys/socket.h>

#include <cstdio>
#include <mutex>

#include "bridge/shared_state.h"
#include "net/session_state.h"
#include "render/gpu_resources.h"
#include "render/text_renderer.h"
#include "world/world_state.h"

namespace zven {

// Builds and draws the debug overlay. drawDebugOverlay copies every figure it shows into a
// debug_inputs_t, holding worldMutex only while it reads the own entity, the server address and
// the 3 x 3 window. debugOverlayLines turns that copy into nine texts and their heights without
// touching GL, and the drawing renders them in white from the top down. Reading the draw-call
// counter also sets it back to zero, so each figure counts the calls made since the previous
// overlay.
const char* addressFamilyText(std::int32_t family) noexcept {
    switch (family) {
        case AF_UNSPEC: return "Address Family -> AF_UNSPEC";
        case AF_INET: return "Address Family -> AF_INET";
        case AF_INET6: return "Address Family -> AF_INET6";
        default: return "Address Family -> Not supported";
    }
}

void debugOverlayLines(const debug_inputs_t& in, debug_line_t (&out)[DEBUG_LINES]) noexcept {
    // 1 / frame time, truncated; a zero frame time (the very first frame) shows 0 instead of an
    // undefined conversion of infinity.
    const double fps = in.frameTime > 0.0f ? 1.0 / static_cast<double>(in.frameTime) : 0.0;
    // The rate is capped before the conversion to int. A frame time of 1e-12 s gives 1e12 fps,
    // which does not fit in an int, so the text shows 2147483647 instead.
    std::snprintf(out[0].text, sizeof out[0].text, "FPS -> %d", fps < 2147483647.0 ? static_cast<int>(fps) : 2147483647);
    std::snprintf(out[1].text, sizeof out[1].text, "Frametime -> %f", static_cast<double>(in.frameTime));
    std::snprintf(out[2].text, sizeof out[2].text, "Draw Calls -> %d", in.drawCalls);
    // This is one text of five lines, so the height loop below gives it five line steps.
    std::snprintf(out[3].text, sizeof out[3].text, "Zone: %d\nfldX: %d\nfldY: %d\nposX: %f\nposY: %f", in.zone, in.fldX,
                  in.fldY, static_cast<double>(in.posX), static_cast<double>(in.posY));
    std::snprintf(out[4].text, sizeof out[4].text, "%s", addressFamilyText(in.addressFamily));
    std::snprintf(out[5].text, sizeof out[5].text, "muspT -> %d / 20000", in.musp);

    // Prints value(x, y) as a 3 x 3 grid after the heading. The rows run y = 2, 1, 0 and the
    // columns x = 0, 1, 2, so each grid text has four lines.
    auto grid = [](char* text, std::size_t size, const char* head, auto value) {
        std::snprintf(text, size, "%s\n%d %d %d \n%d %d %d \n%d %d %d", head, value(0, 2), value(1, 2), value(2, 2),
                      value(0, 1), value(1, 1), value(2, 1), value(0, 0), value(1, 0), value(2, 0));
    };
    grid(out[6].text, sizeof out[6].text, "sendTK: ", [&](int x, int y) { return in.sendTK[x][y] ? 1 : 0; });
    grid(out[7].text, sizeof out[7].text, "localFldX: ", [&](int x, int y) { return static_cast<int>(in.localFldX[x][y]); });
    grid(out[8].text, sizeof out[8].text, "localFldY: ", [&](int x, int y) { return static_cast<int>(in.localFldY[x][y]); });

    // Each text starts one line step below the last line of the text above it.
    float y = DEBUG_TOP_Y;
    // Each text starts where the one above it ends. With a step of 1.4 x 0.04 = 0.056, out[3]
    // starts at 0.72 - 3 x 0.056 = 0.552. Its five lines push out[4] down to 0.552 - 0.28 = 0.272.
    for (debug_line_t& line : out) {
        line.y = y;
        int lines = 1;
        for (const char* c = line.text; *c != '\0'; ++c)
            if (*c == '\n') ++lines;
        y -= DEBUG_LINE_STEP * static_cast<float>(lines);
    }
}

void drawDebugOverlay() {
    debug_inputs_t in{};
    in.frameTime = zFactor;
    in.drawCalls = drawCalls;
    // The counter restarts here, so draws made after this point count towards the next overlay.
    drawCalls = 0;
    in.musp = muspT.load();
    {
        // One lock covers all world fields, so the position and the window come from the same
        // moment.
        std::lock_guard<std::mutex> lock(worldMutex);
        const entity_t& self = *entitySelf;
        in.zone = self.zone;
        in.fldX = self.fldX;
        in.fldY = self.fldY;
        in.posX = self.posX;
        in.posY = self.posY;
        in.addressFamily = clientSelf.addr.ss_family;
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 3; ++y) {
                in.sendTK[x][y] = sendTK[x][y];
                in.localFldX[x][y] = local[x][y].fldX;
                in.localFldY[x][y] = local[x][y].fldY;
            }
        }
    }
    debug_line_t lines[DEBUG_LINES];
    debugOverlayLines(in, lines);
    resetSprite();
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const debug_line_t& line : lines) renderText(line.text, -0.975f, line.y, DEBUG_GLYPH, TEXT_LEFT);
}

}  // namespace zven
