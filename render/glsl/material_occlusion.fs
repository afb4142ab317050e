uniform float tavrel_MaterialOcclusionStrength;

void PLUG_material_occlusion(inout vec4 color)
{
  color.rgb = mix(color.rgb, color.rgb * {texture_query}.r, tavrel_MaterialOcclusionStrength);
}
