/* Bump mapping, fragment part: the normal from the normal map, in tangent
   space, taken to eye space. */

varying mat3 tavrel_tangent_to_eye_space;
varying vec4 tavrel_TexCoord<NormalMapTextureCoordinatesId>;
uniform sampler2D tavrel_normal_map;
uniform float tavrel_normalScale;

vec2 texture_coord_shifted(in vec2 tex_coord);

void PLUG_fragment_eye_space(const in vec4 vertex_eye, inout vec3 normal_eye_fragment)
{
  vec2 coord = texture_coord_shifted(tavrel_TexCoord<NormalMapTextureCoordinatesId>.st);
  vec3 normal_tangent = texture2D(tavrel_normal_map, coord).rgb * 2.0 - vec3(1.0);
  normal_tangent.xy *= tavrel_normalScale;
#ifndef TAVREL_BUGGY_FRONT_FACING
  if (!gl_FrontFacing)
    normal_tangent.z = -normal_tangent.z;
#endif
  normal_eye_fragment = normalize(tavrel_tangent_to_eye_space * normal_tangent);
}
