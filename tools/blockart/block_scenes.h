// Test scenes of the contact sheet: 16 × 10 tiles each, a floor map and a wall map of letters
// with their legends ('.' in the wall map is no wall). Row 0 of a map is the top row on screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zven::blockart {

struct Scene {
    std::string title;
    std::vector<std::string> floors;
    std::vector<std::string> walls;
    std::vector<std::pair<char, int>> floorKey;  // letter → floor identifier
    std::vector<std::pair<char, int>> wallKey;   // letter → wall identifier
};

std::vector<Scene> scenes();

}  // namespace zven::blockart
