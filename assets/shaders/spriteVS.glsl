#version 330 core
// World sprites, one instance each: the unit quad placed by the sprite's transform (the columns of
// a 2D affine matrix, as the Main program's `matrix` holds it), its colour, hit flash and image
// (a layer of the sprite array, and the image's width and height inside it).
layout (location = 0) in vec2 column0VS;
layout (location = 1) in vec2 column1VS;
layout (location = 2) in vec2 column2VS;
layout (location = 3) in vec4 colorVS;
layout (location = 4) in vec3 flickerVS;
layout (location = 5) in uvec2 imageVS;  // layer, width | height << 8

out vec2 texV;
flat out vec4 colorV;
flat out vec3 flickerV;
flat out uvec3 imageV;  // layer, width, height

// The unit quad's corners in vertex order: lower-left, upper-left, upper-right, lower-right; the
// texture corners are the same.
const vec2 corners[4] = vec2[4](vec2(0.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 1.0), vec2(1.0, 0.0));

// The Main program's shift, so sprites land on the same pixels.
const vec2 EDGE_NUDGE = vec2(1.0 / 65536.0);

void main()
{
    vec2 pos = corners[gl_VertexID % 4];
    mat3 matrix = mat3(vec3(column0VS, 0.0), vec3(column1VS, 0.0), vec3(column2VS, 1.0));
    gl_Position = vec4((matrix * vec3(pos, 1.0)).xy + EDGE_NUDGE, 0.0, 1.0);
    texV = pos;
    colorV = colorVS;
    flickerV = flickerVS;
    imageV = uvec3(imageVS.x, imageVS.y & 255u, imageVS.y >> 8);
}
