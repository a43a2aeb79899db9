// libMain: builds the whole catalogue from a clean state (see catalogue.h).

#include "bridge/catalogue.h"

#include <atomic>
#include <cstdio>

namespace zven {

namespace {

// Every table and cursor back to the zero state it has before the first build.
void clearCatalogue() {
    for (auto& layer : block)
        for (block_st& entry : layer) entry = block_st{};
    for (auto& list : artifact)
        for (artifact_st& entry : list) entry = artifact_st{};
    for (entity_st& entry : entityType) entry = entity_st{};
    for (criterion_st& entry : criterion) entry = criterion_st{};
    for (role_st& entry : role) entry = role_st{};
    for (effect_st& entry : effect) entry = effect_st{};
    for (event_st& entry : eventType) entry = event_st{};
    layerEX = 0;
    blockEX = nullptr;
    roleEX = 0;
    artifactEX = nullptr;
    criterionEX = 0;
    typeEX = nullptr;
    effectEX = nullptr;
}

// Set by the first build. Before it the tables are still the zero-initialised static storage the
// loader mapped: clearing them would write every page of some 25 MB of tables that mostly stay
// empty, costing start-up time and resident memory for nothing.
std::atomic<bool> catalogueBuilt{false};

}  // namespace

void libMain() {
    std::printf("> Loading Features\n");
    std::fflush(stdout);
    if (catalogueBuilt.exchange(true)) clearCatalogue();
    makeArtifacts();
    makeBlocks();
    makeEntities();
    makeCriteria();
    makeRoles();
    makeEffects();
    makeEvents();
}

}  // namespace zven
