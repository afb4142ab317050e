/* Gouraud shading vertex shader: lighting is calculated here, per vertex,
   and the resulting colour is interpolated by the fragment shader. */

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
/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */
varying vec4 tavrel_Color;

/* PLUG-DECLARATIONS */

#ifdef COLOR_PER_VERTEX
  #ifdef COLOR_PER_VERTEX_RGB
  attribute vec3 tavrel_ColorPerVertex;
  #else
  attribute vec4 tavrel_ColorPerVertex;
  #endif
#endif

vec4 tavrel_apply_color_per_vertex(const in vec4 color)
{
#if defined(COLOR_PER_VERTEX_REPLACE) && defined(COLOR_PER_VERTEX_RGB)
  return vec4(tavrel_ColorPerVertex, color.a);
#elif defined(COLOR_PER_VERTEX_REPLACE)
  return tavrel_ColorPerVertex;
#elif defined(COLOR_PER_VERTEX_MODULATE) && defined(COLOR_PER_VERTEX_RGB)
  return vec4(tavrel_ColorPerVertex * color.rgb, color.a);
#elif defined(COLOR_PER_VERTEX_MODULATE)
  return tavrel_ColorPerVertex * color;
#else
  return color;
#endif
}

/* TAVREL-COMMON-CODE */

/* TAVREL-LIGHTING-MODEL */

/* TAVREL-MAIN-BEGIN */
void main(void)
{
#ifdef TAVREL_BUGGY_GLSL_READ_VARYING
  /* Some drivers read wrong values back from varyings written in this shader:
     work on local copies, write the varyings once at the end. */
  vec4 tavrel_local_vertex_eye;
  vec3 tavrel_local_normal_eye;
  vec4 tavrel_local_Color;
  #define tavrel_vertex_eye tavrel_local_vertex_eye
  #define tavrel_normal_eye tavrel_local_normal_eye
  #define tavrel_Color tavrel_local_Color
#endif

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

  calculate_lighting(tavrel_Color, tavrel_vertex_eye, tavrel_normal_eye);
  /* PLUG: lighting_apply (tavrel_Color, tavrel_vertex_eye, tavrel_normal_eye) */

  gl_Position = tavrel_ProjectionMatrix * tavrel_vertex_eye;

#ifdef TAVREL_BUGGY_GLSL_READ_VARYING
  #undef tavrel_vertex_eye
  #undef tavrel_normal_eye
  #undef tavrel_Color
  tavrel_vertex_eye = tavrel_local_vertex_eye;
  tavrel_normal_eye = tavrel_local_normal_eye;
  tavrel_Color = tavrel_local_Color;
#endif
}
/* TAVREL-MAIN-END */
