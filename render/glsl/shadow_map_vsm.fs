/* The shadow(...) function of variance shadow maps: the map holds the first
   two moments of the depth. Returns 1 where fully lit. */

float shadow(sampler2D shadowMap, const shadowsPrecision vec4 shadowMapCoord, const in float size)
{
  vec2 st = shadowMapCoord.st / shadowMapCoord.q;
  /* Outside the light's frustum: not lit. */
  if (st.s < 0.0 || st.s > 1.0 || st.t < 0.0 || st.t > 1.0)
    return 0.0;

  float distance_to_light = shadowMapCoord.z / shadowMapCoord.q;
  vec4 moments = texture2D(shadowMap, st);
  if (distance_to_light <= moments.x)
    return 1.0;

  float variance = moments.y - moments.x * moments.x;
  float d = moments.x - distance_to_light;
  return variance / (variance + d * d);
}
