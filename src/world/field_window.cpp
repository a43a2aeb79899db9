// The window's rules; see field_window.h.
#include "world/field_window.h"

#include <cstring>
#include <limits>

#include "bridge/entity_catalogue.h"
#include "bridge/shared_state.h"
#include "bridge/zven_util.h"
#include "world/world_state.h"
#include "worldgen/world_generator.h"

namespace zven {

namespace {

// True when a coordinate computed in 64 bits still fits the 32-bit field type; window cells past
// the int32 limits do not exist.
bool fitsField(std::int64_t value) noexcept {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The segment position posX is not compared; callers check it themselves.
bool sameField(const segment_t& a, zint_t zone, std::int32_t fldX, std::int32_t fldY) noexcept {
    return a.zone == zone && a.fldX == fldX && a.fldY == fldY;
}

// Sets both entries of the cell's fieldBlockTK pair.
void raiseFieldBlock(int lclX, int lclY) noexcept {
    fieldBlockTK[lclX][lclY][0].store(true);
    fieldBlockTK[lclX][lclY][1].store(true);
}

// The values index MOVES.
enum slide_e : int { SLIDE_EAST = 0, SLIDE_WEST = 1, SLIDE_NORTH = 2, SLIDE_SOUTH = 3 };

// One row of the sliding table: where the two copies go (target <- source, in this order, along
// the moving axis), which line of cells enters, and on which axis.
struct move_st {
    bool alongX;   // copies move whole columns (east, west) rather than rows
    int first[2];  // first copy: line first[0] <- line first[1]
    int second[2]; // second copy
    int entering;  // the line that comes into view
};

// Copy order matters: east copies column 0 <- 1 before 1 <- 2, since the reverse would overwrite
// column 1 before it moves on; west does 2 <- 1 first for the same reason. The entering line is
// the one left as a stale duplicate.
constexpr move_st MOVES[4] = {
    {true, {0, 1}, {1, 2}, 2},   // east
    {true, {2, 1}, {1, 0}, 0},   // west
    {false, {0, 1}, {1, 2}, 2},  // north
    {false, {2, 1}, {1, 0}, 0},  // south
};

// With alongX the line is the x index of local and k the y index; otherwise the line is y.
field_t& cellAt(const move_st& m, int line, int k) { return m.alongX ? local[line][k] : local[k][line]; }
bool& pendingAt(const move_st& m, int line, int k) { return m.alongX ? sendTK[line][k] : sendTK[k][line]; }

void copyLine(const move_st& m, const int (&copy)[2], window_step_t& step) {
    for (int k = 0; k < 3; ++k) {
        // The whole field_t moves together with its pending flag, and the target cell's block
        // flags and light flag are raised because its content changed.
        std::memcpy(static_cast<void*>(&cellAt(m, copy[0], k)), &cellAt(m, copy[1], k), sizeof(field_t));
        pendingAt(m, copy[0], k) = pendingAt(m, copy[1], k);
        const int x = m.alongX ? copy[0] : k, y = m.alongX ? k : copy[0];
        raiseFieldBlock(x, y);
        step.lightCells[x][y] = true;
    }
}

bool anyPending() noexcept {
    for (auto& column : sendTK)
        for (bool pending : column)
            if (pending) return true;
    return false;
}

// One move of the window towards the updated field (zone, fldX, fldY).
void slide(slide_e move, zint_t zone, std::int32_t fldX, std::int32_t fldY, window_step_t& step) {
    const move_st& m = MOVES[move];
    copyLine(m, m.first, step);
    copyLine(m, m.second, step);
    step.relight = true;

    // A transfer for a field that stays in view goes on; otherwise the entering line comes first.
    int lx = 0, ly = 0;
    // The transfer stays on when its field is in the same zone, still inside the new window, and
    // some cell is still pending.
    const bool keep = segmentSF.zone == zone && windowCellOf(segmentSF.fldX, segmentSF.fldY, fldX, fldY, lx, ly) &&
                      anyPending();
    bool chosen = keep;
    // Unless the transfer stays on, the first entering cell in scan order becomes the segment: an
    // east slide from (5, 5) to (6, 5) brings in fields (7, 4), (7, 5), (7, 6), and (7, 4) is
    // chosen.
    for (int k = 0; k < 3; ++k) {  // scan order of the entering line: the other axis ascending
        const int x = m.alongX ? m.entering : k, y = m.alongX ? k : m.entering;
        std::int32_t cellX = 0, cellY = 0;
        const bool exists = windowCellField(fldX, fldY, x, y, cellX, cellY);
        // Every entering cell that exists is marked pending whether or not it was chosen; one
        // beyond the int32 range is never requested.
        sendTK[x][y] = exists;
        if (exists && !chosen) {
            segmentSF = segment_t{zone, cellX, cellY, 0};
            chosen = true;
        }
    }
    // When no entering cell exists, the segment moves to any other pending cell; if there is none,
    // nothing is sent.
    if (!chosen) chosen = relocateSegment(zone, fldX, fldY);
    // The flag accumulates, so a diagonal move's two slides send when either chose a segment.
    step.send = step.send || chosen;
}

}  // namespace

bool windowCellField(std::int32_t ownX, std::int32_t ownY, int lclX, int lclY, std::int32_t& fldX,
                     std::int32_t& fldY) noexcept {
    // Local 0..2 maps to own - 1..own + 1: own 10 with lclX 0 gives field 9. At INT32_MAX, lclX 2
    // does not fit, the result is false and the outputs are left as they were.
    const std::int64_t x = static_cast<std::int64_t>(ownX) + lclX - 1;
    const std::int64_t y = static_cast<std::int64_t>(ownY) + lclY - 1;
    if (!fitsField(x) || !fitsField(y)) return false;
    fldX = static_cast<std::int32_t>(x);
    fldY = static_cast<std::int32_t>(y);
    return true;
}

bool windowCellOf(std::int32_t fldX, std::int32_t fldY, std::int32_t ownX, std::int32_t ownY, int& lclX,
                  int& lclY) noexcept {
    // The inverse mapping: field 11 with own 10 gives local 2; a field two or more away returns
    // false and leaves the outputs as they were.
    const std::int64_t x = static_cast<std::int64_t>(fldX) - ownX + 1;
    const std::int64_t y = static_cast<std::int64_t>(fldY) - ownY + 1;
    if (x < 0 || x > 2 || y < 0 || y > 2) return false;
    lclX = static_cast<int>(x);
    lclY = static_cast<int>(y);
    return true;
}

void localPositions(zint_t zone, std::int32_t ownX, std::int32_t ownY) {
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            field_t& cell = local[x][y];
            cell.zone = zone;
            // A cell outside the int32 range still takes the zone but gets field (0, 0).
            if (!windowCellField(ownX, ownY, x, y, cell.fldX, cell.fldY)) cell.fldX = cell.fldY = 0;
        }
}

void requestWholeWindow(zint_t zone, std::int32_t ownX, std::int32_t ownY) {
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            std::int32_t cellX = 0, cellY = 0;
            // Every representable cell becomes pending, and the transfer starts at the own field,
            // the centre cell, at posX 0.
            sendTK[x][y] = windowCellField(ownX, ownY, x, y, cellX, cellY);
        }
    segmentSF = segment_t{zone, ownX, ownY, 0};
}

