// The game screens on a real 3.3 core context with the client's textures and catalogue: the HUD
// drawn for fixed states and read back (hearts, the lost heart, boost fill, effect icons, status
// panel, zEnergy text), the artifact menu page of one role, and what the screens do on clicks and
// keys, with the messages received by a UDP peer on this test's own loopback address.
//
// Screenshots of the game view and the artifact menu are written to the test's working directory
// (the build tree): game_view.png, artifact_menu.png, artifact_info.png.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stb/stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/shared_state.h"
#include "net/packet.h"
#include "net/session_state.h"
#include "render/gpu_resources.h"
#include "support/gl_fixture.h"
#include "support/net_test_util.h"
#include "ui/app.h"
#include "ui/artifact_menu.h"
#include "ui/debug_overlay.h"
#include "ui/game_frame.h"
#include "ui/hud.h"
#include "ui/input.h"
#include "ui/menu_screens.h"
#include "ui/settings.h"
#include "world/stream_list.h"
#include "world/world_state.h"

namespace zven {
namespace {

constexpr int SIDE = 512;
// An opaque dark background, so the saved pictures show white text as a player sees it.
constexpr test::Rgba BACK{24, 24, 32, 255};
using Pixels = std::vector<unsigned char>;

// Reads the whole bound target as tightly packed RGBA bytes (pack alignment 1, so the buffer size
// SIDE*SIDE*4 is exact). Rows come bottom first, as glReadPixels returns them, so row y here is
// screen height y counted from the bottom, which is why Rect's y0 is its lower edge.
Pixels readTarget() {
    Pixels p(static_cast<std::size_t>(SIDE) * SIDE * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// Pixel range of a screen rectangle (x0..x1, y0..y1 in -1..1), shrunk by one pixel on each side
// so neighbouring shapes do not bleed in.
struct Rect {
    float x0, y0, x1, y1;
};
// Maps a screen coordinate in -1..1 to a pixel index 0..SIDE, truncating and clamping. For example
// 0.9 gives (1.9 * 0.5 * 512) = 486.4, so 486; -1 gives 0 and anything past 1 gives SIDE.
int toPixel(float s) {
    const int p = static_cast<int>((s + 1.0f) * 0.5f * SIDE);
    return p < 0 ? 0 : (p > SIDE ? SIDE : p);
}

// How many pixels of the rectangle differ between two pictures.
int differing(const Pixels& a, const Pixels& b, Rect r) {
    // Walks pixel rows and columns from toPixel(low)+1 up to, but not including, toPixel(high)-1,
    // dropping one pixel at each edge. Only the three colour bytes are compared, so alpha never
    // counts. An inverted or tiny rectangle runs no loop and yields 0.
    int n = 0;
    for (int y = toPixel(r.y0) + 1; y < toPixel(r.y1) - 1; ++y)
        for (int x = toPixel(r.x0) + 1; x < toPixel(r.x1) - 1; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * SIDE + x) * 4;
            if (std::memcmp(&a[i], &b[i], 3) != 0) ++n;
        }
    return n;
}

// Pixels of the rectangle that are not the background.
int lit(const Pixels& a, Rect r) {
    // Builds a picture of the background colour (alpha left at zero, which differing ignores) and
    // counts the rectangle's pixels that differ from it.
    Pixels back(a.size());
    for (std::size_t i = 0; i < back.size(); i += 4) back[i] = BACK.r, back[i + 1] = BACK.g, back[i + 2] = BACK.b;
    return differing(a, back, r);
}

// Output callback for stb's PNG writer: the context pointer is the FILE* opened by savePng, and
// each chunk is appended to it.
void writeFile(void* context, void* data, int size) {
    std::fwrite(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(context));
}

// Saves the bound target as a PNG, top row first.
void savePng(const char* path) {
    // Reads the target still bound from the last draw, so it must run before another useTarget
    // clears it.
    Pixels p = readTarget();
    // A window shows no alpha: the picture is saved opaque, as a player would see it.
    for (std::size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    // PNG rows go top first, but readTarget's go bottom first, so row y is copied to row SIDE-1-y.
    Pixels flipped(p.size());
    for (int y = 0; y < SIDE; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(SIDE - 1 - y) * SIDE * 4], &p[static_cast<std::size_t>(y) * SIDE * 4],
                    static_cast<std::size_t>(SIDE) * 4);
    std::FILE* f = std::fopen(path, "wb");
    // ASSERT in a void function returns from savePng on failure, so nothing is written through a
    // null file.
    ASSERT_NE(f, nullptr) << path;
    stbi_write_png_to_func(writeFile, f, SIDE, SIDE, 4, flipped.data(), SIDE * 4);
    std::fclose(f);
}

// A UDP peer on this test's own loopback address that decrypts what the client sends.
class Peer {
public:
    // Binds a UDP socket on the given loopback address with port 0, lets the kernel pick the port,
    // then reads the real port back with getsockname. That address, with nettest::testKey as the
    // uuid, becomes clientSelf under worldMutex, so the client's sends land here and can be
    // decrypted with the same key. sockSF receives a fresh socket for the client to send from.
    // Each test passes its own 127.0.30.x address.
    explicit Peer(const char* ip) {
        server_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &at.sin_addr);
        EXPECT_EQ(bind(server_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << ip;
        socklen_t atSZ = sizeof at;
        getsockname(server_, reinterpret_cast<sockaddr*>(&at), &atSZ);
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            clientSelf = {};
            std::memcpy(clientSelf.uuid, nettest::testKey, 16);
            std::memcpy(&clientSelf.addr, &at, sizeof at);
            clientSelf.addrSZ = sizeof at;
        }
        sockSF->store(socket(AF_INET, SOCK_DGRAM, 0));
    }
    ~Peer() {
        // Takes the sending socket out of sockSF and leaves -1 behind, closing it only if one was
        // stored.
        const int sender = sockSF->exchange(-1);
        if (sender >= 0) close(sender);
        close(server_);
    }
    // Type byte and data of each message until the line is quiet for quietMs (at most 50).
    std::vector<nettest::Bytes> drain(int quietMs = 200) {
        // Each datagram waits at most quietMs. A timeout or poll error ends the loop, and 50
        // datagrams is the most it reads. Only datagrams of exactly 128 bytes are kept:
        // nettest::aes decrypts them with testKey, using the 16 leading bytes and the 112 after
        // them. Byte 0 of each result is the message type that the tests check.
        std::vector<nettest::Bytes> all;
        for (int i = 0; i < 50; ++i) {
            pollfd p{server_, POLLIN, 0};
            if (poll(&p, 1, quietMs) != 1) break;
            nettest::Bytes buffer(2048);
            const ssize_t got = recv(server_, buffer.data(), buffer.size(), 0);
            if (got != 128) continue;
            all.push_back(nettest::aes(false, nettest::testKey, buffer.data(), buffer.data() + 16, 112));
        }
        return all;
    }

private:
    int server_ = -1;
};

// Reads a little-endian 32-bit integer at offset at, counted after the type byte at index 0. For
// example, bytes 1..4 = 25,0,0,0 give 25. Building it unsigned and then casting restores negative
// values.
std::int32_t i32(const nettest::Bytes& payload, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(payload[1 + at + i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

class GameScreensGl : public testing::Test {
protected:
    // Runs once for the whole suite, so the GPU set-up and the interface textures are shared by
    // every test. Stdout is captured around the loading so its printing stays out of the test log,
    // and the captured text is then dropped.
    static void SetUpTestSuite() {
        testing::internal::CaptureStdout();
        libMain();  // the GPU set-up installed the GL texture loader
        loadInterfaceTextures();
        testing::internal::GetCapturedStdout();
    }

    // The screens read global state (settings, clicks, keyboard, cursor, menus, connection), so
    // every global a test may change is reset here. The name copy includes its terminating zero (7
    // bytes). The view is a gardener player with 3 hearts, artifact 1, 40 of 400 zEnergy and no
    // effects.
    void SetUp() override {
        settingsDefaults(settings);
        std::memcpy(settings.name, "Tester", 7);
        LeftClick = RightClick = false;
        Keyboard = 0;
        cursorX.store(0.9);
        cursorY.store(-0.5);
        currentMenu.store(INGAME_MENU);
        Connection.store(OFFLINE_NET);
        artifactMenu = {BUILDER, 0};
        view = {};
        entity_t& self = view.self;
        self.subType = PLAYER;
        self.health = 3;
        self.posX = self.posY = 64.5f;
        self.zEnergy = 40;
        self.sub.Player.role = GARDENER;
        self.sub.Player.artifact = 1;
        for (zint_t& e : view.effectOrder) e = NO_EFFECT;
        view.status.priv.zEnergyMax = 400;
        view.status.priv.portStone = NO_WALL;
        view.status.priv.portFldX = 1000;  // port far away: no port panel
    }
    // A test that leaves a GL error behind fails here, even if its pictures matched.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // Sets the program, vertex array, buffer, sprite state and white colour that the draw
    // functions start from. It is called after every useTarget, before drawing.
    static void prepareMain() {
        glUseProgram(mainPS);
        glBindVertexArray(mainVA);
        glBindBuffer(GL_ARRAY_BUFFER, mainVB);
        resetSprite();
        setColor(1, 1, 1, 1);
    }

    // Each call clears a fresh target to BACK and draws only the HUD, so two calls differ only
    // where the two views differ.
    Pixels hud(const frame_view_t& v) {
        test::useTarget(SIDE, BACK);
        prepareMain();
        drawHud(v);
        return readTarget();
    }

    frame_view_t view{};
};

TEST_F(GameScreensGl, HeartsAndTheSinkingLostHeart) {
    const Pixels three = hud(view);
    view.self.health = 2;
    const Pixels two = hud(view);
    // Heart k sits at x = 0.9 - 0.1k, 0.08 wide, with the row running left from the right edge. A
    // positive drop lowers it. For example, heart(2, 0) covers x 0.7..0.78 and y -0.992..-0.912.
    const auto heart = [](int k, float drop) {
        const float x = 0.9f - 0.1f * k, y = -0.992f - drop;
        return Rect{x, y, x + 0.08f, y + 0.08f};
    };
    EXPECT_GT(differing(three, two, heart(2, 0)), 20) << "the third heart";
    EXPECT_EQ(differing(three, two, heart(0, 0)), 0) << "the first heart is the same";
    EXPECT_EQ(differing(three, two, heart(3, 0)), 0) << "no fourth heart";

    view.self.health = 3;
    // With a damage time set, a lost heart is drawn in the slot after the last full one (k=3 with
    // 3 hearts). It sits 0.04 lower, half a heart's height.
    view.self.damageTM = 0.5f;
    const Pixels lost = hud(view);
    EXPECT_GT(differing(lost, three, heart(3, 0.04f)), 20) << "the lost heart, half a heart lower";
    EXPECT_EQ(differing(lost, three, heart(1, 0)), 0);

    // Many hearts: one heart with the number beside it; nothing drawn where the row would run on.
    view.self.damageTM = 0.0f;
    view.self.health = 23;
    const Pixels many = hud(view);
    EXPECT_EQ(differing(many, three, heart(0, 0)), 0) << "the one heart";
    EXPECT_GT(differing(many, three, Rect{0.79f, -0.975f, 0.89f, -0.925f}), 20) << "the number beside it";
    // Equal lit-pixel counts across the wide strip show that 23 hearts draw no more than 2 do
    // there.
    EXPECT_EQ(lit(many, Rect{-0.6f, -1.0f, 0.6f, -0.9f}), lit(two, Rect{-0.6f, -1.0f, 0.6f, -0.9f}))
        << "no heart runs on to the left";
    // Redrawn so that savePng reads this picture from the bound target.
    hud(view);
    savePng("hearts_counted.png");

    view.self.health = 3;
    view.self.subType = SHEEP;  // not a player: no hearts at all
    view.self.damageTM = 0.0f;
    const Pixels none = hud(view);
    EXPECT_GT(differing(none, three, heart(0, 0)), 20);
}

TEST_F(GameScreensGl, BoostFillFollowsTheCharge) {
    // A boostTM of 4 fills both halves of the bar, 2 fills only the left half, and 0 leaves the
    // bar's background alone.
    view.status.priv.boostTM = 4.0f;
    const Pixels full = hud(view);
    view.status.priv.boostTM = 2.0f;
    const Pixels half = hud(view);
    view.status.priv.boostTM = 0.0f;
    const Pixels empty = hud(view);
    const Rect left{0.775f, 0.93f, 0.87f, 0.97f}, right{0.885f, 0.93f, 0.97f, 0.97f};
    EXPECT_GT(differing(full, empty, left), 20);
    EXPECT_GT(differing(full, empty, right), 20);
    EXPECT_GT(differing(half, empty, left), 20) << "half the bar is filled";
    EXPECT_EQ(differing(half, empty, right), 0) << "the other half is not";
    EXPECT_GT(lit(empty, Rect{0.775f, 0.925f, 0.975f, 0.975f}), 100) << "the empty bar has its background";
}

TEST_F(GameScreensGl, EffectIconsTooltipAndName) {
    const Pixels none = hud(view);
    // The burning icon takes the first place although it is second in effectOrder, so an empty
    // slot leaves no gap.
    view.effectOrder[0] = NO_EFFECT;
    view.effectOrder[1] = BURNING;
    view.self.effectTM[BURNING].remaining = 65.9f;
    const Pixels burning = hud(view);
    EXPECT_GT(differing(burning, none, Rect{-0.8125f, 0.8125f, -0.7625f, 0.8625f}), 20) << "first icon place";
    EXPECT_EQ(differing(burning, none, Rect{-0.7210f, 0.8125f, -0.671f, 0.8625f}), 0) << "second place stays empty";

    // Hovering the icon replaces the name and boost bar by the effect's name and time.
    cursorX.store(-0.79);
    cursorY.store(0.84);
    const Pixels tooltip = hud(view);
    EXPECT_GT(differing(tooltip, burning, Rect{0.8f, 0.925f, 0.95f, 0.975f}), 20) << "time at the right";
    EXPECT_GT(differing(tooltip, burning, Rect{-0.975f, 0.925f, -0.7f, 0.975f}), 20) << "name at the left";
}

TEST_F(GameScreensGl, StatusPanelAndZEnergyText) {
    const Pixels plain = hud(view);
    // Any arrows bring up a status panel; the second rectangle checks that only one row of panel
    // is drawn.
    view.status.priv.arrows = 12;
    const Pixels arrows = hud(view);
    EXPECT_GT(differing(arrows, plain, Rect{0.75f, -0.89f, 0.99f, -0.83f}), 100) << "one panel at -0.89";
    EXPECT_EQ(differing(arrows, plain, Rect{0.75f, -0.82f, 0.99f, -0.76f}), 0) << "and no second";

    view.self.zEnergy = 12345;
    const Pixels energy = hud(view);
    EXPECT_GT(differing(energy, arrows, Rect{-0.925f, -0.975f, -0.725f, -0.925f}), 20) << "digits after the first";
    // The same digits at zEnergyMax change colour, so a full zEnergy is told apart by colour and
    // not by text.
    view.self.zEnergy = view.status.priv.zEnergyMax = 12345;
    const Pixels fullEnergy = hud(view);
    EXPECT_GT(differing(fullEnergy, energy, Rect{-0.975f, -0.975f, -0.725f, -0.925f}), 20) << "role colour when full";
}

TEST_F(GameScreensGl, ArtifactMenuPageOfOneRole) {
    // A copy, so changes to the player's role and artifact below stay out of the fixture's view.
    frame_view_t v = view;
    std::int32_t selected = -1;
    auto menu = [&](std::int32_t shown) {
        artifactMenu = {shown, 0};
        test::useTarget(SIDE, BACK);
        prepareMain();
        drawArtifactMenu(selected, v);
        return readTarget();
    };
    cursorX.store(2.0);  // outside the grid
    cursorY.store(2.0);
    const Pixels gardener = menu(GARDENER);
    const Pixels engineer = menu(ENGINEER);
    // Artifact a sits in column a % 20 and row a / 20, cells 0.1 apart and 0.066 wide. For
    // example, cell(26) is row 1, column 6, at x -0.3833, y 0.7166.
    const auto cell = [](int a) {
        const float x = -0.9833f + 0.1f * (a % 20), y = 0.8166f - 0.1f * (a / 20);
        return Rect{x, y, x + 0.066f, y + 0.066f};
    };
    EXPECT_GT(differing(gardener, engineer, cell(5)), 5) << "the gardener has a sixth artifact";
    EXPECT_GT(differing(gardener, engineer, cell(26)), 5) << "and a 27th";
    EXPECT_EQ(differing(gardener, engineer, cell(27)), 0) << "but no 28th";
    EXPECT_GT(differing(gardener, engineer, Rect{-0.975f, 0.925f, -0.7f, 0.975f}), 20) << "title";

    // The wielded artifact's frame only on the player's own role.
    v.self.sub.Player.artifact = 5;
    const Pixels wielded = menu(GARDENER);
    const Rect frameOf5{-0.5f, 0.8f, -0.4f, 0.9f};
    EXPECT_GT(differing(wielded, gardener, frameOf5), 5) << "frame around the wielded artifact";
    v.self.sub.Player.role = WIZARD;
    const Pixels notOwn = menu(GARDENER);
    v.self.sub.Player.role = GARDENER;
    v.self.sub.Player.artifact = 1;
    EXPECT_EQ(differing(notOwn, menu(GARDENER), frameOf5), 0) << "no frame when another role is shown";

    // Cell 5 spans x -0.4833..-0.4173 and y 0.8166..0.8826, so drawing the menu reports 5 through
    // selected.
    cursorX.store(-0.43);  // over artifact 5 (column 5, row 0)
    cursorY.store(0.85);
    EXPECT_GT(differing(menu(GARDENER), gardener, Rect{-0.5f, 0.8f, -0.4f, 0.9f}), 20) << "hover box";
    EXPECT_EQ(selected, 5);

    savePng("artifact_menu.png");
    // The info page is drawn for the selected artifact 5 on a fresh target.
    currentMenu.store(ARTIFACT_INFO);
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawArtifactInfo(5, v);
    savePng("artifact_info.png");
    EXPECT_GT(lit(readTarget(), Rect{-0.875f, -0.875f, -0.5f, -0.5f}), 100) << "the large icon";
}

// Artifacts the player cannot choose yet are greyed with a padlock; the others look as before.
TEST_F(GameScreensGl, LockedArtifactsAreGreyedAndLocked) {
    std::int32_t selected = -1;
    auto menu = [&](const frame_view_t& v) {
        artifactMenu = {GARDENER, 0};
        test::useTarget(SIDE, BACK);
        prepareMain();
        drawArtifactMenu(selected, v);
        return readTarget();
    };
    cursorX.store(2.0);  // outside the grid
    cursorY.store(2.0);
    // The newcomer has no zEnergyMax. The veteran has huge values for zEnergyMax and every
    // criterion, and is asserted to have nothing locked. Comparing the two menus cell by cell
    // isolates the lock drawing. Counting both kinds proves the loop saw locked and free artifacts
    // alike.
    frame_view_t newcomer = view;
    newcomer.status.priv.zEnergyMax = 0;
    frame_view_t veteran = view;
    veteran.status.priv.zEnergyMax = 1'000'000;
    for (std::uint32_t& c : veteran.criteria) c = 1'000'000;
    const Pixels veteranMenu = menu(veteran);
    const Pixels newcomerMenu = menu(newcomer);
    savePng("artifact_menu_locks.png");

    const auto cell = [](int a) {
        const float x = -0.9833f + 0.1f * (a % 20), y = 0.8166f - 0.1f * (a / 20);
        return Rect{x, y, x + 0.066f, y + 0.066f};
    };
    int lockedSeen = 0, freeSeen = 0;
    // Only the first page is drawn (artifactMenu page 0), so the loop stops at the page size or
    // the role's artifact count, whichever is smaller.
    for (std::int32_t a = 0; a < role[GARDENER].maxArtifact && a < ARTIFACTS_PER_PAGE; ++a) {
        ASSERT_FALSE(artifactLocked(GARDENER, a, veteran)) << a;
        const int changed = differing(newcomerMenu, veteranMenu, cell(a));
        if (artifactLocked(GARDENER, a, newcomer)) {
            EXPECT_GT(changed, 25) << "locked artifact " << a << " looks like a free one";
            ++lockedSeen;
        } else {
            EXPECT_EQ(changed, 0) << "free artifact " << a << " changed";
            ++freeSeen;
        }
    }
    EXPECT_GT(lockedSeen, 0);
    EXPECT_GT(freeSeen, 0);
}

TEST_F(GameScreensGl, ArtifactMenuClicksAndKeysSend) {
    Peer peer("127.0.30.7");
    frame_view_t v = view;
    std::int32_t selected = -1;
    auto frame = [&] {
        test::useTarget(SIDE, BACK);
        prepareMain();
        drawArtifactMenu(selected, v);
    };
    artifactMenu = {GARDENER, 0};
    currentMenu.store(ARTIFACT_MENU);

    // x -0.43 is column 5 and y 0.75 is row 1, so the click lands on artifact 20 + 5 = 25. The
    // menu consumes the click and sends one type-8 message carrying the role and then the
    // artifact.
    cursorX.store(-0.43);  // artifact 5
    cursorY.store(0.75);   // row 1: artifact 25
    LeftClick = true;
    frame();
    EXPECT_FALSE(LeftClick);
    // Column 12 of row 1 would be artifact 32, past the gardener's last one, so the click is left
    // set and nothing is sent.
    cursorX.store(0.25);  // row 1, column 12: artifact 32 does not exist
    LeftClick = true;
    frame();
    EXPECT_TRUE(LeftClick) << "a click on an empty cell is not taken";
    LeftClick = false;
    auto sent = peer.drain();
    ASSERT_EQ(sent.size(), 1u) << "only the existing artifact was chosen";
    EXPECT_EQ(sent[0][0], 8);
    EXPECT_EQ(i32(sent[0], 0), GARDENER);
    EXPECT_EQ(i32(sent[0], 4), 25);

    // A right click on cell 0 opens the info page for artifact 0 but leaves RightClick set.
    cursorX.store(-0.95);
    cursorY.store(0.85);
    RightClick = true;
    frame();
    EXPECT_EQ(currentMenu.load(), ARTIFACT_INFO);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(RightClick) << "the right click stays set";
    RightClick = false;

    currentMenu.store(ARTIFACT_MENU);
    // Key code 87 changes the shown role from GARDENER to BUILDER. Key 256 then returns to the
    // game screen, and drain confirms that neither key sent a message.
    Keyboard = 87;  // W
    frame();
    EXPECT_EQ(artifactMenu.role, BUILDER);
    Keyboard = 256;
    frame();
    EXPECT_EQ(currentMenu.load(), INGAME_MENU);
    EXPECT_TRUE(peer.drain().empty()) << "leaving the menu sends nothing";
}

TEST_F(GameScreensGl, GameViewButtonEscapeAndScreenshot) {
    Peer peer("127.0.30.8");
    {
        // The in-game screen draws from the shared world state under worldMutex, not from the
        // fixture's view, so the player, status and a water block are installed here and cleared
        // at the end of the test.
        std::lock_guard<std::mutex> lock(worldMutex);
        entityDF = view.self;
        entityDF.damageTM = 0.5f;
        entityDF.sub.Player.currentUsage = NO_USAGE;
        entitySelf = &entityDF;
        statusSelf = view.status;
        statusSelf.priv.boostTM = 2.5f;
        statusSelf.priv.arrows = 12;
        statusSelf.strayCount = 3;
        local[1][1].block[64][64][0] = 3;  // water under the player
    }
    game_loop_state loop;
    // Page 1 of the wizard's menu is set so the click below can show that switching to the
    // player's role keeps the page.
    artifactMenu = {WIZARD, 1};
    // The synced cursor is set to the same place, and the test expects the inspection frame under
    // it.
    cursorX.store(0.05);
    cursorY.store(0.02);
    syncedCursorX.store(0.05);
    syncedCursorY.store(0.02);
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawIngameMenu(loop);
    savePng("game_view.png");
    const Pixels shot = readTarget();
    EXPECT_GT(lit(shot, Rect{0.03f, 0.0f, 0.07f, 0.04f}), 3) << "inspection frame under the cursor";

    // The wielded-artifact button: a click opens the gardener's menu, keeps the page, sends 14.
    cursorX.store(-0.925);
    cursorY.store(0.825);
    LeftClick = true;
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawIngameMenu(loop);
    EXPECT_EQ(currentMenu.load(), ARTIFACT_MENU);
    EXPECT_EQ(artifactMenu.role, GARDENER);
    EXPECT_EQ(artifactMenu.page, 1);
    EXPECT_FALSE(LeftClick);
    auto sent = peer.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 14);

    currentMenu.store(INGAME_MENU);
    // Key 256 on the game screen opens the settings, clears Keyboard and also sends one type-14
    // message.
    Keyboard = 256;
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawIngameMenu(loop);
    EXPECT_EQ(currentMenu.load(), SETTINGS_MENU);
    EXPECT_EQ(Keyboard, 0);
    sent = peer.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 14);

    // A silent server: the notice appears only while connected and silent.
    currentMenu.store(INGAME_MENU);
    Connection.store(CONNECTED_NET);
    // A datagram just received shows no notice, while the last one 11 seconds ago shows "Server
    // not responding" in the band near y 0.6.
    lastDatagramUs.store(steadyMicros());
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawIngameMenu(loop);
    const Pixels heard = readTarget();
    lastDatagramUs.store(steadyMicros() - 11'000'000);
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawIngameMenu(loop);
    EXPECT_GT(differing(readTarget(), heard, Rect{-0.5f, 0.6f, 0.5f, 0.65f}), 50) << "Server not responding";
    // Restores the shared state for later tests. The lock guard is held until the test returns.
    Connection.store(OFFLINE_NET);
    std::lock_guard<std::mutex> lock(worldMutex);
    entityDF = {};
    statusSelf = {};
    local[1][1].block[64][64][0] = 0;
}

// The debug overlay over the game view leaves the wielded-artifact button and the recent stream
// lines alone; its lines follow each other without overlapping (debugOverlayLines).
TEST_F(GameScreensGl, DebugOverlayKeepsClearOfTheButtonAndTheStreamLines) {
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        entityDF = view.self;
        entitySelf = &entityDF;
        statusSelf = view.status;
    }
    game_loop_state loop;
    cursorX.store(0.9);
    cursorY.store(0.9);
    // Stream lines are cleared before and after this test, so only these two lines are on screen
    // and none carry over.
    flushStreamOutput();
    appendStreamLine("Locked: 0/20 Bronze Mined", 60);
    appendStreamLine("alice joined", 60);
    // The same game frame with and without the overlay drawn on top, so any difference comes from
    // the overlay alone.
    auto frame = [&](bool debug) {
        test::useTarget(SIDE, BACK);
        prepareMain();
        drawIngameMenu(loop);
        if (debug) drawDebugOverlay();
        return readTarget();
    };
    const Pixels plain = frame(false);
    const Pixels debug = frame(true);
    savePng("debug_overlay.png");
    EXPECT_EQ(differing(plain, debug, Rect{-0.975f, 0.775f, -0.875f, 0.875f}), 0) << "the artifact button";
    EXPECT_EQ(differing(plain, debug, Rect{-0.99f, -0.9f, 0.7f, -0.7f}), 0) << "the recent stream lines";
    EXPECT_GT(differing(plain, debug, Rect{-0.975f, -0.45f, -0.5f, 0.75f}), 500) << "the overlay is drawn";
    flushStreamOutput();
    std::lock_guard<std::mutex> lock(worldMutex);
    entityDF = {};
    statusSelf = {};
}

// The help page and the start screen with its two new buttons, for a look.
TEST_F(GameScreensGl, HelpPageAndStartScreenPictures) {
    // The cursor is moved off the screen so no button is drawn hovered in the pictures.
    cursorX.store(2.0);
    currentMenu.store(HELP_MENU);
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawHelpMenu();
    savePng("help_page.png");
    const Pixels help = readTarget();
    // Keys in their column, texts in theirs, down the page.
    EXPECT_GT(lit(help, Rect{-0.9f, 0.6f, -0.5f, 0.7f}), 50) << "the walking keys";
    EXPECT_GT(lit(help, Rect{-0.45f, 0.6f, 0.5f, 0.7f}), 100) << "what they do";
    EXPECT_GT(lit(help, Rect{-0.95f, -0.55f, 0.5f, -0.45f}), 100) << "the last lines";

    currentMenu.store(START_MENU);
    float startAN = 1.0f;
    // Cleared so the start screen picture shows no failure line left from another test.
    clearFailureLine();
    test::useTarget(SIDE, BACK);
    prepareMain();
    drawStartMenu(startAN);
    savePng("start_screen.png");
}

TEST_F(GameScreensGl, StartScreenShowsTheLastConnectionFailure) {
    currentMenu.store(START_MENU);
    cursorX.store(2.0);
    float startAN = 1.0f;
    auto start = [&] {
        test::useTarget(SIDE, BACK);
        prepareMain();
        drawStartMenu(startAN);
        return readTarget();
    };
    clearFailureLine();
    const Pixels quiet = start();
    // A three-line failure text; both its first line and its last line must appear, without
    // reaching the Quit button.
    recordFailureLine(
        "> Connection Failed: Timed Out (Challenge)\nThe server may not know you yet: send its host\nyour file "
        "player/identity/Default111.localhost.zid");
    const Pixels failed = start();
    savePng("start_failure.png");
    const Rect line{-0.7f, -0.6f, 0.7f, -0.565f};
    EXPECT_GT(differing(failed, quiet, line), 100) << "the failure line is shown";
    EXPECT_GT(differing(failed, quiet, Rect{-0.7f, -0.698f, 0.7f, -0.663f}), 100) << "and the hint's last line";
    EXPECT_EQ(differing(failed, quiet, Rect{-0.4f, -0.45f, 0.4f, -0.35f}), 0) << "the Quit button stays clear";
    // After clearing, the line's band matches the quiet screen pixel for pixel.
    clearFailureLine();  // a new attempt clears it
    EXPECT_EQ(differing(start(), quiet, line), 0);
}

TEST_F(GameScreensGl, AButtonReleasedOverAMenuEndsTheUsage) {
    Peer peer("127.0.30.9");
    Connection.store(CONNECTED_NET);
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        entityDF = {};
        entitySelf = &entityDF;
    }
    // Reads the player's current usage under worldMutex, as the input callbacks update it.
    auto held = [] {
        std::lock_guard<std::mutex> lock(worldMutex);
        return entitySelf->sub.Player.currentUsage;
    };
    struct Case {
        const char* what;
        int button;
        std::int32_t releasedIn;
        std::vector<std::int32_t> usages;  // usage field of each message 10 the server receives
    };
    const Case cases[] = {
        {"left, released in game", BUTTON_LEFT, INGAME_MENU, {PRIMARY_USAGE, NO_USAGE}},
        {"left, released over the artifact menu", BUTTON_LEFT, ARTIFACT_MENU, {PRIMARY_USAGE, NO_USAGE}},
        {"right, released over the settings", BUTTON_RIGHT, SETTINGS_MENU, {SECONDARY_USAGE, NO_USAGE}},
    };
    // In each case the press happens on the game screen. A menu is then switched in before the
    // release, and followGameScreen is told whether the game screen is still showing. The release
    // must still end the usage, and the server must receive type-10 messages with the pressed
    // usage and then NO_USAGE, in that order.
    for (const Case& c : cases) {
        currentMenu.store(INGAME_MENU);
        followGameScreen(true);
        beginEventPoll();
        callback_mouse(nullptr, c.button, KEY_PRESS, 0);
        EXPECT_NE(held(), NO_USAGE) << c.what;
        currentMenu.store(c.releasedIn);  // the frame in between opened a menu
        followGameScreen(c.releasedIn == INGAME_MENU);  // as the frame loop does after each screen
        beginEventPoll();
        callback_mouse(nullptr, c.button, KEY_RELEASE, 0);
        finishTapClicks();
        EXPECT_EQ(held(), NO_USAGE) << c.what;
        std::vector<std::int32_t> usages;
        for (const nettest::Bytes& m : peer.drain())
            if (m[0] == 10) usages.push_back(i32(m, 0));
        EXPECT_EQ(usages, c.usages) << c.what;
    }
    // A release in a menu with nothing held sends nothing.
    currentMenu.store(SETTINGS_MENU);
    followGameScreen(false);
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_LEFT, KEY_RELEASE, 0);
    EXPECT_TRUE(peer.drain().empty());
    // Restored so that later tests start offline with no click pending.
    Connection.store(OFFLINE_NET);
    LeftClick = RightClick = false;
}

}  // namespace
}  // namespace zven
