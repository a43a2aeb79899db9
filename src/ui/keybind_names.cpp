// Display names of the seven bindable actions, from the text table.
#include "bridge/text_table.h"
#include "ui/input.h"

namespace zven {

void makeKeybindNames() {
    keybindName[MOVE_NORTH] = &T_MoveNorth;
    keybindName[MOVE_WEST] = &T_MoveWest;
    keybindName[MOVE_SOUTH] = &T_MoveSouth;
    keybindName[MOVE_EAST] = &T_MoveEast;
    keybindName[INTERACT] = &T_Interact;
    keybindName[RETURN_TO_PORT] = &T_ReturnToPort;
    keybindName[OPEN_STREAM] = &T_OpenStream;
}

}  // namespace zven