bool relocateSegment(zint_t zone, std::int32_t ownX, std::int32_t ownY) {
    // Scans y in the outer loop and x in the inner one, and clears on the way any pending flag
    // whose field cannot be represented.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (!sendTK[x][y]) continue;
            std::int32_t cellX = 0, cellY = 0;
            if (!windowCellField(ownX, ownY, x, y, cellX, cellY)) {
                sendTK[x][y] = false;  // no such field can exist
                continue;
            }
            segmentSF = segment_t{zone, cellX, cellY, 0};
            return true;
        }
    return false;
}

window_step_t stepWindow(const segment_t& before, zint_t zone, std::int32_t fldX, std::int32_t fldY) {
    window_step_t step;
    // The differences are computed in 64 bits so a move across the int32 range cannot overflow.
    const std::int64_t dx = static_cast<std::int64_t>(fldX) - before.fldX;
    const std::int64_t dy = static_cast<std::int64_t>(fldY) - before.fldY;
    // A slide moves by one field; after a longer jump the kept fields would be the wrong ones.
    const bool jumped = dx < -1 || dx > 1 || dy < -1 || dy > 1;
    // forceSegments is consumed here: one forced refetch per request.
    if (forceSegments || before.zone != zone || jumped) {
        // The whole window is fetched again from the updated field; nothing slides.
        requestWholeWindow(zone, fldX, fldY);
        forceSegments = false;
        step.send = true;
        return step;
    }
    // A diagonal move makes two slides, first along x, then along y.
    if (fldX > before.fldX) slide(SLIDE_EAST, zone, fldX, fldY, step);
    if (fldX < before.fldX) slide(SLIDE_WEST, zone, fldX, fldY, step);
    if (fldY > before.fldY) slide(SLIDE_NORTH, zone, fldX, fldY, step);
    if (fldY < before.fldY) slide(SLIDE_SOUTH, zone, fldX, fldY, step);
    return step;
}

