// zven-artgen: draws every image and synthesises every sound sample of the client (except the
// eight block atlases, which tools/blockart makes) and writes them under the asset directory,
// plus a contact sheet that shows every image enlarged with its name, for review.
//
// Usage: zven-artgen [--assets DIR] [--contact FILE]
//   --assets DIR    where the assets go (default: assets); sub-folders must exist
//   --contact FILE  contact sheet PNG (default: build/contact_sheet.png); written outside assets/
// Depends on stb_image_write (PNG) and libsndfile (FLAC). Output is deterministic.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font.h"
#include "sounds.h"
#include "sprites.h"

using namespace zven::art;

namespace {

void checker(Canvas& c, int x, int y, int w, int h) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            c.set(x + i, y + j, ((i / 8 + j / 8) % 2) ? hex(0x3c3c44) : hex(0x4a4a54));
}

// Largest integer enlargement that fits `box`, or a reduction for images larger than it.
void placeScaled(Canvas& sheet, const Canvas& img, int x, int y, int box) {
    int side = std::max(img.width(), img.height());
    if (side <= box) {
        int s = std::max(1, box / side);
        int ox = (box - img.width() * s) / 2, oy = (box - img.height() * s) / 2;
        sheet.blit(img, x + ox, y + oy, s);
    } else {
        int d = (side + box - 1) / box;
        sheet.blitReduced(img, x + (box - img.width() / d) / 2, y + (box - img.height() / d) / 2, d);
    }
}

Canvas contactSheet(const std::vector<Asset>& assets, const Canvas& font) {
    const int cols = 8, cellW = 184, box = 128, cellH = box + 34;
    std::vector<const Asset*> small;
    for (const Asset& a : assets)
        if (a.path != "high_density.png" && a.path != "background.png") small.push_back(&a);
    int rows = int(small.size() + cols - 1) / cols;
    const int fontPanel = 560;
    Canvas sheet(std::max(cols * cellW + 16, 1630), 40 + rows * cellH + fontPanel + 16, hex(0x202028));
    drawText(sheet, font, 8, 8, 16, "zVen art: " + std::to_string(assets.size()) + " images", hex(0xffe48a));
    for (std::size_t k = 0; k < small.size(); ++k) {
        int x = 8 + int(k % cols) * cellW, y = 40 + int(k / cols) * cellH;
        checker(sheet, x + (cellW - box) / 2, y, box, box);
        placeScaled(sheet, small[k]->image, x + (cellW - box) / 2, y, box);
        std::string name = small[k]->path.substr(0, small[k]->path.size() - 4);
        if (auto slash = name.find('/'); slash != std::string::npos) name = name.substr(slash + 1);
        std::string dims = std::to_string(small[k]->image.width()) + "x" + std::to_string(small[k]->image.height());
        drawText(sheet, font, x + std::max(0, (cellW - int(name.size()) * 8) / 2), y + box + 4, 8, name);
        drawText(sheet, font, x + (cellW - int(dims.size()) * 8) / 2, y + box + 16, 8, dims, hex(0x9c9cb4));
    }
    // The font atlas at twice its size, sample text at the sizes the HUD uses, and the background.
    int py = 40 + rows * cellH + 8;
    checker(sheet, 8, py, 512, 512);
    sheet.blit(font, 8, py, 2);
    int tx = 536;
    const char* sample[] = {"The quick brown fox jumps over", "the lazy dog. 0123456789",
                            "Pack my box: (five) dozen jugs!", "zEnergy 1234 \x01 12/50\x02 7/50\x03 5.0\x04",
                            "#$%&'*+,-./:;<=>?@[\\]^_`{|}~\""};
    int yy = py;
    for (int size : {20, 16, 12}) {
        for (const char* line : sample) {
            drawText(sheet, font, tx, yy, size, line);
            yy += size * 14 / 10;
        }
        yy += 8;
    }
    for (const Asset& a : assets)
        if (a.path == "background.png") sheet.blitReduced(a.image, tx + 660, py, 2);
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    std::string assetDir = "assets", contact = "build/contact_sheet.png";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--assets") && i + 1 < argc) assetDir = argv[++i];
        else if (!std::strcmp(argv[i], "--contact") && i + 1 < argc) contact = argv[++i];
        else {
            std::printf("usage: %s [--assets DIR] [--contact FILE]\n", argv[0]);
            return 2;
        }
    }
    std::vector<Asset> assets;
    addInterfaceImages(assets);
    addEntityImages(assets);
    addArtifactImages(assets);
    int failures = 0;
    for (const Asset& a : assets)
        if (!a.image.writePng(assetDir + "/" + a.path)) {
            std::printf("zven-artgen: cannot write %s/%s\n", assetDir.c_str(), a.path.c_str());
            ++failures;
        }
    for (const Sound& s : makeSounds())
        if (!writeFlac(assetDir + "/" + s.path, s)) {
            std::printf("zven-artgen: cannot write %s/%s\n", assetDir.c_str(), s.path.c_str());
            ++failures;
        }
    Canvas font;
    for (const Asset& a : assets)
        if (a.path == "high_density.png") font = a.image;
    if (!contactSheet(assets, font).writePng(contact)) {
        std::printf("zven-artgen: cannot write %s\n", contact.c_str());
        ++failures;
    }
    std::printf("zven-artgen: %zu images, 9 sounds, contact sheet %s\n", assets.size(), contact.c_str());
    return failures ? 1 : 0;
}
