void PLUG_material_ambient(inout vec3 ambient)
{
  ambient *= tavrel_texture_color_to_linear({texture_query}.rgb);
}
