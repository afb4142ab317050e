/* The material as the physical (metallic-roughness) lighting model sees it. */
struct MaterialInfo
{
  vec3 diffuse_color;
  vec3 specular_color;
  vec3 reflectance0;
  vec3 reflectance90;
  float alpha_roughness;
};
