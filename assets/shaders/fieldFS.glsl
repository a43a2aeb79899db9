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
in vec2 texelV;
flat in ivec4 boundsV;
flat in int topRowV;
in vec3 lightV;

uniform sampler2D sampler;

out vec4 fragment;

void main()
{
    ivec2 texel = clamp(ivec2(int(floor(texelV.x)), int(ceil(texelV.y)) - 1), boundsV.xy, boundsV.zw);
    vec4 result = texelFetch(sampler, ivec2(texel.x, topRowV - texel.y), 0) * vec4(lightV, 1.0);
    if (result.a == 0.0) discard;
    fragment = result;
}
