#version 330 core
// Texel tinted by the sprite's colour, plus its flash on the colour channels; a fragment whose
// alpha ends up exactly 0 is dropped. The texel is the one nearest sampling of (u, -v) with the
// repeating wrap picks (column floor(u w), row from the bottom ceil(v h) - 1), clamped into the
// image: a pixel on the sprite's edge never shows the image's opposite edge.
in vec2 texV;
flat in vec4 colorV;
flat in vec3 flickerV;
flat in uvec3 imageV;

uniform sampler2DArray sprites;

out vec4 fragment;

void main()
{
    ivec2 size = ivec2(imageV.yz);
    vec2 p = texV * vec2(size);
    ivec2 texel = clamp(ivec2(int(floor(p.x)), int(ceil(p.y)) - 1), ivec2(0), size - 1);
    // The image's rows are stored top row first.
    vec4 result = texelFetch(sprites, ivec3(texel.x, size.y - 1 - texel.y, int(imageV.x)), 0) * colorV +
                  vec4(flickerV, 0.0);
    if (result.a == 0.0) discard;
    fragment = result;
}
