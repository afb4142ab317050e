/* SHADER-MOVE-TO-LAST */

/* The engine's part of every geometry shader: functions that pass a vertex of
   the input primitive on to the output, with the engine's varyings.
   The user's geometry code declares the layouts and main(), and calls them. */

/* PLUG-DECLARATIONS */

void geometryVertexSet(const int index)
{
  gl_Position = gl_in[index].gl_Position;
  /* PLUG: geometry_vertex_set (index) */
}

void geometryVertexZero()
{
  gl_Position = vec4(0.0);
  /* PLUG: geometry_vertex_zero () */
}

void geometryVertexAdd(const int index, const float scale)
{
  gl_Position += gl_in[index].gl_Position * scale;
  /* PLUG: geometry_vertex_add (index, scale) */
}
