/* The camera matrices, and conversions between world and eye space.
   Request with the shader library "tavrel-shader:/EyeWorldSpace.glsl". */

uniform mat4 tavrel_CameraMatrix;
uniform mat4 tavrel_CameraInverseMatrix;
uniform mat3 tavrel_CameraRotationMatrix;
uniform mat3 tavrel_CameraRotationInverseMatrix;

vec4 position_world_to_eye_space(const in vec4 position_world)
{
  return tavrel_CameraMatrix * position_world;
}

vec4 position_eye_to_world_space(const in vec4 position_eye)
{
  return tavrel_CameraInverseMatrix * position_eye;
}

vec3 direction_world_to_eye_space(const in vec3 direction_world)
{
  return tavrel_CameraRotationMatrix * direction_world;
}

vec3 direction_eye_to_world_space(const in vec3 direction_eye)
{
  return tavrel_CameraRotationInverseMatrix * direction_eye;
}
