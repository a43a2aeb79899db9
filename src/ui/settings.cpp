#include "ui/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace zven {

settings_t settings;

void settingsDefaults(settings_t& record) noexcept {
    std::memset(&record, 0, sizeof record);
    record.VSYNC = true;
    record.CSYNC = true;
    record.DERIVATIVE = true;
    record.VERBOSE_DEBUG = false;
    record.EFFECT_REFRESH = 0.2f;
    record.VOLUME = 1.0f;
    record.ZOOM = 1.0f;
    const std::uint8_t keys[MAX_KEYBIND] = {'W', 'A', 'S', 'D', ' ', 'P', 'C'};
    std::memcpy(record.keybind, keys, sizeof keys);
    record.STRAY_STATUS = true;
}

bool loadSettings(settings_t& record, const char* path) noexcept {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Read into a copy so a short file overrides only the bytes it holds.
    unsigned char image[sizeof(settings_t)];
    std::memcpy(image, &record, sizeof image);
    std::size_t got = std::fread(image, 1, sizeof image, file);
    std::fclose(file);
    std::memcpy(&record, image, got);
    return true;
}

bool saveSettings(const settings_t& record, const char* path) noexcept {
    std::string temporary = std::string(path) + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::size_t done = 0;
    while (done < sizeof(settings_t)) {
        ssize_t n = ::write(fd, bytes + done, sizeof(settings_t) - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == sizeof(settings_t) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace zven
