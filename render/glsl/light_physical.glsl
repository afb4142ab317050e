/* One light source of the physical (metallic-roughness) lighting model, after the light's
   uniforms. */

void PLUG_add_light(inout vec4 color,
  const in vec4 vertex_eye,
  const in vec3 normal_eye,
  const in MaterialInfo material_info,
  const in vec3 view)
{
<LightScale>
  vec3 half_vector = normalize(light_dir + view);
  float NdotL = clamp(dot(normal_eye, light_dir), 0.0, 1.0);
  float NdotV = clamp(dot(normal_eye, view), 0.0, 1.0);
  float NdotH = clamp(dot(normal_eye, half_vector), 0.0, 1.0);
  float VdotH = clamp(dot(view, half_vector), 0.0, 1.0);
  if (NdotL == 0.0 && NdotV == 0.0)
    return;

  vec3 fresnel = material_info.reflectance0 +
    (material_info.reflectance90 - material_info.reflectance0) * pow(1.0 - VdotH, 5.0);

  float a2 = material_info.alpha_roughness * material_info.alpha_roughness;
  float visibility_sum =
    NdotL * sqrt(NdotV * NdotV * (1.0 - a2) + a2) +
    NdotV * sqrt(NdotL * NdotL * (1.0 - a2) + a2);
  float visibility = visibility_sum > 0.0 ? 0.5 / visibility_sum : 0.0;

  float f = (NdotH * a2 - NdotH) * NdotH + 1.0;
  float distribution = a2 / (3.14159265358979 * f * f);

  vec3 diffuse_term = (vec3(1.0) - fresnel) * material_info.diffuse_color / 3.14159265358979;
  vec3 specular_term = fresnel * visibility * distribution;
#ifdef LIGHT<Light>_TYPE_ENVIRONMENT
  diffuse_term *= textureCube(diffuseTexture, light_dir).rgb;
  specular_term *= textureCube(specularTexture, light_dir).rgb;
#endif

  color.rgb += tavrel_LightSource<Light>Color * NdotL * (diffuse_term + specular_term) * scale;
}
