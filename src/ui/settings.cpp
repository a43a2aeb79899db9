#include "ui/settings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "bridge/zven_util.h"

namespace zven {

settings_t settings;

namespace {

// Far above the 664 bytes the client writes, so a file with trailing bytes still loads, yet small
// enough that a wrong file at this path is never read whole into memory.
constexpr std::size_t SETTINGS_FILE_LIMIT = 64 * 1024;

// A float that is not finite is replaced by its default; a finite one is clamped into [low, high].
float boundedFloat(float value, float fallback, float low, float high) noexcept {
    if (!std::isfinite(value)) return fallback;
    return value < low ? low : value > high ? high : value;
}

// Every text ends with a zero inside its field, whatever the file held, and shows no control byte
// ('?' instead): a name or server drawn with a newline in it would run over the buttons.
template <std::size_t N>
void terminate(char (&text)[N]) noexcept {
    text[N - 1] = '\0';
    showControlBytes(text, strnlen(text, N));
}

// Builds the record from a 664-byte image. A bool is read as the byte it is (storing 65 in a bool
// would be undefined), the texts are terminated and the floats made finite and bounded.
void recordFromImage(settings_t& record, const unsigned char* image) noexcept {
    std::memcpy(record.name, image + offsetof(settings_t, name), sizeof record.name);
    std::memcpy(record.server, image + offsetof(settings_t, server), sizeof record.server);
    terminate(record.name);
    for (auto& slot : record.server) terminate(slot);

    record.VSYNC = image[offsetof(settings_t, VSYNC)] != 0;
    record.CSYNC = image[offsetof(settings_t, CSYNC)] != 0;
    record.DERIVATIVE = image[offsetof(settings_t, DERIVATIVE)] != 0;
    record.VERBOSE_DEBUG = image[offsetof(settings_t, VERBOSE_DEBUG)] != 0;
    record.STRAY_STATUS = image[offsetof(settings_t, STRAY_STATUS)] != 0;

    float value = 0.0f;
    std::memcpy(&value, image + offsetof(settings_t, EFFECT_REFRESH), sizeof value);
    // The slider sets the refresh between 0 and 1 s; nothing else can.
    record.EFFECT_REFRESH = boundedFloat(value, EFFECT_REFRESH_DEFAULT, 0.0f, 1.0f);
    // Volume and zoom are only stored; any finite value is kept as the file has it.
    std::memcpy(&value, image + offsetof(settings_t, VOLUME), sizeof value);
    record.VOLUME = std::isfinite(value) ? value : 1.0f;
    std::memcpy(&value, image + offsetof(settings_t, ZOOM), sizeof value);
    record.ZOOM = std::isfinite(value) ? value : 1.0f;

    std::memcpy(record.keybind, image + offsetof(settings_t, keybind), sizeof record.keybind);
}

}  // namespace

void settingsDefaults(settings_t& record) noexcept {
    std::memset(&record, 0, sizeof record);
    record.VSYNC = true;
    record.CSYNC = true;
    record.DERIVATIVE = true;
    record.VERBOSE_DEBUG = false;
    record.EFFECT_REFRESH = EFFECT_REFRESH_DEFAULT;
    record.VOLUME = 1.0f;
    record.ZOOM = 1.0f;
    const std::uint8_t keys[MAX_KEYBIND] = {'W', 'A', 'S', 'D', ' ', 'P', 'C'};
    std::memcpy(record.keybind, keys, sizeof keys);
    record.STRAY_STATUS = true;
}

readFile_e loadSettings(settings_t& record, const char* path) {
    std::vector<unsigned char> file;
    const readFile_e result = readSmallFile(path, SETTINGS_FILE_LIMIT, file);
    if (result != READ_FILE_OK) return result;
    // The image starts as the record itself, so a short file overrides only the bytes it holds.
    unsigned char image[sizeof(settings_t)];
    std::memcpy(image, &record, sizeof image);
    std::memcpy(image, file.data(), file.size() < sizeof image ? file.size() : sizeof image);
    recordFromImage(record, image);
    return READ_FILE_OK;
}

std::string settingsRefusal(readFile_e result, const char* path) {
    if (result == READ_FILE_OK || result == READ_FILE_MISSING) return {};
    return std::string("> Settings could not be read from ") + path + " (" + readFileReason(result) +
           "), the defaults hold\n";
}

bool saveSettings(const settings_t& record, const char* path) {
    return writeFileAtomically(path, &record, sizeof record, 0600);
}

}  // namespace zven
