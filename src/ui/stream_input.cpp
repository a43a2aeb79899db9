// The stream panel's typed line; see stream_input.h.
#include "ui/stream_input.h"

#include <cstring>

#include "bridge/shared_state.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "ui/input.h"

namespace zven {

// The line starts empty; submitStreamInput clears every byte after each submit, so a terminator is
// always present once something has been typed.
char streamInput[STREAM_INPUT_SZ] = {};

// The caret goes to 0 first, so a prompt that still points at this buffer never keeps a caret
// beyond the cleared line.
void submitStreamInput() {
    cursorPM = 0;
    if (std::strcmp(streamInput, ".flush") == 0) {
        flushStreamOutput();
    } else if (Connection.load() == CONNECTED_NET) {
        sendToServer(writeStreamLine(streamInput));
    }
    std::memset(streamInput, 0, sizeof streamInput);
}

void focusStreamInput() noexcept {
    if (currentPM != nullptr) return;
    currentPM = streamInput;
    lengthPM = sizeof streamInput;
    // strnlen stops at STREAM_INPUT_SZ - 1, so the caret stays inside the buffer even without a
    // terminator.
    cursorPM = strnlen(streamInput, sizeof streamInput - 1);
}

}  // namespace zven
