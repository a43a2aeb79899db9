// The line being typed on the stream panel and what happens when it is submitted.
//
// Depends on: world/stream_list.h (the kept lines), net/session_state.h and net/wire_writer.h
// (message 20), ui/input.h (caret).
#pragma once

#include <cstddef>

#include "world/stream_list.h"

namespace zven {

inline constexpr std::size_t STREAM_INPUT_SZ = 60;

// The line being typed on the panel, zero-terminated. Main thread.
extern char streamInput[STREAM_INPUT_SZ];

// What the panel does when its prompt fires (action button or Enter): caret to 0, then ".flush"
// (the whole line, nothing else) empties the list and sends nothing; any other line is sent as
// message 20 while connected and dropped otherwise; then the input is cleared to zero bytes.
void submitStreamInput();

// Gives the panel's input line the focus when no prompt has it, with the caret after a half-typed
// line. The panel calls it every frame it is shown, so what the player types after opening it
// lands in the line. The key that opened the panel has typed its character before the panel's
// first frame, while nothing had the focus, so it does not appear in the line.
void focusStreamInput() noexcept;

}  // namespace zven
