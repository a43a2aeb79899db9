// The window's rules without sockets: the sliding table for the four moves and a diagonal, the
// choice of the next request, forced reloads, segments that fit or not, generation targets,
// coordinates at the 32-bit limits, and the reset being idempotent.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "bridge/shared_state.h"
#include "world/field_window.h"
#include "world/world_state.h"

namespace zven {
namespace {

// Each cell gets a label: its own coordinates, and a floor block naming the field it holds, so a
// copy can be traced. Nothing pending, flags down.
void labelWindow(std::int32_t ownX, std::int32_t ownY) {
    // Cell (x, y) holds field (ownX + x - 1, ownY + y - 1), so cell (1, 1) is the own field. The
    // label 10x + y + 1 runs from 1 to 23 and differs for each cell: cell (2, 1) gets 22, so any
    // moved content shows which cell it came from.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            local[x][y].zone = 0;
            local[x][y].fldX = ownX + x - 1;
            local[x][y].fldY = ownY + y - 1;
            local[x][y].block[5][5][0] = static_cast<zint_t>(10 * x + y + 1);
            sendTK[x][y] = false;
            for (int l = 0; l < 2; ++l) {
                fieldBlockTK[x][y][l].store(false);
                fieldLightTK[x][y][l].store(false);
            }
        }
    // The cursor starts on column 0 of the own field. Both flags are cleared, so a test only sees
    // pending marks, flags and force requests that it sets itself.
    segmentSF = segment_t{0, ownX, ownY, 0};
    forceSegments = false;
}

// labelOf reads what a cell holds now, and label gives what cell (x, y) held after labelWindow.
// Comparing the two tells which old cell's content moved into a cell.
zint_t labelOf(int x, int y) { return local[x][y].block[5][5][0]; }
zint_t label(int x, int y) { return static_cast<zint_t>(10 * x + y + 1); }

// Each case moves the own field from (10, 20) by (dx, dy). It then checks the kept cells, the
// emptied cells and the field the cursor moves to.
TEST(StepWindow, SlidesByTheTable) {
    std::lock_guard<std::mutex> lock(worldMutex);
    struct Case {
        const char* name;
        int dx, dy;
        int sourceDX, sourceDY;     // cell (x, y) now holds what cell (x + sourceDX, y + sourceDY) held
        std::int32_t firstX, firstY;  // first entering field, relative to the new own field
        int pendingCount;
    };
    // East: cell (0, y) now holds old (1, y), and column 2 would come from x = 3, which is
    // outside, so its three cells are pending. The first entering field is (11 + 1, 20 - 1) = (12,
    // 19). North-east: column 2 plus cells (0, 2) and (1, 2) gives 5 pending cells.
    const Case cases[] = {
        {"east", 1, 0, 1, 0, 1, -1, 3},
        {"west", -1, 0, -1, 0, -1, -1, 3},
        {"north", 0, 1, 0, 1, -1, 1, 3},
        {"south", 0, -1, 0, -1, -1, -1, 3},
        // x slide, then y slide: the entering column is asked first, then the row is added.
        {"north-east", 1, 1, 1, 1, 1, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        labelWindow(10, 20);
        // The old segment names own field (10, 20) in zone 0. The call gets the same zone and the
        // new own field, and reports whether requests and a relight are needed.
        const window_step_t step = stepWindow(segment_t{0, 10, 20, 0}, 0, 10 + c.dx, 20 + c.dy);
        EXPECT_TRUE(step.send);
        EXPECT_TRUE(step.relight);
        int pending = 0;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
                const int sx = x + c.sourceDX, sy = y + c.sourceDY;
                const bool kept = sx >= 0 && sx <= 2 && sy >= 0 && sy <= 2;
                pending += sendTK[x][y] ? 1 : 0;
                EXPECT_EQ(sendTK[x][y], !kept) << x << "," << y;
                if (!kept) continue;
                EXPECT_EQ(labelOf(x, y), label(sx, sy)) << x << "," << y;
                // A kept cell at x holds old column x + dx, which is field 10 + (x + dx) - 1, so
                // its stored coordinates must already name that field.
                EXPECT_EQ(local[x][y].fldX, 10 + x - 1 + c.dx) << "coordinates travel with the content";
                EXPECT_TRUE(fieldBlockTK[x][y][0].load() && fieldBlockTK[x][y][1].load()) << x << "," << y;
                EXPECT_TRUE(step.lightCells[x][y]);
            }
        EXPECT_EQ(pending, c.pendingCount);
        // The cursor lands on the first pending cell, scanning y outer and x inner. For east that
        // is cell (2, 0), or (+1, -1) from the new own field; for north it is cell (0, 2), or (-1,
        // +1).
        EXPECT_EQ(segmentSF.fldX, 10 + c.dx + c.firstX);
        EXPECT_EQ(segmentSF.fldY, 20 + c.dy + c.firstY);
        // A newly chosen field's transfer always begins at column 0.
        EXPECT_EQ(segmentSF.posX, 0);
    }
}

TEST(StepWindow, RunningTransferInsideTheNewWindowGoesOn) {
    std::lock_guard<std::mutex> lock(worldMutex);
    labelWindow(0, 0);
    // Field (0, 1) sits in cell (1, 2). After the move east the own field is (1, 0), so the field
    // moves to cell (0, 2) and is still in the window.
    sendTK[1][2] = true;                 // field (0, 1) is being fetched, column 40 next
    segmentSF = segment_t{0, 0, 1, 40};
    const window_step_t step = stepWindow(segment_t{0, 0, 0, 0}, 0, 1, 0);  // east
    EXPECT_TRUE(step.send);
    EXPECT_EQ(segmentSF.fldX, 0);
    EXPECT_EQ(segmentSF.fldY, 1);
    EXPECT_EQ(segmentSF.posX, 40);
    EXPECT_TRUE(sendTK[0][2]) << "the pending mark slid with the field";

    // A transfer whose field left the window is replaced by the entering column.
    labelWindow(0, 0);
    // Field (-1, 0) leaves the window when the own field becomes (1, 0). The cursor moves to the
    // entering column's first cell, field (2, -1), at column 0.
    sendTK[0][1] = true;
    segmentSF = segment_t{0, -1, 0, 40};
    stepWindow(segment_t{0, 0, 0, 0}, 0, 1, 0);
    EXPECT_EQ(segmentSF.fldX, 2);
    EXPECT_EQ(segmentSF.fldY, -1);
    EXPECT_EQ(segmentSF.posX, 0);
}

TEST(StepWindow, ReloadZoneChangeAndJumpsRequestEveryField) {
    std::lock_guard<std::mutex> lock(worldMutex);
    struct Case {
        bool force;
        zint_t zone;
        std::int32_t fldX;
    };
    // A reload message, a change of zone, and a jump of more than one field (which a slide by one
    // would answer with the wrong kept fields).
    const Case cases[] = {{true, 0, 57}, {true, 0, 3}, {false, 1, 3}, {false, 0, 5}, {false, 0, INT32_MIN + 5}};
    for (const Case& c : cases) {
        labelWindow(3, 3);
        forceSegments = c.force;
        const window_step_t step = stepWindow(segment_t{0, 3, 3, 0}, c.zone, c.fldX, 3);
        EXPECT_TRUE(step.send);
        EXPECT_FALSE(step.relight) << "nothing slides";
        // The force flag is consumed by the step, so one reload request causes one full request.
        EXPECT_FALSE(forceSegments);
        // A full request leaves the contents where they are and only marks them pending.
        EXPECT_EQ(labelOf(0, 0), label(0, 0));
        for (auto& column : sendTK)
            for (bool pending : column) EXPECT_TRUE(pending);
        EXPECT_EQ(segmentSF.zone, c.zone);
        // Unlike a slide, the cursor goes to the new own field itself rather than the first cell
        // in scan order.
        EXPECT_EQ(segmentSF.fldX, c.fldX);
        EXPECT_EQ(segmentSF.fldY, 3);
    }
    labelWindow(3, 3);
    const window_step_t still = stepWindow(segment_t{0, 3, 3, 0}, 0, 3, 3);
    EXPECT_FALSE(still.send || still.relight) << "the same field changes nothing";
}

TEST(RelocateSegment, ScansXFastestAndSkipsFieldsBeyondTheRange) {
    std::lock_guard<std::mutex> lock(worldMutex);
    labelWindow(0, 0);
    // Pending cells (2, 0) and (0, 1) are fields (1, -1) and (-1, 0). Row y = 0 is scanned first,
    // so (1, -1) wins even though its x is larger.
    sendTK[2][0] = sendTK[0][1] = true;
    EXPECT_TRUE(relocateSegment(0, 0, 0));
    EXPECT_EQ(segmentSF.fldX, 1);
    EXPECT_EQ(segmentSF.fldY, -1);
    sendTK[2][0] = sendTK[0][1] = false;
    EXPECT_FALSE(relocateSegment(0, 0, 0)) << "nothing pending: the window is complete";

    // At the edge of the coordinate range the cells beyond it hold no field and are never asked.
    requestWholeWindow(0, INT32_MAX, INT32_MIN);
    int pending = 0;
    for (auto& column : sendTK)
        for (bool p : column) pending += p ? 1 : 0;
    EXPECT_EQ(pending, 4);
    // Row y = 0 is absent, so the scan starts at cell (0, 1), which is field (INT32_MAX - 1,
    // INT32_MIN).
    EXPECT_TRUE(relocateSegment(0, INT32_MAX, INT32_MIN));
    EXPECT_EQ(segmentSF.fldX, INT32_MAX - 1);
    EXPECT_EQ(segmentSF.fldY, INT32_MIN);
    // The content still slides, so relight is true, but the entering column would lie beyond
    // INT32_MAX and stays unrequested.
    const window_step_t step = stepWindow(segment_t{0, INT32_MAX - 1, 0, 0}, 0, INT32_MAX, 0);
    EXPECT_FALSE(sendTK[2][0] || sendTK[2][1] || sendTK[2][2]) << "no field east of the last one";
    EXPECT_TRUE(step.relight);
}

TEST(StoreSegment, OnlyTheAwaitedFieldAndColumnIsStored) {
    std::lock_guard<std::mutex> lock(worldMutex);
    // Two columns of FIELD_SIZE tiles with two layers each. Column k holds 700 + k in both layers,
    // so 700 marks the segment's first column and 701 its second.
    auto blocks = std::make_unique<zint_t[][FIELD_SIZE][2]>(2);
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < FIELD_SIZE; ++y) blocks[k][y][0] = blocks[k][y][1] = static_cast<zint_t>(700 + k);
    struct Case {
        const char* name;
        segment_t location;
        segment_fit_e fit;
    };
    // MISFIT covers segments that cannot fit the window: another zone, a field two away, or an odd
    // start column. UNWANTED covers a well-formed segment that is not the awaited field and
    // column.
    const Case cases[] = {
        {"awaited", {0, 4, 5, 10}, SEGMENT_STORED},
        {"other zone", {1, 4, 5, 10}, SEGMENT_MISFIT},
        {"outside the window", {0, 6, 5, 10}, SEGMENT_MISFIT},
        {"odd column", {0, 4, 5, 11}, SEGMENT_MISFIT},
        {"other column", {0, 4, 5, 12}, SEGMENT_UNWANTED},
        {"other window field", {0, 3, 5, 10}, SEGMENT_UNWANTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        labelWindow(4, 5);
        // The centre field is zeroed so that a stored segment shows up and a rejected one leaves
        // zeros behind.
        std::memset(local[1][1].block, 0, sizeof local[1][1].block);
        // Field (3, 5) is pending too. The "other window field" case is therefore rejected for not
        // being the awaited field, not for being complete.
        sendTK[1][1] = sendTK[0][1] = true;
        segmentSF = segment_t{0, 4, 5, 10};
        EXPECT_EQ(storeSegment(c.location, blocks.get(), 0, 4, 5), c.fit);
        const bool stored = c.fit == SEGMENT_STORED;
        EXPECT_EQ(local[1][1].block[10][0][0] == 700 && local[1][1].block[11][127][1] == 701, stored);
        EXPECT_EQ(local[0][1].block[10][0][0], 0);
        // A stored segment moves the cursor two columns on, from 10 to 12. A rejected segment
        // leaves it at 10.
        EXPECT_EQ(segmentSF.posX, stored ? 12 : 10);
    }

    // Column 126 completes the field: no longer pending, geometry flags raised.
    labelWindow(4, 5);
    sendTK[1][1] = true;
    // Columns 126 and 127 are the last pair of a 128-column field, so storing them finishes the
    // field.
    segmentSF = segment_t{0, 4, 5, 126};
    EXPECT_EQ(storeSegment(segment_t{0, 4, 5, 126}, blocks.get(), 0, 4, 5), SEGMENT_COMPLETE);
    EXPECT_FALSE(sendTK[1][1]);
    EXPECT_TRUE(fieldBlockTK[1][1][0].load() && fieldBlockTK[1][1][1].load());
    EXPECT_EQ(local[1][1].block[127][3][0], 701);
}

TEST(GenerationTarget, OnlyAPendingWindowField) {
    std::lock_guard<std::mutex> lock(worldMutex);
    labelWindow(0, 0);
    int x = -1, y = -1;
    segment_t target{};
    // Cell (2, 2) holds field (1, 1), and the cursor awaits that same field. The target comes back
    // as that cell and the cursor's segment.
    sendTK[2][2] = true;
    segmentSF = segment_t{0, 1, 1, 0};
    ASSERT_TRUE(generationTarget(0, 0, 0, x, y, target));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(target.fldX, 1);
    sendTK[2][2] = false;
    EXPECT_FALSE(generationTarget(0, 0, 0, x, y, target)) << "already complete";
    sendTK[2][2] = true;
    // A cell is still pending, but the cursor's field (5, 1) lies outside the window, so there is
    // no target.
    segmentSF = segment_t{0, 5, 1, 0};
    EXPECT_FALSE(generationTarget(0, 0, 0, x, y, target)) << "outside the window";
}

TEST(ResetWorldState, TwiceEqualsOnce) {
    std::lock_guard<std::mutex> lock(worldMutex);
    labelWindow(7, 7);
    entityTable[12] = 1;
    event[3].subType = 2;
    statusSelf.strayCount = 9;
    forceSegments = true;
    // The first reset clears the values planted above. The snapshots then show that a second reset
    // changes no byte of entityDF or of the window.
    resetWorldState();
    const std::vector<unsigned char> once(reinterpret_cast<unsigned char*>(&entityDF),
                                          reinterpret_cast<unsigned char*>(&entityDF) + sizeof entityDF);
    auto window = std::make_unique<field_t[]>(9);
    std::memcpy(static_cast<void*>(window.get()), local, sizeof local);
    resetWorldState();
    EXPECT_EQ(std::memcmp(&entityDF, once.data(), sizeof entityDF), 0);
    EXPECT_EQ(std::memcmp(static_cast<void*>(window.get()), local, sizeof local), 0);
    EXPECT_EQ(entityTable[12], 0);
    EXPECT_EQ(event[3].subType, 0);
    EXPECT_EQ(statusSelf.strayCount, 0);
    EXPECT_FALSE(forceSegments);
    EXPECT_STREQ(entityDF.name, "entityDF");
    EXPECT_EQ(entityDF.subType, PLAYER);
    EXPECT_EQ(entitySelf->sub.Player.criterion, criterionSelf);
    EXPECT_EQ(effectSequence[5], NO_EFFECT);
}

TEST(WindowCells, SixtyFourBitArithmetic) {
    int x = 0, y = 0;
    // Field INT32_MIN against own field INT32_MAX is a 32-bit difference that wraps to +1, which
    // would give cell 2. In 64 bits it is -(2^32 - 1), far outside the window.
    EXPECT_FALSE(windowCellOf(INT32_MIN, 0, INT32_MAX, 0, x, y)) << "a 32-bit difference would wrap into the window";
    // The field lies one east of own field (INT32_MAX - 1, INT32_MIN) with no y offset, so it maps
    // to cell (2, 1).
    EXPECT_TRUE(windowCellOf(INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN, x, y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    std::int32_t fx = 0, fy = 0;
    // Cell x = 2 of own field INT32_MAX would be field INT32_MAX + 1, which does not exist. Cell x
    // = 0 of INT32_MIN + 1 is exactly INT32_MIN.
    EXPECT_FALSE(windowCellField(INT32_MAX, 0, 2, 1, fx, fy));
    EXPECT_TRUE(windowCellField(INT32_MIN + 1, 0, 0, 1, fx, fy));
    EXPECT_EQ(fx, INT32_MIN);
}

}  // namespace
}  // namespace zven
