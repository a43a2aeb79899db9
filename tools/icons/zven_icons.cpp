// zven-icons SOURCE.png OUTDIR SIZE...: writes OUTDIR/SIZExSIZE.png for every SIZE, the source image
// (the game's window icon) scaled as icon_scale.h describes. The install rules call it for the
// sizes of the hicolor icon theme. Exit status 2 for bad arguments, 1 when a file fails.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "bridge/file_io.h"
#include "icon_scale.h"

namespace {

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: zven-icons SOURCE.png OUTDIR SIZE...\n");
        return 2;
    }
    zven::icons::rgba_image source;
    int channels = 0;
    stbi_uc* decoded = stbi_load(argv[1], &source.width, &source.height, &channels, 4);
    if (decoded == nullptr) {
        std::fprintf(stderr, "zven-icons: cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    source.pixels.assign(decoded, decoded + static_cast<std::size_t>(source.width) * source.height * 4);
    stbi_image_free(decoded);

    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "zven-icons: bad size '%s' (1 to 1024)\n", argv[i]);
            return 2;
        }
        const int side = static_cast<int>(size);
        const zven::icons::rgba_image icon = zven::icons::scaleIcon(source, side, side);
        std::string png;
        if (!stbi_write_png_to_func(appendBytes, &png, side, side, 4, icon.pixels.data(), side * 4)) {
            std::fprintf(stderr, "zven-icons: cannot encode the %dx%d icon\n", side, side);
            return 1;
        }
        const std::string path = std::string(argv[2]) + "/" + std::to_string(side) + "x" + std::to_string(side) + ".png";
        std::string error;
        if (!zven::writeFileAtomically(path, png.data(), png.size(), 0644, &error)) {
            std::fprintf(stderr, "zven-icons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
