/* One light source of the physical (metallic-roughness) lighting model.
   The symbols LIGHT<Light>_... defined above it choose the kind of the light. */

uniform vec3 tavrel_LightSource<Light>Color;
#if defined(LIGHT<Light>_TYPE_PUNCTUAL)
uniform vec3 tavrel_LightSource<Light>Position;
#endif
#ifdef LIGHT<Light>_TYPE_SPOT
uniform vec3 tavrel_LightSource<Light>SpotDirection;
uniform float tavrel_LightSource<Light>SpotCosCutoff;
#ifdef LIGHT<Light>_HAS_BEAM_WIDTH
uniform float tavrel_LightSource<Light>BeamWidth;
uniform float tavrel_LightSource<Light>SpotCutoff;
#endif
#ifdef LIGHT<Light>_HAS_SPOT_EXPONENT
uniform float tavrel_LightSource<Light>SpotExponent;
#endif
#endif
#ifdef LIGHT<Light>_HAS_ATTENUATION
uniform vec3 tavrel_LightSource<Light>Attenuation;
#endif
#ifdef LIGHT<Light>_HAS_RADIUS
uniform float tavrel_LightSource<Light>Radius;
#endif
#ifdef LIGHT<Light>_TYPE_ENVIRONMENT
uniform samplerCube diffuseTexture;
uniform samplerCube specularTexture;
#endif

void PLUG_add_light(inout vec4 color,
  const in vec4 vertex_eye,
  const in vec3 normal_eye,
  const in MaterialInfo material_info,
  const in vec3 view)
{
  vec3 light_dir;
#if defined(LIGHT<Light>_TYPE_POSITIONAL)
  light_dir = tavrel_LightSource<Light>Position - vec3(vertex_eye);
  float distance_to_light = length(light_dir);
  light_dir /= distance_to_light;
#elif defined(LIGHT<Light>_TYPE_ENVIRONMENT)
  light_dir = normal_eye;
#else
  light_dir = normalize(tavrel_LightSource<Light>Position);
#endif

#ifdef LIGHT<Light>_TYPE_SPOT
  float spot_cos = dot(normalize(tavrel_LightSource<Light>SpotDirection), -light_dir);
  if (spot_cos < tavrel_LightSource<Light>SpotCosCutoff)
    return;
#endif

  float scale = 1.0;
  /* PLUG: light_scale (scale, normal_eye, light_dir) */

#ifdef LIGHT<Light>_TYPE_SPOT
#ifdef LIGHT<Light>_HAS_BEAM_WIDTH
  if (tavrel_LightSource<Light>BeamWidth < tavrel_LightSource<Light>SpotCutoff)
    scale *= clamp(
      (acos(spot_cos) - tavrel_LightSource<Light>SpotCutoff) /
      (tavrel_LightSource<Light>BeamWidth - tavrel_LightSource<Light>SpotCutoff),
      0.0, 1.0);
#endif
#ifdef LIGHT<Light>_HAS_SPOT_EXPONENT
  scale *= pow(spot_cos, tavrel_LightSource<Light>SpotExponent);
#endif
#endif

#ifdef LIGHT<Light>_HAS_ATTENUATION
  scale /= max(1.0,
    tavrel_LightSource<Light>Attenuation.x +
    tavrel_LightSource<Light>Attenuation.y * distance_to_light +
    tavrel_LightSource<Light>Attenuation.z * distance_to_light * distance_to_light);
#endif

#ifdef LIGHT<Light>_HAS_RADIUS
  if (distance_to_light >= tavrel_LightSource<Light>Radius)
    scale = 0.0;
#endif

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
