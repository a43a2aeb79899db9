// The game view and the artifact screens' frames; see game_frame.h.
#include "ui/game_frame.h"

#include <glad/gl.h>

#include <cstring>
#include <mutex>

#include "bridge/shared_state.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "render/entity_renderer.h"
#include "render/field_renderer.h"
#include "render/gpu_resources.h"
#include "render/particles.h"
#include "render/text_renderer.h"
#include "ui/app.h"
#include "ui/artifact_menu.h"
#include "ui/hud.h"
#include "ui/input.h"
#include "ui/inspection.h"
#include "ui/settings.h"
#include "world/stream_list.h"
#include "world/world_state.h"

namespace zven {

void takeFrameView(frame_view_t& view, double inspectX, double inspectY, bool updateOrder) {
    std::lock_guard<std::mutex> lock(worldMutex);
    view.self = *entitySelf;
    view.status = statusSelf;
    std::memcpy(view.criteria, criterionSelf, sizeof view.criteria);
    for (std::int32_t e = 0; e < MAX_EFFECT; ++e) view.effectActive[e] = hasEffect(e);
    if (updateOrder) updateEffectSequence(effectSequence, view.effectActive);
    std::memcpy(view.effectOrder, effectSequence, sizeof view.effectOrder);

    view.inspectX = inspectX;
    view.inspectY = inspectY;
    std::int32_t bx, by, lx, ly;
    view.tileValid = screenToBlock(inspectX, inspectY, view.self.posX, view.self.posY, bx, by, lx, ly);
    if (view.tileValid) {
        view.tile[0] = local[lx][ly].block[bx][by][0];
        view.tile[1] = local[lx][ly].block[bx][by][1];
    } else {
        view.tile[0] = view.tile[1] = 0;
    }
}

bool serverSilent(std::int32_t connection, std::int64_t nowUs, std::int64_t lastUs) noexcept {
    // 0: no arrival recorded yet, so nothing is known about the server's silence.
    return connection == CONNECTED_NET && lastUs != 0 && nowUs - lastUs >= SERVER_SILENCE_US;
}

float recentLineAlpha(std::int64_t ageUs) noexcept {
    const std::int64_t left = RECENT_STREAM_US - ageUs;
    if (left <= 0) return 0.0f;
    if (left >= RECENT_LINE_FADE_US) return 1.0f;
    return static_cast<float>(left) / static_cast<float>(RECENT_LINE_FADE_US);
}

std::size_t recentStreamRows(const recent_stream_line_t* lines, std::size_t count,
                             recent_row_t (&rows)[RECENT_ROWS]) noexcept {
    // Rows are gathered from the bottom (the newest line's last row) upwards, then turned round.
    recent_row_t upward[RECENT_ROWS];
    std::size_t used = 0;
    for (std::size_t n = count; n-- > 0;) {
        const char* text = lines[n].text;
        // The line's pieces, top to bottom.
        const char* starts[RECENT_ROWS];
        std::size_t lengths[RECENT_ROWS];
        std::size_t pieces = 0;
        std::size_t left = std::strlen(text);
        while (pieces < RECENT_ROWS) {
            std::size_t take = left;
            if (left > RECENT_ROW_GLYPHS) {
                take = RECENT_ROW_GLYPHS;
                // Break after the last space that keeps the row within its glyphs, if there is one.
                for (std::size_t i = RECENT_ROW_GLYPHS; i > RECENT_ROW_GLYPHS / 2; --i)
                    if (text[i - 1] == ' ') {
                        take = i;
                        break;
                    }
            }
            starts[pieces] = text;
            lengths[pieces] = take;
            ++pieces;
            text += take;
            left -= take;
            if (left == 0) break;
        }
        if (left != 0 || used + pieces > RECENT_ROWS) break;  // it does not fit whole: older lines give way
        const float alpha = recentLineAlpha(lines[n].ageUs);
        for (std::size_t p = pieces; p-- > 0;) {
            recent_row_t& row = upward[used++];
            std::memcpy(row.text, starts[p], lengths[p]);
            row.text[lengths[p]] = '\0';
            row.alpha = alpha;
        }
    }
    for (std::size_t i = 0; i < used; ++i) {
        rows[i] = upward[used - 1 - i];
        rows[i].y = RECENT_LINE_BOTTOM_Y + RECENT_LINE_STEP * static_cast<float>(used - 1 - i);
    }
    return used;
}

void drawRecentStreamLines(std::int64_t nowUs) {
    recent_stream_line_t lines[RECENT_STREAM_LINES];
    const std::size_t count = recentStreamLines(nowUs, lines);
    recent_row_t rows[RECENT_ROWS];
    const std::size_t shown = recentStreamRows(lines, count, rows);
    for (std::size_t i = 0; i < shown; ++i) {
        const recent_row_t& row = rows[i];
        if (row.alpha <= 0.0f) continue;
        const float width = RECENT_LINE_SIZE * static_cast<float>(std::strlen(row.text));
        // The strip reaches from just below the hanging letters to just above the glyphs.
        glBindTexture(GL_TEXTURE_2D, blankTX);
        setColor(0.0f, 0.0f, 0.0f, 0.6f * row.alpha);
        drawQuad(RECENT_LINE_X - 0.01f, row.y - 0.4f * RECENT_LINE_SIZE, width + 0.02f, 1.5f * RECENT_LINE_SIZE);
        resetSprite();
        setColor(1.0f, 1.0f, 1.0f, row.alpha);
        renderText(row.text, RECENT_LINE_X, row.y, RECENT_LINE_SIZE, TEXT_LEFT);
    }
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

bool inspectionShown(double cx, double cy, std::uint8_t currentUsage) noexcept {
    return (-0.25 < cx && cx < 0.25 && -0.25 < cy && cy < 0.25) || currentUsage != NO_USAGE;
}

namespace {

// The cursor the inspection overlay follows: the usage thread's 100 ms copy when CSYNC is on (it
// is what held actions send to the server), else the live cursor.
void inspectionCursor(double& x, double& y) {
    if (settings.CSYNC) {
        x = syncedCursorX.load();
        y = syncedCursorY.load();
    } else {
        x = cursorX.load();
        y = cursorY.load();
    }
}

}  // namespace

void drawIngameMenu(game_loop_state& loop) {
    double ix, iy;
    inspectionCursor(ix, iy);
    frame_view_t view;
    const bool orderDue = effectOrderDue(loop.effectSeqTM, zFactor, settings.EFFECT_REFRESH);
    takeFrameView(view, ix, iy, orderDue);

    // The world first: blocks, particles, entities; then the overlays on top of it. Each pass
    // takes the world lock for its own copy; none is held here.
    renderFieldPass();
    renderParticlePass();
    glUseProgram(mainPS);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    renderEntities();
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);

    if (inspectionShown(cursorX.load(), cursorY.load(), view.self.sub.Player.currentUsage))
        renderBlockSelection(view);

    drawHud(view);
    drawRecentStreamLines(steadyMicros());

    if (serverSilent(Connection.load(), steadyMicros(), lastDatagramUs.load())) {
        // On a dark strip, so it reads over any ground.
        glBindTexture(GL_TEXTURE_2D, blankTX);
        setColor(0.0f, 0.0f, 0.0f, 0.6f);
        drawQuad(-1.0f, 0.58f, 2.0f, 0.09f);
        resetSprite();
        setColor(1.0f, 0.35f, 0.35f, 1.0f);
        renderText(SERVER_SILENT_TEXT, 0.0f, 0.6f, 0.05f, TEXT_CENTER);
        setColor(1.0f, 1.0f, 1.0f, 1.0f);
    }

    if (Keyboard == KEY_ESCAPE) {
        Keyboard = 0;
        sendToServer(writeMenuOpened());
        currentMenu.store(SETTINGS_MENU);
    }
}

void drawArtifactMenuScreen(game_loop_state& loop) {
    frame_view_t view;
    takeFrameView(view, 0.0, 0.0, false);
    drawArtifactMenu(loop.selectedArtifact, view);
}

void drawArtifactInfoScreen(game_loop_state& loop) {
    frame_view_t view;
    takeFrameView(view, 0.0, 0.0, false);
    drawArtifactInfo(loop.selectedArtifact, view);
}

}  // namespace zven
