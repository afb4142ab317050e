/* Phong shading fragment shader: lighting is calculated here, per fragment,
   from the interpolated eye-space position and normal. */

varying vec4 tavrel_vertex_eye;
varying vec3 tavrel_normal_eye;

/* PLUG-DECLARATIONS */

#ifdef COLOR_PER_VERTEX
  #ifdef COLOR_PER_VERTEX_RGB
  varying vec3 tavrel_ColorPerVertexFragment;
  #else
  varying vec4 tavrel_ColorPerVertexFragment;
  #endif
#endif

vec4 tavrel_apply_color_per_vertex(const in vec4 color)
{
#if defined(COLOR_PER_VERTEX_REPLACE) && defined(COLOR_PER_VERTEX_RGB)
  return vec4(tavrel_ColorPerVertexFragment, color.a);
#elif defined(COLOR_PER_VERTEX_REPLACE)
  return tavrel_ColorPerVertexFragment;
#elif defined(COLOR_PER_VERTEX_MODULATE) && defined(COLOR_PER_VERTEX_RGB)
  return vec4(tavrel_ColorPerVertexFragment * color.rgb, color.a);
#elif defined(COLOR_PER_VERTEX_MODULATE)
  return tavrel_ColorPerVertexFragment * color;
#else
  return color;
#endif
}

/* TAVREL-COMMON-CODE */

/* The textures of the shape, applied to the colour before lighting. */
void main_texture_apply(inout vec4 fragment_color, const in vec3 normal_eye)
{
  /* PLUG: main_texture_apply (fragment_color, normal_eye) */
  /* PLUG: texture_apply (fragment_color, normal_eye) */
}

/* TAVREL-LIGHTING-MODEL */

void main(void)
{
  vec3 normal_eye_fragment = normalize(tavrel_normal_eye);
#ifndef TAVREL_BUGGY_FRONT_FACING
  if (!gl_FrontFacing)
    normal_eye_fragment = -normal_eye_fragment;
#endif

  /* PLUG: fragment_eye_space (tavrel_vertex_eye, normal_eye_fragment) */

  vec4 fragment_color;
  calculate_lighting(fragment_color, tavrel_vertex_eye, normal_eye_fragment);

  /* PLUG: lighting_apply (fragment_color, tavrel_vertex_eye, normal_eye_fragment) */
  /* PLUG: steep_parallax_shadow_apply (fragment_color) */
  /* PLUG: fragment_modify (fragment_color) */

#if defined(TAVREL_GAMMA_CORRECTION) || defined(TAVREL_TONE_MAPPING)
  fragment_color.rgb = tavrel_linear_to_screen(fragment_color.rgb);
#endif

  /* PLUG: fog_apply (fragment_color, normal_eye_fragment) */

  gl_FragColor = fragment_color;
  /* PLUG: fragment_end (gl_FragColor) */
}
