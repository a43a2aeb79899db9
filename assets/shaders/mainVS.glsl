#version 330 core
// Sprites, text, widgets and entities: the unit quad (or a text or menu mesh) placed by `matrix`.
// Atlas v grows upwards while the images are stored top row first; passing -v lets the repeating
// wrap mode turn it into 1 - v, so the images show upright.
layout (location = 0) in vec2 pos;
layout (location = 1) in vec2 tex;

uniform mat3 matrix;

out vec2 texV;

void main()
{
    gl_Position = vec4((matrix * vec3(pos, 1.0)).xy, 0.0, 1.0);
    texV = vec2(tex.x, -tex.y);
}
