void PLUG_material_specular(inout vec3 specular)
{
  specular *= tavrel_texture_color_to_linear({texture_query}.rgb);
}
