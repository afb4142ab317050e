void PLUG_material_emissive(inout vec3 emissive)
{
  emissive *= tavrel_texture_color_to_linear({texture_query}.rgb);
}
