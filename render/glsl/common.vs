/* Vertex shader utilities: texture coordinates generated from the
   eye-space position and normal. */

vec2 tavrel_generate_tex_coords_sphere(const in vec4 vertex_eye, const in vec3 normal_eye)
{
  vec3 r = reflect(normalize(vec3(vertex_eye)), normal_eye);
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
  return r.xy / m + vec2(0.5, 0.5);
}

#ifdef TAVREL_NEEDS_MIRROR_PLANE_TEX_COORDS
uniform vec4 tavrel_NormalizedPlane;
uniform vec3 tavrel_CameraPositionOnPlane;
uniform vec3 tavrel_CameraSide;
uniform vec3 tavrel_CameraUp;
/* Left, bottom, width, height of the mirror's frustum on the plane. */
uniform vec4 tavrel_FrustumDimensions;

/* The coordinates of a world-space vertex in the texture of a plane mirror. */
vec3 tavrel_generate_tex_coords_mirror_plane(const in vec4 vertex_world)
{
  vec3 vertex = vertex_world.xyz / vertex_world.w;
  float d = -dot(tavrel_NormalizedPlane.xyz, vertex) - tavrel_NormalizedPlane.w;
  vec3 on_plane = vertex + tavrel_NormalizedPlane.xyz * d - tavrel_CameraPositionOnPlane;
  vec2 projected = vec2(dot(on_plane, tavrel_CameraSide), dot(on_plane, tavrel_CameraUp));
  return vec3(
    (projected.x - tavrel_FrustumDimensions.x) / tavrel_FrustumDimensions.z,
    (projected.y - tavrel_FrustumDimensions.y) / tavrel_FrustumDimensions.w,
    0.0);
}
#endif
