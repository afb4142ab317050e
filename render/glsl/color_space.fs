/* Colour-space conversions: textures from sRGB to linear when gamma
   correction is on, and the final colour to the screen, with tone mapping. */

const float tavrel_gamma = 2.2;

vec3 tavrel_texture_color_to_linear(const in vec3 srgb_color)
{
#ifdef TAVREL_GAMMA_CORRECTION
  return pow(srgb_color, vec3(tavrel_gamma));
#else
  return srgb_color;
#endif
}

vec4 tavrel_texture_color_to_linear(const in vec4 srgb_color)
{
#ifdef TAVREL_GAMMA_CORRECTION
  return vec4(pow(srgb_color.rgb, vec3(tavrel_gamma)), srgb_color.a);
#else
  return srgb_color;
#endif
}

#ifdef TAVREL_TONE_MAPPING_UNCHARTED
/* The filmic curve of Uncharted 2 (John Hable). */
vec3 tavrel_uncharted_curve(const in vec3 x)
{
  const float A = 0.15;
  const float B = 0.50;
  const float C = 0.10;
  const float D = 0.20;
  const float E = 0.02;
  const float F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
#endif

vec3 tavrel_linear_to_screen(const in vec3 color)
{
#if defined(TAVREL_TONE_MAPPING_UNCHARTED)
  vec3 c = tavrel_uncharted_curve(color * 2.0) * (1.0 / tavrel_uncharted_curve(vec3(11.2)));
  #ifdef TAVREL_GAMMA_CORRECTION
  c = pow(c, vec3(1.0 / tavrel_gamma));
  #endif
  return c;
#elif defined(TAVREL_TONE_MAPPING_HEJLRICHARD)
  vec3 x = max(vec3(0.0), color - vec3(0.004));
  vec3 c = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
  #ifndef TAVREL_GAMMA_CORRECTION
  /* The curve includes the gamma: undo it when gamma correction is off. */
  c = pow(c, vec3(tavrel_gamma));
  #endif
  return c;
#elif defined(TAVREL_TONE_MAPPING_ACES)
  vec3 c = clamp((color * (2.51 * color + 0.03)) / (color * (2.43 * color + 0.59) + 0.14), 0.0, 1.0);
  #ifdef TAVREL_GAMMA_CORRECTION
  c = pow(c, vec3(1.0 / tavrel_gamma));
  #endif
  return c;
#elif defined(TAVREL_GAMMA_CORRECTION)
  return pow(color, vec3(1.0 / tavrel_gamma));
#else
  return color;
#endif
}
