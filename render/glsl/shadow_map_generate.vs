/* Drawing into a shadow map: the position, and with ALPHA_TEST the coordinates of the texture
   whose alpha decides which fragments cast shadows. */
uniform mat4 tavrel_ModelViewMatrix;
uniform mat4 tavrel_ProjectionMatrix;
attribute vec4 tavrel_Vertex;

#ifdef ALPHA_TEST
attribute vec4 tavrel_MultiTexCoord0;
varying vec2 tavrel_TexCoord0_XY;
#endif

void main(void)
{
  #ifdef ALPHA_TEST
  tavrel_TexCoord0_XY = tavrel_MultiTexCoord0.xy;
  #endif
  gl_Position = tavrel_ProjectionMatrix * (tavrel_ModelViewMatrix * tavrel_Vertex);
}