segment_fit_e storeSegment(const segment_t& location, const zint_t blocks[2][FIELD_SIZE][2], zint_t zone,
                           std::int32_t ownX, std::int32_t ownY) {
    int lclX = 0, lclY = 0;
    // A misfit is another zone, a field outside the window, an odd posX, or one too close to the
    // end for the two columns a segment carries.
    if (location.zone != zone || !windowCellOf(location.fldX, location.fldY, ownX, ownY, lclX, lclY) ||
        location.posX % 2 != 0 || location.posX > FIELD_SIZE - 2)
        return SEGMENT_MISFIT;
    // Unwanted: not the field or position of the segment now expected, or a cell no longer
    // pending.
    if (!sameField(segmentSF, location.zone, location.fldX, location.fldY) || segmentSF.posX != location.posX ||
        !sendTK[lclX][lclY])
        return SEGMENT_UNWANTED;

    field_t& cell = local[lclX][lclY];
    // blocks[0] and blocks[1] land in columns posX and posX + 1.
    for (int k = 0; k < 2; ++k) std::memcpy(cell.block[location.posX + k], blocks[k], sizeof(cell.block[0]));
    // The next segment starts two columns on; after the one at FIELD_SIZE - 2 the field is
    // complete.
    if (location.posX + 2 < FIELD_SIZE) {
        segmentSF.posX = static_cast<std::uint8_t>(location.posX + 2);
        return SEGMENT_STORED;
    }
    // The cell takes its field coordinates only on completion, when every column has arrived.
    cell.zone = location.zone;
    cell.fldX = location.fldX;
    cell.fldY = location.fldY;
    sendTK[lclX][lclY] = false;
    raiseFieldBlock(lclX, lclY);
    return SEGMENT_COMPLETE;
}

bool generationTarget(zint_t zone, std::int32_t ownX, std::int32_t ownY, int& lclX, int& lclY,
                      segment_t& target) {
    // Only the field of the pending segment, inside the window and still wanted, is generated; the
    // target starts at posX 0.
    if (segmentSF.zone != zone || !windowCellOf(segmentSF.fldX, segmentSF.fldY, ownX, ownY, lclX, lclY) ||
        !sendTK[lclX][lclY])
        return false;
    target = segment_t{zone, segmentSF.fldX, segmentSF.fldY, 0};
    return true;
}

void storeGeneratedField(int lclX, int lclY, const field_t& generated) {
    // The generated field replaces the whole cell, coordinates included, and the cell stops being
    // pending.
    std::memcpy(static_cast<void*>(&local[lclX][lclY]), &generated, sizeof(field_t));
    sendTK[lclX][lclY] = false;
    raiseFieldBlock(lclX, lclY);
}

void raiseAllFieldLight() noexcept {
    for (auto& column : fieldLightTK)
        for (auto& cell : column)
            for (auto& layer : cell) layer.store(true);
}

void resetWorldState() {
    // The 3 MiB window is still untouched zero storage when start-up resets the world.
    clearNonZero(static_cast<void*>(local), sizeof local);
    std::memset(entityTable, 0, sizeof entityTable);
    autSeed = false;
    stopGenerator();

    std::memset(static_cast<void*>(&entityDF), 0, sizeof entityDF);
    // The default entity is an active player at the player type's maximum health.
    entityDF.slot = 0;
    entityDF.subType = PLAYER;
    entityDF.active = true;
    entityDF.health = static_cast<std::uint16_t>(entityType[PLAYER].maxHealth);
    // sizeof of the literal copies the terminator too: nine bytes.
    std::memcpy(entityDF.name, "entityDF", sizeof "entityDF");

    // Of the own entity only the wielded artifact (reset to index 0) and the criterion (taken from
    // criterionSelf) change here.
    entitySelf->sub.Player.artifact = 0;
    entitySelf->sub.Player.criterion = criterionSelf;

    statusSelf = status_t{};
    // Every effect place is emptied and every event slot freed, so nothing from the previous
    // session is played out.
    for (zint_t& place : effectSequence) place = NO_EFFECT;
    for (event_t& slot : event) slot = event_t{};

    // Clearing the pending flags and the segment ensures no transfer from the old window carries
    // over.
    std::memset(sendTK, 0, sizeof sendTK);
    segmentSF = segment_t{};
    forceSegments = false;
}

}  // namespace zven
