// The settings record and the settings file "player/settings.dat".
//
// All user preferences live in one 664-byte record, stored on disk as its raw image (host byte
// order, no header): read once at start-up, written once at shutdown. A short file overrides only
// the bytes it holds; bytes past the 664th are ignored. Files get damaged, copied and edited, so
// loading trusts nothing: only a regular file of a sane size is read, every text is terminated
// inside its field, a bool is any byte (non-zero is true) and the floats are made finite. The file
// is written through a temporary file and a rename, so a crash during the write never leaves a
// truncated settings file; the temporary file never follows a link and is private (0600).
// Main thread, except that the network thread reads name and DERIVATIVE while connecting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/file_io.h"
#include "bridge/zven_types.h"

namespace zven {

struct settings_t {
    char name[16];          // player name, at most 15 characters
    char server[16][39];    // saved server addresses, at most 38 characters each
    bool VSYNC;             // swap interval 1 when true, 0 when false
    bool CSYNC;             // block selection follows the 100 ms cursor samples
    bool DERIVATIVE;        // one identity per name and server instead of per name
    bool VERBOSE_DEBUG;     // draw the debug overlay
    float EFFECT_REFRESH;   // seconds between reorderings of the effect icons
    float VOLUME;           // stored only
    float ZOOM;             // stored only
    std::uint8_t keybind[MAX_KEYBIND];  // key codes, indexed by keybind_e
    bool STRAY_STATUS;      // stored only
};

static_assert(sizeof(settings_t) == 664);
static_assert(offsetof(settings_t, server) == 16 && offsetof(settings_t, VSYNC) == 640);
static_assert(offsetof(settings_t, CSYNC) == 641 && offsetof(settings_t, DERIVATIVE) == 642);
static_assert(offsetof(settings_t, VERBOSE_DEBUG) == 643 && offsetof(settings_t, EFFECT_REFRESH) == 644);
static_assert(offsetof(settings_t, VOLUME) == 648 && offsetof(settings_t, ZOOM) == 652);
static_assert(offsetof(settings_t, keybind) == 656 && offsetof(settings_t, STRAY_STATUS) == 663);

inline constexpr const char* SETTINGS_PATH = "player/settings.dat";
inline constexpr float EFFECT_REFRESH_DEFAULT = 0.2f;

extern settings_t settings;

// Fills the record with the defaults: empty name and servers, vsync, synced cursor and identity
// per server on, debug overlay off, effect refresh 0.2 s, volume and zoom 1, keys W A S D space P C.
void settingsDefaults(settings_t& record) noexcept;

// Reads up to 664 bytes of `path` over `record` and makes the result sound: texts terminated, bools
// from any byte, EFFECT_REFRESH within 0..1 and every float finite (a float that is not takes its
// default). Anything but READ_FILE_OK leaves `record` untouched: no such file, not a regular file
// (a FIFO or a directory), larger than 64 KiB, or unreadable.
readFile_e loadSettings(settings_t& record, const char* path);

// The one line the client prints when the file at `path` was refused with `result`; empty when it
// was read or simply is not there.
std::string settingsRefusal(readFile_e result, const char* path);

// Writes the 664-byte image of `record` to `path` atomically (temporary file 0600, created
// exclusively, never through a link). Returns false, leaving any earlier file in place, when it
// cannot be written.
bool saveSettings(const settings_t& record, const char* path);

}  // namespace zven
