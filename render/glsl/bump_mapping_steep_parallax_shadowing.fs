/* Steep parallax bump mapping with self-shadowing, fragment part: from where
   the steep search ended, walks towards light 0; a height above the point
   shadows it. */

varying vec3 tavrel_light_direction_tangent_space;
uniform sampler2D tavrel_normal_map;
uniform float tavrel_parallax_bm_scale;

float tavrel_parallax_height;
vec2 tavrel_parallax_tex_coord;

void PLUG_steep_parallax_shadow_apply(inout vec4 fragment_color)
{
  vec3 light = normalize(tavrel_light_direction_tangent_space);
  float num_steps = mix(30.0, 10.0, light.z);
  float step = 1.0 / num_steps;
  vec2 delta = light.xy * tavrel_parallax_bm_scale / (light.z * num_steps);
  float height = tavrel_parallax_height + step;
  vec2 coord = tavrel_parallax_tex_coord + delta;
  float map_height = texture2D(tavrel_normal_map, coord).a;
  for (int i = 0; i < 32; i++) {
    if (!(map_height < height && height < 1.0))
      break;
    height += step;
    coord += delta;
    map_height = texture2D(tavrel_normal_map, coord).a;
  }
  if (map_height >= height)
    fragment_color.rgb /= 2.0;
}
