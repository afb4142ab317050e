/* The material as the Phong lighting model sees it. */
struct MaterialInfo
{
  vec4 diffuse_alpha;
  vec3 ambient;
  vec3 specular;
  float shininess;
};
