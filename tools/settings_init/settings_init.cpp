// zven-settings-init PATH SERVER: writes a first settings file for the client — the client's own
// defaults with SERVER in the first server slot — unless PATH already exists. Used by
// scripts/run.sh so a newcomer finds "localhost" ready on the server menu; an existing settings
// file is never touched.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "ui/settings.h"

int main(int argc, char** argv) {
    if (argc != 3 || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: zven-settings-init PATH SERVER\n");
        return 2;
    }
    struct stat existing {};
    if (lstat(argv[1], &existing) == 0) return 0;  // the player's own settings stay as they are
    zven::settings_t record;
    zven::settingsDefaults(record);
    std::strncpy(record.server[0], argv[2], sizeof record.server[0] - 1);
    if (!zven::saveSettings(record, argv[1])) {
        std::fprintf(stderr, "zven-settings-init: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
