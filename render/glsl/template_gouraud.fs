/* Gouraud shading fragment shader: the colour comes lit from the vertex
   shader; textures, fog and the other per-fragment features apply here. */

varying vec4 tavrel_Color;

/* PLUG-DECLARATIONS */

/* TAVREL-COMMON-CODE */

void main(void)
{
  vec4 fragment_color = tavrel_Color;
  /* Lighting was done per vertex: the normal given to the texture plugs is zero. */
  vec3 normal_eye_fragment = vec3(0.0);
  /* PLUG: main_texture_apply (fragment_color, normal_eye_fragment) */
  /* PLUG: texture_apply (fragment_color, normal_eye_fragment) */
  /* PLUG: steep_parallax_shadow_apply (fragment_color) */
  /* PLUG: fragment_modify (fragment_color) */

#if defined(TAVREL_GAMMA_CORRECTION) || defined(TAVREL_TONE_MAPPING)
  fragment_color.rgb = tavrel_linear_to_screen(fragment_color.rgb);
#endif

  /* PLUG: fog_apply (fragment_color, normal_eye_fragment) */

  gl_FragColor = fragment_color;
  /* PLUG: fragment_end (gl_FragColor) */
}
