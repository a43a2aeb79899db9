#version 330 core
// Block meshes of the local fields. The mesh holds whole numbers: positions in 1/4096 screen
// unit, atlas coordinates in 1/1024 of the atlas side; both products below are exact. Each vertex
// also carries its block image's atlas rectangle (in cells of 1/128) and its light.
//
// The atlas is square with the side of the texture's width; the texture may hold only its bottom
// rows (every block lies there), which saves the driver the empty rest. The fragment stage gets
// the atlas coordinate in texels and the rectangle as texel bounds, worked out here once a vertex
// rather than once a pixel.
layout (location = 0) in vec2 positionVS;
layout (location = 1) in vec2 textureVS;
layout (location = 2) in vec3 lightVS;
layout (location = 3) in uvec4 cellVS;

uniform mat3 matrix;
uniform sampler2D sampler;

out vec2 texelV;
flat out ivec4 boundsV;  // lowest column and row, highest column and row (rows from the bottom)
flat out int topRowV;    // the texture's last row
out vec3 lightV;

// Quads tile the screen edge to edge. A shift far below a pixel keeps their edges off the pixel
// centres when the player stands on a whole tile, so every pixel belongs to the quad it lies in.
const vec2 EDGE_NUDGE = vec2(1.0 / 65536.0);

void main()
{
    vec2 position = positionVS * (1.0 / 4096.0);
    gl_Position = vec4((matrix * vec3(position, 1.0)).xy + EDGE_NUDGE, 0.0, 1.0);
    ivec2 size = textureSize(sampler, 0);
    float side = float(size.x);
    texelV = textureVS * (1.0 / 1024.0) * side;
    ivec2 low = ivec2(floor(vec2(cellVS.xy) * side * (1.0 / 128.0)));
    ivec2 high = max(ivec2(ceil(vec2(cellVS.zw) * side * (1.0 / 128.0))) - 1, low);
    boundsV = ivec4(clamp(low, ivec2(0), size - 1), clamp(high, ivec2(0), size - 1));
    topRowV = size.y - 1;
    lightV = lightVS;
}
