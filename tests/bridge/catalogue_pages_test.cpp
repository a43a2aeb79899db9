// The first build of the catalogue leaves the table pages no entry lives on untouched, so they
// cost neither start-up time nor resident memory. A program of its own: the check needs a process
// in which no build has run before.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "bridge/catalogue.h"

using namespace zven;

namespace {

struct PageCount {
    std::size_t resident = 0, total = 0;
};

// Resident pages among the whole pages inside [begin, begin + bytes).
PageCount residentPages(const void* begin, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
    PageCount count;
    if (to <= from) return count;
    count.total = (to - from) / page;
    std::vector<unsigned char> flags(count.total);
    if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return count;
    }
    for (unsigned char f : flags) count.resident += f & 1u;
    return count;
}

}  // namespace

TEST(CatalogueFirstBuild, LeavesUnusedTablePagesUntouched) {
    struct Table { const char* name; const void* begin; std::size_t bytes; };
    const Table tables[] = {
        {"block", block, sizeof block},
        {"artifact", artifact, sizeof artifact},
    };
    for (const Table& t : tables) ASSERT_GT(residentPages(t.begin, t.bytes).total, 8u) << t.name;

    libMain();

    for (const Table& t : tables) {
        const PageCount after = residentPages(t.begin, t.bytes);
        // The entries the content fills sit at the low identifiers of each layer or role; a build
        // that wrote the whole table would leave every page resident.
        EXPECT_LT(after.resident * 2, after.total) << t.name << ": " << after.resident << " of "
                                                   << after.total << " pages resident";
    }

    // A rebuild still starts from a clean state: a stray write far up the table is cleared.
    block[1][MAX_BLOCK_ID - 1].zEnergy = 5;
    libMain();
    EXPECT_EQ(block[1][MAX_BLOCK_ID - 1].zEnergy, 0u);
}
