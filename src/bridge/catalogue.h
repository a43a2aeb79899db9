// The content catalogue as one whole: blocks, artifacts, entity types, criteria, roles, effects,
// events and the text table, and libMain, which builds it.
//
// libMain runs once at start-up on the main thread, after the texture loader is installed and
// before any thread that reads the catalogue starts; afterwards the tables are only read. A second
// call clears every table and builder cursor first, so it rebuilds the same catalogue from a clean
// state (tests rely on that) — but never while another thread reads the tables. The first call
// finds the tables zero-initialised and leaves the pages no entry lives on untouched.
//
// Depends on: every catalogue module below.
#pragma once

#include "bridge/artifact_catalogue.h"
#include "bridge/block_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "bridge/text_table.h"

namespace zven {

// Prints "> Loading Features", then makes the artifacts, blocks, entity types, criteria, roles,
// effects and events, in that order.
void libMain();

}  // namespace zven
