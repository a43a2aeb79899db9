// Building templates: the embedded images hold exactly the buildings described for them, and
// insertBuilding applies an image (replace and mark, EXPLICIT_AIR clears, 0 keeps) idempotently.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "elements.h"
#include "worldgen/building_template.h"
#include "worldgen/world_fixtures.h"

using namespace zven;
using namespace zven::test;

namespace {

// One filled rectangle of a single element on one layer; the expected buildings are written as
// lists of these so a test can rebuild a whole image from a few readable rows.
struct placement {
    int layer;
    zint_t id;
    // With inclusive ends, {37, 38, 107, 107} covers the two cells (37, 107) and (38, 107).
    int x0, x1, y0, y1;  // inclusive
};

using image_t = std::vector<zint_t>;  // [x][y][layer]

// Rows are written in list order onto an all-zero image, so where two rows cover the same cell and
// layer the later one wins; cell (x, y) on layer l sits at index (x * FIELD_SIZE + y) * 2 + l.
image_t imageOf(const std::vector<placement>& rows) {
    image_t img(FIELD_SIZE * FIELD_SIZE * 2, 0);
    for (const placement& p : rows)
        for (int x = p.x0; x <= p.x1; ++x)
            for (int y = p.y0; y <= p.y1; ++y) img[(x * FIELD_SIZE + y) * 2 + p.layer] = p.id;
    return img;
}

// Each entry is stored as two bytes, low byte first, so the bytes 0x34, 0x12 decode to 0x1234; the
// loop reads 4 * FIELD_SIZE * FIELD_SIZE bytes, which is why the first test asserts the asset
// sizes before decoding.
image_t decode(const element_t& e) {
    image_t img(FIELD_SIZE * FIELD_SIZE * 2, 0);
    for (std::size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<zint_t>(e.data()[2 * i] | (e.data()[2 * i + 1] << 8));
    return img;
}

// The shelter, row by row as it is meant to stand.
const std::vector<placement> shelterRows = {
    {0, ARIDIS_FLOOR, 39, 40, 107, 107}, {0, ARIDIS_FLOOR, 38, 40, 108, 110},
    {1, ARIDIS_WALL, 37, 38, 107, 107}, {1, ARIDIS_WALL, 41, 41, 107, 107},
    {1, ARIDIS_WALL, 37, 37, 108, 110}, {1, ARIDIS_WALL, 41, 41, 108, 110}, {1, ARIDIS_WALL, 37, 41, 111, 111},
    {1, EXPLICIT_AIR, 39, 40, 107, 107}, {1, EXPLICIT_AIR, 38, 40, 108, 108}, {1, EXPLICIT_AIR, 38, 38, 109, 109},
    {1, EXPLICIT_AIR, 40, 40, 109, 109}, {1, EXPLICIT_AIR, 38, 40, 110, 110},
    {1, ARIDIS_LOOTBOX, 39, 39, 109, 109},
};

// The temple is a 15 × 15 tile floor at x 56–70, y 55–69 on layer 0, brick walls with gaps, lamps
// on and around it, and a portal at (63, 62), the centre of the floor.
std::vector<placement> templeRows() {
    std::vector<placement> rows = {{0, SANDSTONE_TILES, 56, 70, 55, 69}};
    auto bricks = [&rows](int x0, int x1, int y0, int y1) { rows.push_back({1, SANDSTONE_BRICKS, x0, x1, y0, y1}); };
    // The y = 55 row is brick only at x 56–59 and 67–70, leaving x 60–66 open.
    bricks(56, 59, 55, 55); bricks(67, 70, 55, 55);
    for (int y : {56, 57, 58, 66, 67, 68}) { bricks(56, 56, y, y); bricks(70, 70, y, y); }
    bricks(56, 56, 59, 59); bricks(60, 66, 59, 59); bricks(70, 70, 59, 59);
    // Inner walls at x 60 and 66 run through y 60–64 beside the outer walls at x 56 and 70.
    for (int y = 60; y <= 64; ++y) for (int x : {56, 60, 66, 70}) bricks(x, x, y, y);
    for (int x : {56, 60, 61, 65, 66, 70}) bricks(x, x, 65, 65);
    bricks(56, 70, 69, 69);
    auto lamp = [&rows](int x, int y) { rows.push_back({1, LIT_SANDSTONE_LAMP, x, x, y, y}); };
    for (int y : {51, 73}) for (int x : {52, 56, 60, 66, 70, 74}) lamp(x, y);
    for (int x : {52, 60, 66, 74}) lamp(x, 55);
    for (int y : {59, 65, 69}) { lamp(52, y); lamp(74, y); }
    rows.push_back({1, CAVERN_PORTAL, 63, 63, 62, 62});
    return rows;
}

}  // namespace

TEST(BuildingTemplates, EmbeddedImagesHoldTheBuildings) {
    ASSERT_EQ(arid_shelter_zbld.size, 65536u);
    ASSERT_EQ(surface_desert_temple_zbld.size, 65536u);
    EXPECT_TRUE(decode(arid_shelter_zbld) == imageOf(shelterRows));
    const image_t temple = decode(surface_desert_temple_zbld);
    EXPECT_TRUE(temple == imageOf(templeRows()));
    int floors = 0;
    // Even indices are layer 0, so this counts floor tiles; 225 is the 15 × 15 rectangle that
    // templeRows lays down.
    for (std::size_t i = 0; i < temple.size(); i += 2) floors += temple[i] == SANDSTONE_TILES;
    EXPECT_EQ(floors, 225);
    EXPECT_EQ(findElement("arid_shelter_zbld"), &arid_shelter_zbld);
}

// Every tile starts with the same biome, floor, wall and successionTM 5 on both layers, so
// anything insertBuilding changes stands out against the copy taken next.
TEST(BuildingTemplates, InsertReplacesMarksClearsAndKeeps) {
    auto f = makeField(OVERWORLD, 0, 0);
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) {
            f->biome[x][y] = ARIDIS;
            f->block[x][y][0] = ARIDIS_FLATGRASS;
            f->block[x][y][1] = ARIDIS_BUSH;
            f->unique[x][y][0].successionTM = 5;
            f->unique[x][y][1].successionTM = 5;
        }
    auto before = makeField(OVERWORLD, 0, 0);
    std::memcpy(before.get(), f.get(), sizeof(field_t));
    insertBuilding(f.get(), &arid_shelter_zbld);

