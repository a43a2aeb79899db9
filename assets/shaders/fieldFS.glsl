#version 330 core
// Texel times the vertex light. Negative light components are allowed and darken to black;
// transparent texels are dropped.
//
// Sampling stays inside the block's own atlas rectangle: a pixel on a quad's edge interpolates a
// coordinate on (or, by rounding, just beyond) the rectangle's edge, and plain nearest sampling
// would take the neighbouring cell's texel there, a line of another block's colour through the
// view. The texel is chosen as nearest sampling of (u, -v) with the repeating wrap chooses it
// (column floor(u w), row from the bottom ceil(v h) - 1) and then clamped into the rectangle, so
// every pixel inside the rectangle is drawn exactly as before and none outside can be.
//
// The atlas is square with the side of the texture's width; the texture may hold only its bottom
// rows (every block lies there), which saves the driver the empty rest.
in vec2 texV;
flat in uvec4 cellV;
in vec3 lightV;

uniform sampler2D sampler;

out vec4 fragment;

void main()
{
    ivec2 size = textureSize(sampler, 0);
    float side = float(size.x);
    vec2 p = texV * side;
    ivec2 texel = ivec2(int(floor(p.x)), int(ceil(p.y)) - 1);
    ivec2 low = ivec2(floor(vec2(cellV.xy) * side * (1.0 / 128.0)));
    ivec2 high = ivec2(ceil(vec2(cellV.zw) * side * (1.0 / 128.0))) - 1;
    texel = clamp(texel, low, max(high, low));
    texel = clamp(texel, ivec2(0), ivec2(size.x - 1, size.y - 1));
    vec4 result = texelFetch(sampler, ivec2(texel.x, size.y - 1 - texel.y), 0) * vec4(lightV, 1.0);
    if (result.a == 0.0) discard;
    fragment = result;
}
