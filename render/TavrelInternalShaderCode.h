// The GLSL texts of render/glsl/, compiled into the program (line breaks as CR LF): each named
// after its file, "." replaced by "_". The build makes their definitions.
#pragma once

#include <string_view>

namespace tavrel::glsl {

// The last underscore of a name stands for the dot: this one comes from bump_mapping.fs. The
// extern is needed because a const at namespace scope is otherwise local to each source file and
// would need its value here.
extern const std::string_view bump_mapping_fs;
extern const std::string_view bump_mapping_vs;
extern const std::string_view bump_mapping_parallax_fs;
extern const std::string_view bump_mapping_parallax_vs;
extern const std::string_view bump_mapping_steep_parallax_shadowing_fs;
extern const std::string_view bump_mapping_steep_parallax_shadowing_vs;
extern const std::string_view color_space_fs;
extern const std::string_view common_fs;
extern const std::string_view common_vs;
extern const std::string_view eye_world_space_glsl;
extern const std::string_view fallback_fs;
extern const std::string_view fallback_vs;
extern const std::string_view geometry_default_gs;
// A view is a pointer with a length and promises no closing zero, so hand GL the size together
// with the data.
extern const std::string_view light_phong_glsl;
extern const std::string_view light_physical_glsl;
extern const std::string_view light_scale_glsl;
extern const std::string_view light_uniforms_glsl;
extern const std::string_view lighting_phong_declarations_glsl;
// The phong, physical and unlit groups each have a gouraud_vs and a phong_fs text, but only phong
// and physical have a declarations text, so code choosing texts by group cannot expect one for
// unlit.
extern const std::string_view lighting_phong_gouraud_vs;
extern const std::string_view lighting_phong_phong_fs;
extern const std::string_view lighting_physical_declarations_glsl;
extern const std::string_view lighting_physical_gouraud_vs;
extern const std::string_view lighting_physical_phong_fs;
extern const std::string_view lighting_unlit_gouraud_vs;
extern const std::string_view lighting_unlit_phong_fs;
extern const std::string_view material_ambient_fs;
extern const std::string_view material_emissive_fs;
extern const std::string_view material_metallic_roughness_fs;
extern const std::string_view material_occlusion_fs;
extern const std::string_view material_shininess_fs;
extern const std::string_view material_specular_fs;
extern const std::string_view material_texture_declarations_fs;
extern const std::string_view screen_effect_library_glsl;
extern const std::string_view screen_effect_vs;
extern const std::string_view shadow_map_common_fs;
extern const std::string_view shadow_map_generate_fs;
extern const std::string_view shadow_map_generate_vs;
extern const std::string_view shadow_map_precision_fs;
extern const std::string_view shadow_map_vsm_fs;
extern const std::string_view skin_vs;
// A name declared here without a definition goes unnoticed until something uses it, and then fails
// at link time.
extern const std::string_view template_gouraud_fs;
extern const std::string_view template_gouraud_vs;
extern const std::string_view template_phong_fs;
extern const std::string_view template_phong_vs;

}  // namespace tavrel::glsl
