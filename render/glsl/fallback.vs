/* Used when the shape's own program does not link: position only. */
uniform mat4 tavrel_ModelViewMatrix;
uniform mat4 tavrel_ProjectionMatrix;
attribute vec4 tavrel_Vertex;

void main(void)
{
  gl_Position = tavrel_ProjectionMatrix * (tavrel_ModelViewMatrix * tavrel_Vertex);
}
