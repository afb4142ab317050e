/* Unlit material, per fragment: the emissive colour and the textures. */

uniform vec4 tavrel_MaterialEmissiveAlpha;

void calculate_lighting(out vec4 result, const in vec4 vertex_eye, const in vec3 normal_eye)
{
  result = tavrel_apply_color_per_vertex(tavrel_MaterialEmissiveAlpha);
  main_texture_apply(result, normal_eye);
}
