/* Fragment shader utilities shared by both shadings. */

/* Defined by the colour-space library. */
vec3 tavrel_texture_color_to_linear(const in vec3 srgb_color);
vec4 tavrel_texture_color_to_linear(const in vec4 srgb_color);
vec3 tavrel_linear_to_screen(const in vec3 color);

/* The coordinates of the main texture, shifted by parallax bump mapping
   and other code plugged here. */
vec2 texture_coord_shifted(in vec2 tex_coord)
{
  /* PLUG: texture_coord_shift (tex_coord) */
  return tex_coord;
}
