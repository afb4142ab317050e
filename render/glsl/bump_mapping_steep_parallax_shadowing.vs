/* Steep parallax bump mapping with self-shadowing, vertex part: the direction
   to light 0 in tangent space. With TAVREL_LIGHT0_POSITIONAL the light's
   position uniform is a point, else a direction. */

uniform vec3 tavrel_LightSource0Position;
/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */
varying vec3 tavrel_light_direction_tangent_space;

void PLUG_bump_mapping_parallax_tangent_space_calculations(const in vec4 vertex_eye, const in mat3 eye_to_tangent_space)
{
  vec3 light_dir = tavrel_LightSource0Position;
#ifdef TAVREL_LIGHT0_POSITIONAL
  light_dir -= vec3(vertex_eye);
#endif
  tavrel_light_direction_tangent_space = normalize(eye_to_tangent_space * light_dir);
}
