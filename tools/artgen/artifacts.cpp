#include "sprites.h"
namespace zven::art {
void addArtifactImages(std::vector<Asset>&) {}
}
