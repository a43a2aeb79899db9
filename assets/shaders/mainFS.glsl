#version 330 core
// Texel tinted by `color`, plus `flicker` on the colour channels only. A fragment whose alpha
// ends up exactly 0 is dropped, so transparent texels never touch the framebuffer.
in vec2 texV;

uniform sampler2D sampler;
uniform vec4 color;
uniform vec3 flicker;

out vec4 fragment;

void main()
{
    vec4 result = texture(sampler, texV) * color + vec4(flicker, 0.0);
    if (result.a == 0.0) discard;
    fragment = result;
}
