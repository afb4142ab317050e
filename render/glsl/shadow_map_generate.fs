/* Drawing into a shadow map: only the depth matters, except for variance shadow maps, which keep
   the depth and its square in the colour. With ALPHA_TEST transparent texels cast no shadow. */
#ifdef ALPHA_TEST
uniform sampler2D tavrel_texture_0;
varying vec2 tavrel_TexCoord0_XY;
#endif

void main(void)
{
  #ifdef ALPHA_TEST
  if (texture2D(tavrel_texture_0, tavrel_TexCoord0_XY).a < 0.5)
    discard;
  #endif
  #ifdef VARIANCE_SHADOW_MAPS
  float z = gl_FragCoord.z;
  gl_FragColor = vec4(z, z * z, 0.0, 1.0);
  #endif
}
