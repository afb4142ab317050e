/* A texture of the material: {uniform_texture_name}. */
uniform {texture_sampler_type} {uniform_texture_name};
varying vec4 {coord_name};
vec3 tavrel_texture_color_to_linear(const in vec3 srgb_color);
vec4 tavrel_texture_color_to_linear(const in vec4 srgb_color);
