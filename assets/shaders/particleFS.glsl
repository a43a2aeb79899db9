#version 330 core
// Particles: texture cell, colour and fade per kind. Every slot stays occupied for two seconds;
// a negative alpha counts as fully transparent, so each kind vanishes at its own age:
//   1 flame (1 s), 2 shard (2 s), 3 decay hop (0.8 s), 4 spark (0.5 s, untextured).
// Atlas cells: kind 1 the 8-pixel cell at the lower-left corner, kind 2 the one to its right,
// kind 3 the 16-pixel cell after them. Sampled at (u, -v) like every other image.
flat in uint kindV;
in float ageV;
in vec2 cornerV;
in vec3 lightV;

uniform sampler2D sampler;

out vec4 fragment;

void main()
{
    float t = ageV;
    if (t > 2.0) discard;

    vec2 uv = cornerV;
    vec3 colour;
    float alpha;
    if (kindV == 1u) {
        vec4 texel = texture(sampler, vec2(uv.x, -uv.y));
        colour = texel.rgb * (lightV + 1.0) * 0.5;
        alpha = texel.a * (1.0 - t);
    } else if (kindV == 2u) {
        vec4 texel = texture(sampler, vec2(uv.x + 0.0625, -uv.y));
        colour = texel.rgb;
        alpha = texel.a * (2.0 - t) * 0.5;
    } else if (kindV == 3u) {
        vec4 texel = texture(sampler, vec2(2.0 * uv.x + 0.125, -2.0 * uv.y));
        colour = texel.rgb;
        alpha = texel.a * (0.8 - t);
    } else if (kindV == 4u) {
        colour = lightV;
        alpha = 0.5 - t;
    } else {
        colour = vec3(0.0, 0.0, 1.0);
        alpha = 1.0;
    }

    alpha = max(alpha, 0.0);
    if (alpha == 0.0) discard;
    fragment = vec4(colour, alpha);
}
