  /* The direction to the light and the scale of its contribution (spot cone, attenuation,
     radius), shared by the lighting models. */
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
