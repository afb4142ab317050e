/* Parallax bump mapping, fragment part: shifts the texture coordinates by the
   height in the normal map's alpha. With TAVREL_BUMP_MAPPING_PARALLAX_STEEP,
   steep parallax: the height is searched along the view ray. */

varying vec3 tavrel_vertex_to_eye_in_tangent_space;
uniform sampler2D tavrel_normal_map;
uniform float tavrel_parallax_bm_scale;

/* Where the steep search ended, for the self-shadowing code. */
float tavrel_parallax_height;
vec2 tavrel_parallax_tex_coord;

void PLUG_texture_coord_shift(inout vec2 tex_coord)
{
  vec3 v = normalize(tavrel_vertex_to_eye_in_tangent_space);
#ifdef TAVREL_BUMP_MAPPING_PARALLAX_STEEP
  float num_steps = mix(30.0, 10.0, v.z);
#ifdef TAVREL_BUGGY_BUMP_MAPPING_NUM_STEPS
  num_steps = clamp(num_steps, 10.0, 30.0);
#endif
  float step = 1.0 / num_steps;
  vec2 delta = -v.xy * tavrel_parallax_bm_scale / (v.z * num_steps);
  float height = 1.0;
  float map_height = texture2D(tavrel_normal_map, tex_coord).a;
  for (int i = 0; i < 32; i++) {
    if (map_height >= height)
      break;
    height -= step;
    tex_coord += delta;
    map_height = texture2D(tavrel_normal_map, tex_coord).a;
  }
  tavrel_parallax_height = height;
  tavrel_parallax_tex_coord = tex_coord;
#else
  float height = (texture2D(tavrel_normal_map, tex_coord).a - 0.5) * tavrel_parallax_bm_scale;
  tex_coord += height * v.xy;
#endif
}
