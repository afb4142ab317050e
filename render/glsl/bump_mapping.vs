/* Bump mapping, vertex part: the tangent frame of the vertex. */

attribute vec4 tavrel_Tangent;
uniform mat3 tavrel_NormalMatrix;
/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */
varying mat3 tavrel_tangent_to_eye_space;

void PLUG_vertex_eye_space_extended(const in vec4 vertex_eye, const in vec3 normal_eye, const in vec3 normal_object)
{
  vec3 tangent_object = tavrel_Tangent.xyz;
  /* PLUG: tangent_object_space (tangent_object) */
  vec3 bitangent_object = cross(normal_object, tangent_object) * tavrel_Tangent.w;
  mat3 tavrel_tangent_to_object_space = mat3(tangent_object, bitangent_object, normal_object);
  tavrel_tangent_to_eye_space = tavrel_NormalMatrix * tavrel_tangent_to_object_space;
  /* PLUG: bump_mapping_tangent_space_calculations (vertex_eye, tavrel_tangent_to_object_space) */
}
