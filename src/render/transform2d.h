// Small wrappers over cglm's 2D transforms that take the vector as two floats, so a transform
// chain reads as one line per step.
#pragma once

#include <cglm/cglm.h>

namespace zven {

inline void scale2(mat3 m, float x, float y) {
    vec2 v = {x, y};
    glm_scale2d(m, v);
}

inline void translate2(mat3 m, float x, float y) {
    vec2 v = {x, y};
    glm_translate2d(m, v);
}

// Counter-clockwise by `angle` radians.
inline void rotate2(mat3 m, float angle) { glm_rotate2d(m, angle); }

}  // namespace zven
