/* Phong shading vertex shader: passes the eye-space position and normal on;
   lighting is calculated per fragment. */

/* PLUG-DECLARATIONS-EARLY */

uniform mat4 tavrel_ModelViewMatrix;
uniform mat4 tavrel_ProjectionMatrix;
uniform mat3 tavrel_NormalMatrix;

attribute vec4 tavrel_Vertex;
#ifdef TAVREL_HAS_NORMALS
attribute vec3 tavrel_Normal;
#endif

/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */
varying vec4 tavrel_vertex_eye;
/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */
varying vec3 tavrel_normal_eye;

/* PLUG-DECLARATIONS */

#ifdef COLOR_PER_VERTEX
  #ifdef COLOR_PER_VERTEX_RGB
  attribute vec3 tavrel_ColorPerVertex;
  varying vec3 tavrel_ColorPerVertexFragment;
  #else
  attribute vec4 tavrel_ColorPerVertex;
  varying vec4 tavrel_ColorPerVertexFragment;
  #endif
#endif

/* TAVREL-COMMON-CODE */

/* TAVREL-MAIN-BEGIN */
void main(void)
{
  vec4 vertex_object = tavrel_Vertex;
#ifdef TAVREL_HAS_NORMALS
  vec3 normal_object = tavrel_Normal;
#else
  vec3 normal_object = vec3(0.0, 0.0, 1.0);
#endif

  /* PLUG: vertex_object_space_change (vertex_object, normal_object) */
  /* PLUG: vertex_object_space (vertex_object, normal_object) */

  tavrel_vertex_eye = tavrel_ModelViewMatrix * vertex_object;
#ifdef TAVREL_HAS_NORMALS
  tavrel_normal_eye = normalize(tavrel_NormalMatrix * normal_object);
#else
  tavrel_normal_eye = vec3(0.0, 0.0, 1.0);
#endif

  /* PLUG: vertex_eye_space (tavrel_vertex_eye, tavrel_normal_eye) */
  /* PLUG: vertex_eye_space_extended (tavrel_vertex_eye, tavrel_normal_eye, normal_object) */

#ifdef COLOR_PER_VERTEX
  tavrel_ColorPerVertexFragment = tavrel_ColorPerVertex;
#endif

  gl_Position = tavrel_ProjectionMatrix * tavrel_vertex_eye;
}
/* TAVREL-MAIN-END */
