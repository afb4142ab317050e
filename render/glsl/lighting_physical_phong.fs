/* Physical (metallic-roughness) lighting model, calculated per fragment:
   the reference model of glTF 2.0. */

uniform vec4 tavrel_MaterialBaseAlpha;
uniform float tavrel_MaterialMetallic;
uniform float tavrel_MaterialRoughness;
uniform vec3 tavrel_MaterialEmissive;
uniform vec4 tavrel_UnlitColor;

void calculate_lighting(out vec4 result, const in vec4 vertex_eye, const in vec3 normal_eye)
{
#ifdef LIT
  vec4 base_color_alpha = tavrel_apply_color_per_vertex(tavrel_MaterialBaseAlpha);
  main_texture_apply(base_color_alpha, normal_eye);
  result = vec4(0.0, 0.0, 0.0, base_color_alpha.a);
  vec3 view = normalize(-vec3(vertex_eye));

  float metallic = tavrel_MaterialMetallic;
  float perceptualRoughness = tavrel_MaterialRoughness;
  /* PLUG: material_metallic_roughness (metallic, perceptualRoughness) */
  metallic = clamp(metallic, 0.0, 1.0);
  perceptualRoughness = clamp(perceptualRoughness, 0.0, 1.0);

  vec3 f0 = vec3(0.04);
  MaterialInfo material_info;
  material_info.diffuse_color = base_color_alpha.rgb * (vec3(1.0) - f0) * (1.0 - metallic);
  material_info.specular_color = mix(f0, base_color_alpha.rgb, metallic);
  material_info.alpha_roughness = perceptualRoughness * perceptualRoughness;
  float reflectance = max(max(material_info.specular_color.r, material_info.specular_color.g),
    material_info.specular_color.b);
  material_info.reflectance0 = material_info.specular_color;
  material_info.reflectance90 = vec3(clamp(reflectance * 50.0, 0.0, 1.0));

  /* PLUG: add_light (result, vertex_eye, normal_eye, material_info, view) */
  /* PLUG: material_occlusion (result) */

  vec3 emissive = tavrel_MaterialEmissive;
  /* PLUG: material_emissive (emissive) */
  result.rgb += emissive;
#else
  result = tavrel_UnlitColor;
  /* PLUG: material_emissive (result.rgb) */
  main_texture_apply(result, normal_eye);
#endif
}
