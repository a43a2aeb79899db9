// The artifact menu and the artifact info screen; see artifact_menu.h.
#include "ui/artifact_menu.h"

#include <glad/gl.h>

#include <cmath>
#include <cstdio>

#include "audio/sound_engine.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/shared_state.h"
#include "bridge/text_table.h"
#include "elements.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "render/gpu_resources.h"
#include "render/text_renderer.h"
#include "ui/app.h"
#include "ui/hud.h"
#include "ui/input.h"
#include "ui/inspection.h"
#include "ui/widgets.h"

namespace zven {

// The role and page the menu shows; W and S change the role, A and D the page, and shownRole
// resets a role outside the table to 0.
artifact_menu_t artifactMenu{BUILDER, 0};

namespace {

constexpr std::int32_t KEY_W = 87, KEY_S = 83, KEY_A = 65, KEY_D = 68;

std::int32_t shownRole() noexcept {
    // The role comes from the server through the own entity; one outside the table shows role 0
    // rather than reading past the catalogue.
    if (artifactMenu.role < 0 || artifactMenu.role >= MAX_ROLE) artifactMenu.role = 0;
    return artifactMenu.role;
}

std::int32_t roleSize(std::int32_t r) noexcept {
    // maxArtifact is clamped to 0..MAX_ROLE_ARTIFACT, so loops over a role's artifacts never read
    // past its row of `artifact`.
    const std::int32_t n = role[r].maxArtifact;
    if (n < 0) return 0;
    return n > MAX_ROLE_ARTIFACT ? MAX_ROLE_ARTIFACT : n;
}

void drawIcon(const artifact_st& a, float x, float y, float side) {
    const artifact_icon_t icon = artifactIcon(a);
    glBindTexture(GL_TEXTURE_2D, icon.texture);
    setAtlasArea(icon.u, icon.v, icon.size);
    drawQuad(x, y, side, side);
}

// A padlock in the lower-right corner of an icon whose corner is (x, y) and side 0.066: a dark
// outline, then a gold body and shackle, so it reads on every icon colour.
void drawLock(float x, float y) {
    glBindTexture(GL_TEXTURE_2D, blankTX);
    setAtlasArea(0.0f, 0.0f, 1.0f);
    // With the icon's side 0.066, the body's right edge lands at x + 0.066, the icon's own right
    // edge, and its bottom 0.008 below the icon.
    const float bx = x + 0.034f, by = y - 0.008f;  // the body's lower-left corner
    const float w = 0.032f, h = 0.022f, bar = 0.006f;
    // The outline quads are slightly larger than the gold ones and drawn first, so the gold drawn
    // next leaves only a dark rim around it.
    setColor(0.08f, 0.06f, 0.02f, 1.0f);
    drawQuad(bx - 0.003f, by - 0.003f, w + 0.006f, h + 0.006f);
    drawQuad(bx + 0.004f, by + h, bar + 0.004f, 0.017f);
    drawQuad(bx + w - bar - 0.008f, by + h, bar + 0.004f, 0.017f);
    drawQuad(bx + 0.004f, by + h + 0.011f, w - 0.008f, 0.007f);
    setColor(0.98f, 0.78f, 0.2f, 1.0f);
    drawQuad(bx, by, w, h);
    drawQuad(bx + 0.006f, by + h, bar, 0.012f);
    drawQuad(bx + w - bar - 0.006f, by + h, bar, 0.012f);
    drawQuad(bx + 0.006f, by + h + 0.012f, w - 0.012f, 0.004f);
    // The keyhole.
    setColor(0.08f, 0.06f, 0.02f, 1.0f);
    drawQuad(bx + w * 0.5f - 0.003f, by + 0.005f, 0.006f, 0.01f);
    // Back to white, since the grid loop greys only locked icons and otherwise leaves the colour
    // as it finds it.
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

// The column is the integer part of 10 * (cx + 1), 20 to a row, and rows count down from y 0.9.
// For example, cx -0.95, cy 0.85 gives 0, and cx 0.05, cy 0.55 gives 10 + 20 * 3 = 70, each plus
// the page's offset. Truncation toward zero folds a cursor just above 0.9 into row 0, so callers
// check the grid area separately.
std::int32_t screenToArtifact(double cx, double cy, std::int32_t page) noexcept {
    return static_cast<std::int32_t>(10.0 * (cx + 1.0)) + 20 * static_cast<std::int32_t>(10.0 * (0.9 - cy)) +
           ARTIFACTS_PER_PAGE * page;
}

std::int32_t lastArtifactPage(std::int32_t maxArtifact) noexcept { return maxArtifact / ARTIFACTS_PER_PAGE; }

bool artifactMenuKey(artifact_menu_t& menu, std::int32_t& keyboard, std::int32_t& nextMenu) noexcept {
    // The last page is taken from the role shown before the key; W and S reset the page anyway, so
    // A and D wrap within the current role.
    const std::int32_t last = lastArtifactPage(role[menu.role >= 0 && menu.role < MAX_ROLE ? menu.role : 0].maxArtifact);
    switch (keyboard) {
        case KEY_ESCAPE: nextMenu = INGAME_MENU; break;
        case KEY_W:
            menu.role = menu.role <= 0 ? MAX_ROLE - 1 : menu.role - 1;
            menu.page = 0;
            break;
        case KEY_S:
            menu.role = menu.role >= MAX_ROLE - 1 ? 0 : menu.role + 1;
            menu.page = 0;
            break;
        case KEY_A: menu.page = menu.page <= 0 ? last : menu.page - 1; break;
        case KEY_D: menu.page = menu.page >= last ? 0 : menu.page + 1; break;
        default: return false;
    }
    // Only a handled key is consumed; any other stays in keyboard for the next reader, and false
    // is returned.
    keyboard = 0;
    return true;
}

grid_click_e artifactGridClick(std::int32_t h, std::int32_t maxArtifact, bool hovered, bool left, bool right) noexcept {
    if (h < 0 || h >= maxArtifact || !hovered) return GRID_NOTHING;
    // A left click wins when both buttons are set.
    if (left) return GRID_CHOOSE;
    if (right) return GRID_INFO;
    return GRID_NOTHING;
}

color_t artifactTitleColour(std::int32_t shownRole, std::int32_t playerRole, float roleTM) noexcept {
    // While the role timer runs, a role other than the player's own is titled in GRAY; otherwise
    // it gets the role's text colour, made opaque.
    if (roleTM > 0.0f && shownRole != playerRole) return GRAY;
    color_t c = role[shownRole >= 0 && shownRole < MAX_ROLE ? shownRole : 0].textColor;
    c.alpha = 1.0f;
    return c;
}

void artifactPageText(std::int32_t page, std::int32_t maxArtifact, char* out, std::size_t outSZ) noexcept {
    // Shown one-based: page 0 with a last page of 2 reads "Page: 1/3".
    std::snprintf(out, outSZ, "Page: %d/%d", page + 1, lastArtifactPage(maxArtifact) + 1);
}

void artifactHoverCell(double cx, double cy, float& x, float& y) noexcept {
    // Snaps to the 0.1 grid with floor, so negatives round down: cx 0.37 gives 0.3, and cy -0.42
    // gives -0.5.
    x = static_cast<float>(std::floor(10.0 * cx) * 0.1);
    y = static_cast<float>(std::floor(10.0 * cy) * 0.1);
}

bool artifactLocked(std::int32_t r, std::int32_t a, const frame_view_t& view) noexcept {
    // A zeroed player_t gets only the role, role timer, zEnergy cap and criteria pointer from the
    // frame view, and the unlock rule is asked about it.
    player_t player{};
    player.role = view.self.sub.Player.role;
    player.priv.roleTM = view.status.priv.roleTM;
    player.priv.zEnergyMax = view.status.priv.zEnergyMax;
    player.criterion = const_cast<std::uint32_t*>(view.criteria);  // read only by the rule
    return !isArtifactUnlocked(r, a, &player);
}

std::int32_t artifactInfoLines(const artifact_st& a, std::uint64_t zEnergyMax, const std::uint32_t* criteria,
                               info_line_t (&out)[5]) noexcept {
    // n counts the filled lines, and o moves the criterion lines up one slot when a zEnergy line
    // is present; out holds at most one zEnergy line and four criterion lines.
    std::int32_t n = 0;
    std::int32_t o = 0;
    if (a.zEnergy != 0) {
        info_line_t& line = out[n++];
        // Reads as have/need: the player's zEnergy cap, then the artifact's requirement.
        std::snprintf(line.text, sizeof line.text, "%llu/%llu zEnergy", static_cast<unsigned long long>(zEnergyMax),
                      static_cast<unsigned long long>(a.zEnergy));
        line.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        line.y = -0.95f;
        o = 1;
    }
    for (std::int32_t j = 0; j < 4; ++j) {
        const std::int32_t t = a.criterion[j].Template;
        // NO_CRITERION leaves the line empty; so does a number outside the criterion table.
        if (t == NO_CRITERION || t < 0 || t >= MAX_CRITERION) continue;
        info_line_t& line = out[n++];
        const translate_t* desc = criterion[t].desc;
        // criteria is indexed by template number, so it needs MAX_CRITERION entries.
        std::snprintf(line.text, sizeof line.text, "%u/%u %s", criteria[t], a.criterion[j].value,
                      desc && desc->text ? desc->text : "");
        line.colour = criterion[t].textColor;
        line.colour.alpha = 1.0f;
        // y follows the slot j, not n, so a skipped slot leaves a gap: zEnergy plus slots 0 and 2
        // give y -0.95, -0.87 and -0.71.
        line.y = 0.08f * static_cast<float>(j + o) - 0.95f;
    }
    return n;
}

void drawArtifactMenu(std::int32_t& selected, const frame_view_t& view) {
    const std::int32_t r = shownRole();
    const std::int32_t count = roleSize(r);
    const double cx = cursorX.load(), cy = cursorY.load();
    const std::int32_t h = screenToArtifact(cx, cy, artifactMenu.page);
    // Written every frame, even when the cursor is off the grid or past the role's end;
    // drawArtifactInfo checks the range again.
    selected = h;

    resetSprite();
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    glBindVertexArray(menuVA);
    glBindTexture(GL_TEXTURE_2D, interfaceTX);
    // The background draws from its own vertex array; mainVA and mainVB are bound again for the
    // text and quads drawn after it.
    glDrawElements(GL_TRIANGLES, 2400, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);

    char text[64];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(view.self.zEnergy));
    renderText(text, -0.975f, -0.975f, 0.05f, TEXT_LEFT);

    const float roleTM = view.status.priv.roleTM;
    const color_t title = artifactTitleColour(r, view.self.sub.Player.role, roleTM);
    setColor(title.red, title.green, title.blue, title.alpha);
    renderText(role[r].name ? role[r].name->text : "", -0.975f, 0.925f, 0.05f, TEXT_LEFT);
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (roleTM > 0.0f) {
        clockText(roleTM, text, sizeof text);
        renderText(text, 0.95f, 0.925f, 0.05f, TEXT_RIGHT);
    }
    artifactPageText(artifactMenu.page, count, text, sizeof text);
    renderText(text, 0.95f, -0.975f, 0.05f, TEXT_RIGHT);

    const bool hovered = hoverCheck(-1.0f, -0.9f, 1.0f, 0.9f);
    // The highlight and clicks apply only to a hovered cell holding an artifact of this role;
    // crossCriterial picks the atlas area at v 0.5 instead of 0.25.
    if (h >= 0 && h < count && hovered) {
        float bx, by;
        artifactHoverCell(cx, cy, bx, by);
        glBindTexture(GL_TEXTURE_2D, interfaceTX);
        setAtlasArea(0.0f, artifact[r][h].crossCriterial ? 0.5f : 0.25f, 0.25f);
        drawQuad(bx, by, 0.1f, 0.1f);
        switch (artifactGridClick(h, count, hovered, LeftClick, RightClick)) {
            case GRID_CHOOSE:
                // The left click is cleared so that one press sends one choice.
                LeftClick = false;
                playSound(&select_flac, 0.0f, 0.0f);
                sendToServer(writeChooseArtifact(r, h));
                break;
            case GRID_INFO: currentMenu.store(ARTIFACT_INFO); break;  // the right click stays set
            default: break;
        }
    }

    const bool ownRole = r == view.self.sub.Player.role;
    float x = -0.9833f, y = 0.8166f;
    // Starts at the page's first artifact and stops at the role's end, or once a row would fall
    // below the grid at y -0.9.
    for (std::int32_t a = ARTIFACTS_PER_PAGE * artifactMenu.page; a >= 0 && a < count && y > -0.9f; ++a) {
        const artifact_st& art = artifact[r][a];
        if (ownRole && a == view.self.sub.Player.artifact) {
            // This highlight is 0.1 wide and offset by 0.0166, so the 0.066 icon sits in its
            // middle; it is drawn first so the icon covers it.
            glBindTexture(GL_TEXTURE_2D, interfaceTX);
            setAtlasArea(0.0f, art.crossCriterial ? 0.5f : 0.25f, 0.25f);
            drawQuad(x - 0.0166f, y - 0.0166f, 0.1f, 0.1f);
        }
        // An artifact the player cannot choose yet is greyed and locked.
        const bool locked = artifactLocked(r, a, view);
        if (locked) setColor(0.38f, 0.38f, 0.38f, 1.0f);
        drawIcon(art, x, y, 0.066f);
        if (locked) drawLock(x, y);
        x += 0.1f;
        // Twenty columns: after twenty steps of 0.1 from -0.9833, x reaches about 1.0167 and wraps
        // to the next row down.
        if (x >= 1.0f) {
            x = -0.9833f;
            y -= 0.1f;
        }
    }
    resetSprite();

    std::int32_t next = currentMenu.load();
    // Keys are handled after drawing, so a role or page change shows from the next frame.
    if (artifactMenuKey(artifactMenu, Keyboard, next)) currentMenu.store(next);
}

void drawArtifactInfo(std::int32_t selected, const frame_view_t& view) {
    const std::int32_t r = shownRole();
    // selected comes from the last drawArtifactMenu and is checked against the shown role's size
    // before indexing.
    if (selected >= 0 && selected < roleSize(r)) {
        const artifact_st& a = artifact[r][selected];
        resetSprite();
        renderText(a.name && a.name->text ? a.name->text : "", -0.95f, 0.85f, 0.08f, TEXT_LEFT);
        char description[DESCRIPTION_SZ];
        fillArtifactDescription(description, sizeof description, a);
        renderText(description, -0.95f, 0.7f, 0.04f, TEXT_LEFT);

        info_line_t lines[5];
        const std::int32_t n = artifactInfoLines(a, view.status.priv.zEnergyMax, view.criteria, lines);
        for (std::int32_t i = 0; i < n; ++i) {
            setColor(lines[i].colour.red, lines[i].colour.green, lines[i].colour.blue, lines[i].colour.alpha);
            renderText(lines[i].text, 0.85f, lines[i].y, 0.04f, TEXT_RIGHT);
        }
        setColor(1.0f, 1.0f, 1.0f, 1.0f);
        drawIcon(a, -0.875f, -0.875f, 0.375f);
        resetSprite();
    }
    // Escape returns to the menu even when no artifact was shown.
    if (Keyboard == KEY_ESCAPE) {
        Keyboard = 0;
        currentMenu.store(ARTIFACT_MENU);
    }
}

}  // namespace zven
