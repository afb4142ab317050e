/* Phong lighting model, calculated per vertex. */

uniform vec4 tavrel_MaterialDiffuseAlpha;
uniform vec3 tavrel_MaterialAmbient;
uniform vec3 tavrel_MaterialSpecular;
uniform float tavrel_MaterialShininess;
uniform vec3 tavrel_MaterialEmissive;
uniform vec3 tavrel_GlobalAmbient;
uniform vec4 tavrel_UnlitColor;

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

  result = vec4(material_info.ambient * tavrel_GlobalAmbient, material_info.diffuse_alpha.a);

  /* PLUG: add_light (result, vertex_eye, normal_eye, material_info) */

  result.rgb += tavrel_MaterialEmissive;
  result.rgb = min(result.rgb, 1.0);
#else
  result = tavrel_UnlitColor;
#endif
}
