#version 330 core
// Texel times the vertex light. Negative light components are allowed and darken to black;
// transparent texels are dropped.
in vec2 texV;
in vec3 lightV;

uniform sampler2D sampler;

out vec4 fragment;

void main()
{
    vec4 result = texture(sampler, texV) * vec4(lightV, 1.0);
    if (result.a == 0.0) discard;
    fragment = result;
}
