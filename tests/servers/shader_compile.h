#ifndef QV_TEST_SHADER_COMPILE_H
#define QV_TEST_SHADER_COMPILE_H

// Compiles shader source as the shader resource does: under the mode its
// "shader_type" names (spatial when it names none known), with that mode's
// built-ins and render modes.

#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <string>

inline RedoruRezize::ShaderMode shader_mode_of(const String &p_code) {
	const String type = ShaderLanguage::get_shader_type(p_code);
	if (type == "canvas_item") {
		return RedoruRezize::SHADER_CANVAS_ITEM;
	}
	return type == "particles" ? RedoruRezize::SHADER_PARTICLES : RedoruRezize::SHADER_SPATIAL;
}

inline Error compile_shader(ShaderLanguage &p_language, ShaderTypes &p_types, const std::string &p_code) {
	String code;
	code.parse_utf8(p_code.c_str());
	const RedoruRezize::ShaderMode mode = shader_mode_of(code);
	return p_language.compile(code, p_types.get_stage_functions(mode), p_types.get_render_modes(mode), p_types.get_type_names());
}

#endif // QV_TEST_SHADER_COMPILE_H
