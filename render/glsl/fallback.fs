/* Used when the shape's own program does not link: every fragment magenta. */
void main(void)
{
  gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
