void PLUG_material_metallic_roughness(inout float metallic, inout float roughness)
{
  vec4 metallic_roughness = {texture_query};
  metallic *= metallic_roughness.b;
  roughness *= metallic_roughness.g;
}
