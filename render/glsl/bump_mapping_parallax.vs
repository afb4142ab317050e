/* Parallax bump mapping, vertex part: the direction to the eye in tangent
   space. */

uniform mat4 tavrel_ModelViewMatrix;
/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */
varying vec3 tavrel_vertex_to_eye_in_tangent_space;

mat3 tavrel_transposed(const in mat3 m)
{
  return mat3(
    m[0][0], m[1][0], m[2][0],
    m[0][1], m[1][1], m[2][1],
    m[0][2], m[1][2], m[2][2]);
}

void PLUG_bump_mapping_tangent_space_calculations(const in vec4 vertex_eye, const in mat3 tangent_to_object_space)
{
  mat3 object_to_tangent_space = tavrel_transposed(tangent_to_object_space);
  /* The inverse of the rotation of the modelview matrix. */
  mat3 eye_to_object_space = tavrel_transposed(mat3(
    tavrel_ModelViewMatrix[0].xyz,
    tavrel_ModelViewMatrix[1].xyz,
    tavrel_ModelViewMatrix[2].xyz));
  mat3 eye_to_tangent_space = object_to_tangent_space * eye_to_object_space;
  tavrel_vertex_to_eye_in_tangent_space = normalize(eye_to_tangent_space * (-vec3(vertex_eye)));
  /* PLUG: bump_mapping_parallax_tangent_space_calculations (vertex_eye, eye_to_tangent_space) */
}
