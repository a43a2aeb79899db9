#include "sprites.h"
namespace zven::art {
void addEntityImages(std::vector<Asset>&) {}
}
