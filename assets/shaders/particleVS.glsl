#version 330 core
// Particles: every slot is four identical vertices; the vertex number modulo 4 picks the corner.
// The motion is a function of the age t = timeCT - InitVS and the parameter p, per kind:
//   1 flame: drifts sideways and rises ever faster, 1 tile
//   2 shard: stays put, shifted sideways by up to a tile, 0.5 tile
//   3 decay: hops up to one tile at t = 0.4 and falls back, 0.75 tile
//   4 spark: flies out on a flattened ring, widest at t = 0.5, 0.2 tile
// Positions are in tiles relative to the player; one tile is 1/32 screen unit.
layout (location = 0) in uint identityVS;
layout (location = 1) in float InitVS;
layout (location = 2) in float parameterVS;
layout (location = 3) in vec2 posV;
layout (location = 4) in vec3 lightVS;

uniform vec2 entityPosV;
uniform float timeCT;

flat out uint kindV;
out float ageV;
out vec2 cornerV;
out vec3 lightV;

const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0), vec2(1.0, -1.0));
const vec2 texCorners[4] = vec2[4](vec2(0.0, 0.0), vec2(0.0, 0.0625), vec2(0.0625, 0.0625), vec2(0.0625, 0.0));

void main()
{
    int corner = gl_VertexID % 4;
    float t = timeCT - InitVS;
    float p = parameterVS;
    vec2 e = corners[corner];
    vec2 base = posV - entityPosV + e * 0.5;
    vec2 position = base;

    if (identityVS == 1u) {
        position = base + vec2((2.0 * p - 1.0) * 2.0 * t, (1.0 - p) * 2.0 * t * t);
    } else if (identityVS == 2u) {
        position = base + vec2(2.0 * p - 1.0, 0.0) - e * 0.25;
    } else if (identityVS == 3u) {
        float hop = 2.0 * (t - 0.4);
        position = base + vec2(0.0, 1.0 - hop * hop) - e * 0.125;
    } else if (identityVS == 4u) {
        float fromPeak = 0.5 - t;
        float r = 1.5 - 2.0 * fromPeak * fromPeak;
        position = base + vec2(cos(6.28 * p) * r, sin(6.28 * p) * r * 0.5) - e * 0.4;
    }

    // A particle whose every fragment the fragment stage would drop (past two seconds, or faded
    // out: flame at 1 s, decay hop at 0.8 s, spark at 0.5 s) is folded to one point off screen, so
    // it costs no fragments. Every slot is drawn each frame, and a spent one would otherwise be
    // shaded and dropped all over again.
    bool spent = t > 2.0 || (identityVS == 1u && t >= 1.0) || (identityVS == 3u && t >= 0.8) ||
                 (identityVS == 4u && t >= 0.5);
    gl_Position = spent ? vec4(2.0, 2.0, 0.0, 1.0) : vec4(position * 0.03125, 0.0, 1.0);
    kindV = identityVS;
    ageV = t;
    cornerV = texCorners[corner];
    lightV = lightVS;
}
