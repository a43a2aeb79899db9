#version 330 core
// Block meshes of the local fields: position, atlas coordinates and the light of each vertex.
layout (location = 0) in vec2 positionVS;
layout (location = 1) in vec2 textureVS;
layout (location = 2) in vec3 lightVS;

uniform mat3 matrix;

out vec2 texV;
out vec3 lightV;

void main()
{
    gl_Position = vec4((matrix * vec3(positionVS, 1.0)).xy, 0.0, 1.0);
    texV = vec2(textureVS.x, -textureVS.y);
    lightV = lightVS;
}
