#version 330 core
// Block meshes of the local fields. The mesh holds whole numbers: positions in 1/4096 screen
// unit, atlas coordinates in 1/1024 of the atlas side; both products below are exact. Each vertex
// also carries its block image's atlas rectangle (in cells of 1/128) and its light.
layout (location = 0) in vec2 positionVS;
layout (location = 1) in vec2 textureVS;
layout (location = 2) in vec3 lightVS;
layout (location = 3) in uvec4 cellVS;

uniform mat3 matrix;

out vec2 texV;
flat out uvec4 cellV;
out vec3 lightV;

// Quads tile the screen edge to edge. A shift far below a pixel keeps their edges off the pixel
// centres when the player stands on a whole tile, so every pixel belongs to the quad it lies in.
const vec2 EDGE_NUDGE = vec2(1.0 / 65536.0);

void main()
{
    vec2 position = positionVS * (1.0 / 4096.0);
    gl_Position = vec4((matrix * vec3(position, 1.0)).xy + EDGE_NUDGE, 0.0, 1.0);
    texV = textureVS * (1.0 / 1024.0);
    cellV = cellVS;
    lightV = lightVS;
}
