/* One light source of the Phong lighting model. The symbols LIGHT<Light>_...
   defined above it choose the kind of the light and its optional terms. */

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
#ifdef LIGHT<Light>_HAS_AMBIENT
uniform vec3 tavrel_LightSource<Light>AmbientColor;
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
  const in MaterialInfo material_info)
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
  /* Outside the cone the light adds nothing, not even its ambient term. */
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
