/* Skinned animation on the GPU: each vertex is moved by the weighted joint
   matrices of up to four joints. The joint matrices come from a uniform array
   (TAVREL_MAX_SKIN_JOINTS) or from a float texture (TAVREL_JOINT_TEXTURE),
   joint i in row i, its four columns in texels 0 to 3. */

attribute vec4 tavrel_SkinWeights0;
attribute vec4 tavrel_SkinJoints0;

#ifdef TAVREL_JOINT_TEXTURE
uniform sampler2D tavrel_JointTexture;

mat4 tavrel_joint_matrix(const in float joint)
{
  int row = int(joint);
  return mat4(
    texelFetch(tavrel_JointTexture, ivec2(0, row), 0),
    texelFetch(tavrel_JointTexture, ivec2(1, row), 0),
    texelFetch(tavrel_JointTexture, ivec2(2, row), 0),
    texelFetch(tavrel_JointTexture, ivec2(3, row), 0));
}
#else
uniform mat4 tavrel_JointMatrix[TAVREL_MAX_SKIN_JOINTS];

mat4 tavrel_joint_matrix(const in float joint)
{
  return tavrel_JointMatrix[int(joint)];
}
#endif

mat4 tavrel_skin_matrix;

void PLUG_vertex_object_space_change(inout vec4 vertex_object, inout vec3 normal_object)
{
  if (tavrel_SkinWeights0 == vec4(0.0))
    tavrel_skin_matrix = tavrel_joint_matrix(0.0);
  else
    tavrel_skin_matrix =
      tavrel_joint_matrix(tavrel_SkinJoints0.x) * tavrel_SkinWeights0.x +
      tavrel_joint_matrix(tavrel_SkinJoints0.y) * tavrel_SkinWeights0.y +
      tavrel_joint_matrix(tavrel_SkinJoints0.z) * tavrel_SkinWeights0.z +
      tavrel_joint_matrix(tavrel_SkinJoints0.w) * tavrel_SkinWeights0.w;
  vertex_object = tavrel_skin_matrix * vertex_object;
  normal_object = mat3(
    tavrel_skin_matrix[0].xyz,
    tavrel_skin_matrix[1].xyz,
    tavrel_skin_matrix[2].xyz) * normal_object;
}

void PLUG_tangent_object_space(inout vec3 tangent_object)
{
  tangent_object = mat3(
    tavrel_skin_matrix[0].xyz,
    tavrel_skin_matrix[1].xyz,
    tavrel_skin_matrix[2].xyz) * tangent_object;
}
