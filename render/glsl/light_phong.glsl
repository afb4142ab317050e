/* One light source of the Phong lighting model, after the light's uniforms. */

void PLUG_add_light(inout vec4 color,
  const in vec4 vertex_eye,
  const in vec3 normal_eye,
  const in MaterialInfo material_info)
{
<LightScale>
  vec3 term = vec3(0.0);
#ifdef LIGHT<Light>_HAS_AMBIENT
  term += tavrel_LightSource<Light>AmbientColor * material_info.ambient;
#endif

  float diffuse_factor = max(dot(normal_eye, light_dir), 0.0);
  vec3 diffuse = tavrel_LightSource<Light>Color * material_info.diffuse_alpha.rgb;
#ifdef LIGHT<Light>_TYPE_ENVIRONMENT
  diffuse *= textureCube(diffuseTexture, light_dir).rgb;
#endif
  term += diffuse * diffuse_factor;

#ifdef LIGHT<Light>_HAS_SPECULAR
  if (diffuse_factor != 0.0) {
    vec3 half_vector = normalize(light_dir - normalize(vec3(vertex_eye)));
    vec3 specular = tavrel_LightSource<Light>Color * material_info.specular;
#ifdef LIGHT<Light>_TYPE_ENVIRONMENT
    specular *= textureCube(specularTexture, light_dir).rgb;
#endif
    term += specular * pow(max(dot(half_vector, normal_eye), 0.0), material_info.shininess);
  }
#endif

  color.rgb += term * scale;
}
