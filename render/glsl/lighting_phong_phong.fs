/* Phong lighting model, calculated per fragment. */

uniform vec4 tavrel_MaterialDiffuseAlpha;
uniform vec3 tavrel_MaterialAmbient;
uniform vec3 tavrel_MaterialSpecular;
uniform float tavrel_MaterialShininess;
uniform vec3 tavrel_MaterialEmissive;
uniform vec3 tavrel_GlobalAmbient;
uniform vec4 tavrel_UnlitColor;

vec3 get_ambient_color(const in vec3 material_ambient)
{
  vec3 ambient = material_ambient;
  /* PLUG: material_light_ambient (ambient) */
  return ambient;
}

void calculate_lighting(out vec4 result, const in vec4 vertex_eye, const in vec3 normal_eye)
{
#ifdef LIT
  MaterialInfo material_info;
  material_info.ambient = tavrel_MaterialAmbient;
  /* PLUG: material_ambient (material_info.ambient) */
  material_info.specular = tavrel_MaterialSpecular;
  /* PLUG: material_specular (material_info.specular) */
  material_info.shininess = tavrel_MaterialShininess;
  /* PLUG: material_shininess (material_info.shininess) */
  material_info.diffuse_alpha = tavrel_apply_color_per_vertex(tavrel_MaterialDiffuseAlpha);
  main_texture_apply(material_info.diffuse_alpha, normal_eye);

  result = vec4(get_ambient_color(material_info.ambient) * tavrel_GlobalAmbient,
    material_info.diffuse_alpha.a);

  /* PLUG: add_light (result, vertex_eye, normal_eye, material_info) */
  /* PLUG: material_occlusion (result) */

  vec3 emissive = tavrel_MaterialEmissive;
  /* PLUG: material_emissive (emissive) */
  result.rgb += emissive;

  result.rgb = min(result.rgb, 1.0);
#else
  result = tavrel_UnlitColor;
  /* PLUG: material_emissive (result.rgb) */
  main_texture_apply(result, normal_eye);
#endif
}
