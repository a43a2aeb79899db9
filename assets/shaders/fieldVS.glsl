#version 330 core
// Block meshes of the local fields: position, atlas coordinates and the light of each vertex.
layout (location = 0) in vec2 positionVS;
layout (location = 1) in vec2 textureVS;
layout (location = 2) in vec3 lightVS;

uniform mat3 matrix;

out vec2 texV;
out vec3 lightV;

// Quads tile the screen edge to edge. Where an edge falls exactly on a pixel centre (a player
// standing on a whole tile in a window of odd height), the pixel samples the very edge of its
// atlas cell, which with v flipped is the first texel of the neighbouring cell: a one-pixel seam
// across the view. A shift far below a pixel keeps every edge off the centres.
const vec2 EDGE_NUDGE = vec2(1.0 / 65536.0);

void main()
{
    gl_Position = vec4((matrix * vec3(positionVS, 1.0)).xy + EDGE_NUDGE, 0.0, 1.0);
    texV = vec2(textureVS.x, -textureVS.y);
    lightV = lightVS;
}
