// zven-settings-init PATH SERVER: writes a first settings file for the client — the client's own
// defaults with SERVER in the first server slot — unless PATH already exists. Used by
// scripts/run.sh so a newcomer finds "localhost" ready on the server menu; an existing settings
// file is never touched. The launcher does the same for its folder with the same function.
#include <cstdio>
#include <string>

#include "launcher/data_folder.h"

int main(int argc, char** argv) {
    if (argc != 3 || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: zven-settings-init PATH SERVER\n");
        return 2;
    }
    std::string error;
    if (!zven::launcher::writeFirstSettings(argv[1], argv[2], error)) {
        std::fprintf(stderr, "zven-settings-init: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
