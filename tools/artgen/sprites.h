// Sprite and image descriptions of the asset generator, grouped by kind. Each function appends
// its images, named by their path below assets/, to the list.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace zven::art {

struct Asset {
    std::string path;   // relative to assets/, e.g. "artifacts/old_smasher.png"
    Canvas image;
};

// Shared look: the dark outline every sprite gets and a few ramps reused across sprites.
inline constexpr Rgba kInk = hex(0x1b1420);

void addInterfaceImages(std::vector<Asset>& out);   // logo, icon, background, widgets, HUD, particles
void addEntityImages(std::vector<Asset>& out);      // creatures, collectibles, projectiles
void addArtifactImages(std::vector<Asset>& out);    // artifact and effect icons

}  // namespace zven::art