    // A bush under EXPLICIT_AIR: no wall, unique unchanged.
    EXPECT_EQ(f->block[38][109][1], NO_WALL);
    // Clearing through EXPLICIT_AIR leaves the unique entry at 5, whereas the elements checked
    // below that the template places get UINT64_MAX.
    EXPECT_EQ(f->unique[38][109][1].successionTM, 5u);
    // ARIDIS_WALL: placed and marked.
    EXPECT_EQ(f->block[37][107][1], ARIDIS_WALL);
    EXPECT_EQ(f->unique[37][107][1].successionTM, UINT64_MAX);
    // A floor entry: replaced and marked; the wall layer of that tile is air.
    EXPECT_EQ(f->block[39][107][0], ARIDIS_FLOOR);
    EXPECT_EQ(f->unique[39][107][0].successionTM, UINT64_MAX);
    // A wall tile with no floor entry keeps its floor and the floor's unique entry.
    EXPECT_EQ(f->block[37][111][0], ARIDIS_FLATGRASS);
    EXPECT_EQ(f->unique[37][111][0].successionTM, 5u);
    // Everything the template leaves at 0 is untouched, and biome never changes.
    const image_t img = imageOf(shelterRows);
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) {
            ASSERT_EQ(f->biome[x][y], ARIDIS);
            for (int layer = 0; layer < 2; ++layer) {
                // Only entries the image leaves at 0 are compared here; the nonzero ones were
                // spot-checked above.
                if (img[(x * FIELD_SIZE + y) * 2 + layer] != 0) continue;
                ASSERT_EQ(f->block[x][y][layer], before->block[x][y][layer]) << x << "," << y;
                ASSERT_EQ(f->unique[x][y][layer].successionTM, 5u) << x << "," << y;
            }
        }
}

// Each template is applied to generated terrain, the result is copied and the template applied
// again; the copy must end with the same terrain as after the first application.
TEST(BuildingTemplates, InsertTwiceEqualsOnce) {
    seeded_generator gen;
    for (const element_t* t : {&arid_shelter_zbld, &surface_desert_temple_zbld}) {
        auto once = generated(OVERWORLD, 2, 2);
        insertBuilding(once.get(), t);
        auto twice = makeField(OVERWORLD, 2, 2);
        std::memcpy(twice.get(), once.get(), sizeof(field_t));
        insertBuilding(twice.get(), t);
        EXPECT_TRUE(sameTerrain(*once, *twice));
    }
}

TEST(BuildingTemplates, WrongSizeIsIgnored) {
    // A 16-byte asset laid out as an element: count, then bytes.
    alignas(8) static const unsigned char small[8 + 16] = {16};
    auto f = makeField(OVERWORLD, 0, 0);
    auto before = makeField(OVERWORLD, 0, 0);
    // The element's count of 16 bytes differs from the 65536 that the templates hold, and the
    // field must then stay equal to a second fresh field.
    insertBuilding(f.get(), reinterpret_cast<const element_t*>(small));
    EXPECT_TRUE(sameTerrain(*f, *before));
}
