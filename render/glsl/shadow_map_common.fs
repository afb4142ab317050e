/* The shadow(...) function of shadow maps with depth comparison. The
   sampling is chosen by PCF4, PCF4_BILINEAR or PCF16 defined above it
   (none of them: one comparison). Returns 1 where fully lit. */

#ifdef TAVREL_GLSL_VERSION_UPGRADE
  #define tavrel_shadow_compare_proj(map, coord) textureProj(map, coord)
  #define tavrel_shadow_compare(map, coord) texture(map, coord)
#else
  #define tavrel_shadow_compare_proj(map, coord) shadow2DProj(map, coord).r
  #define tavrel_shadow_compare(map, coord) shadow2D(map, coord).r
#endif

float shadow(sampler2DShadow shadowMap, const shadowsPrecision vec4 shadowMapCoord, const in float size)
{
  /* Behind the light. */
  if (shadowMapCoord.z < 0.0)
    return 0.0;

  /* Outside the light's frustum: lit. */
  vec2 st = shadowMapCoord.st / shadowMapCoord.q;
  if (st.s < 0.0 || st.s > 1.0 || st.t < 0.0 || st.t > 1.0)
    return 1.0;

#if defined(PCF4_BILINEAR)
  vec2 texel = st * size - vec2(0.5);
  vec2 corner = floor(texel);
  vec2 f = texel - corner;
  float depth = shadowMapCoord.z / shadowMapCoord.w;
  float s00 = tavrel_shadow_compare(shadowMap, vec3((corner + vec2(0.5, 0.5)) / size, depth));
  float s10 = tavrel_shadow_compare(shadowMap, vec3((corner + vec2(1.5, 0.5)) / size, depth));
  float s01 = tavrel_shadow_compare(shadowMap, vec3((corner + vec2(0.5, 1.5)) / size, depth));
  float s11 = tavrel_shadow_compare(shadowMap, vec3((corner + vec2(1.5, 1.5)) / size, depth));
  return mix(mix(s00, s10, f.x), mix(s01, s11, f.x), f.y);
#elif defined(PCF4)
  float offset = shadowMapCoord.w / size;
  return (
    tavrel_shadow_compare_proj(shadowMap, shadowMapCoord + vec4(-offset, -offset, 0.0, 0.0)) +
    tavrel_shadow_compare_proj(shadowMap, shadowMapCoord + vec4(-offset,  offset, 0.0, 0.0)) +
    tavrel_shadow_compare_proj(shadowMap, shadowMapCoord + vec4( offset,  offset, 0.0, 0.0)) +
    tavrel_shadow_compare_proj(shadowMap, shadowMapCoord + vec4( offset, -offset, 0.0, 0.0))
    ) / 4.0;
#elif defined(PCF16)
  float offset = shadowMapCoord.w / size;
  float sum = 0.0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      sum += tavrel_shadow_compare_proj(shadowMap, shadowMapCoord +
        vec4((float(i) - 1.5) * offset, (float(j) - 1.5) * offset, 0.0, 0.0));
  return sum / 16.0;
#else
  return tavrel_shadow_compare_proj(shadowMap, shadowMapCoord);
#endif
}
