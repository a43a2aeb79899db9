#version 330 core
// Sprites, text, widgets and entities: the unit quad (or a text or menu mesh) placed by `matrix`.
// Atlas v grows upwards while the images are stored top row first; passing -v lets the repeating
// wrap mode turn it into 1 - v, so the images show upright.
layout (location = 0) in vec2 pos;
layout (location = 1) in vec2 tex;

uniform mat3 matrix;

out vec2 texV;

// Quads tile the screen edge to edge. Where an edge falls exactly on a pixel centre (a player
// standing on a whole tile in a window of odd height), the pixel samples the very edge of its
// atlas cell, which with v flipped is the first texel of the neighbouring cell: a one-pixel seam
// across the view. A shift far below a pixel keeps every edge off the centres.
const vec2 EDGE_NUDGE = vec2(1.0 / 65536.0);

void main()
{
    gl_Position = vec4((matrix * vec3(pos, 1.0)).xy + EDGE_NUDGE, 0.0, 1.0);
    texV = vec2(tex.x, -tex.y);
}
