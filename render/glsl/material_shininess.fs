void PLUG_material_shininess(inout float shininess)
{
  shininess *= {texture_query}.a;
}
