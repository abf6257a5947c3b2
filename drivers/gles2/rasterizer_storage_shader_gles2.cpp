#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "drivers/gles2/rasterizer_canvas_gles2.h"

namespace {

struct ShaderStorageModeValue {
	const char *render_mode;
	int value;
};

const ShaderStorageModeValue CANVAS_BLEND_MODES[] = {
	{ "blend_mix", 0 }, { "blend_add", 1 }, { "blend_sub", 2 }, { "blend_mul", 3 }, { "blend_premul_alpha", 4 }
};
const ShaderStorageModeValue SPATIAL_BLEND_MODES[] = { { "blend_mix", 0 }, { "blend_add", 1 }, { "blend_sub", 2 }, { "blend_mul", 3 } };
const ShaderStorageModeValue SPATIAL_DEPTH_MODES[] = {
	{ "depth_draw_opaque", 0 }, { "depth_draw_always", 1 }, { "depth_draw_never", 2 }, { "depth_draw_alpha_prepass", 3 }
};
const ShaderStorageModeValue SPATIAL_CULL_MODES[] = { { "cull_front", 0 }, { "cull_back", 1 }, { "cull_disabled", 2 } };

template <size_t N>
void shader_storage_values(ShaderCompilerGLES2::IdentifierActions &r_actions, int *p_field, const ShaderStorageModeValue (&p_rows)[N]) {
	for (const ShaderStorageModeValue &row : p_rows) {
		r_actions.render_mode_value_targets[row.render_mode] = Pair<int *, int>(p_field, row.value);
	}
}

} // namespace

void RasterizerStorageGLES2::_fill_shader_actions(Shader *p_shader) {
	if (p_shader->mode == RedoruRezize::SHADER_CANVAS_ITEM) {
		Shader::CanvasItem &c = p_shader->canvas_item;
		c = Shader::CanvasItem();
		ShaderCompilerGLES2::IdentifierActions &a = programs.actions_canvas;
		a = ShaderCompilerGLES2::IdentifierActions();
		shader_storage_values(a, &c.blend_mode, CANVAS_BLEND_MODES);
		a.render_mode_value_targets["unshaded"] = Pair<int *, int>(&c.light_mode, Shader::LIGHT_MODE_UNSHADED);
		a.render_mode_value_targets["light_only"] = Pair<int *, int>(&c.light_mode, Shader::LIGHT_MODE_LIGHT_ONLY);
		a.usage_flag_targets["SCREEN_UV"] = &c.uses_screen_uv;
		a.usage_flag_targets["SCREEN_PIXEL_SIZE"] = &c.uses_screen_uv;
		a.usage_flag_targets["SCREEN_TEXTURE"] = &c.uses_screen_texture;
		a.usage_flag_targets["TIME"] = &c.uses_time;
		a.usage_flag_targets["MODULATE"] = &c.uses_modulate;
		a.usage_flag_targets["COLOR"] = &c.uses_color;
		a.usage_flag_targets["VERTEX"] = &c.uses_vertex;
		a.uniform_table = &p_shader->uniforms;
		return;
	}
	Shader::Spatial &s = p_shader->spatial;
	s = Shader::Spatial();
	ShaderCompilerGLES2::IdentifierActions &a = programs.actions_scene;
	a = ShaderCompilerGLES2::IdentifierActions();
	shader_storage_values(a, &s.blend_mode, SPATIAL_BLEND_MODES);
	shader_storage_values(a, &s.depth_draw_mode, SPATIAL_DEPTH_MODES);
	shader_storage_values(a, &s.cull_mode, SPATIAL_CULL_MODES);
	a.render_mode_flag_targets["unshaded"] = &s.unshaded;
	a.render_mode_flag_targets["depth_test_disable"] = &s.depth_test_disabled;
	a.render_mode_flag_targets["vertex_lighting"] = &s.vertex_lighting;
	a.render_mode_flag_targets["world_vertex_coords"] = &s.world_vertex_coords;
	a.render_mode_flag_targets["ensure_correct_normals"] = &s.ensure_correct_normals;
	a.usage_flag_targets["ALPHA"] = &s.uses_alpha;
	a.usage_flag_targets["ALPHA_SCISSOR"] = &s.uses_alpha_scissor;
	a.usage_flag_targets["SSS_STRENGTH"] = &s.uses_sss_strength;
	a.usage_flag_targets["DISCARD"] = &s.uses_discard;
	a.usage_flag_targets["SCREEN_TEXTURE"] = &s.uses_screen_texture;
	a.usage_flag_targets["DEPTH_TEXTURE"] = &s.uses_depth_texture;
	a.usage_flag_targets["TIME"] = &s.uses_time;
	a.usage_flag_targets["TANGENT"] = &s.uses_tangent;
	a.usage_flag_targets["NORMALMAP"] = &s.uses_tangent;
	a.write_flag_targets["MODELVIEW_MATRIX"] = &s.writes_modelview_or_projection;
	a.write_flag_targets["PROJECTION_MATRIX"] = &s.writes_modelview_or_projection;
	a.write_flag_targets["VERTEX"] = &s.writes_vertex;
	a.uniform_table = &p_shader->uniforms;
}

void RasterizerStorageGLES2::shader_set_code(RID p_shader, const String &p_code) {
	RasterizerStorageRecording::shader_set_code(p_shader, p_code);
	if (!_get(p_shader, KIND_SHADER)) {
		return;
	}
	Shader &shader = gl_shaders[p_shader];
	const String type = ShaderLanguage::get_shader_type(p_code);
	RedoruRezize::ShaderMode mode = RedoruRezize::SHADER_SPATIAL;
	if (type == "canvas_item") {
		mode = RedoruRezize::SHADER_CANVAS_ITEM;
	} else if (type == "particles") {
		mode = RedoruRezize::SHADER_PARTICLES;
	}
	ShaderGLES2 *program = mode == RedoruRezize::SHADER_CANVAS_ITEM && canvas ? &canvas->canvas_program : nullptr;
	if (shader.custom_code_id && (shader.program != program || mode != shader.mode)) {
		shader.program->free_custom_shader(shader.custom_code_id);
		shader.custom_code_id = 0;
	}
	shader.mode = mode;
	shader.program = program;
	shader.valid = false;
	if (mode == RedoruRezize::SHADER_PARTICLES) {
		return; // kept, never compiled here
	}
	shader.uniforms.clear();
	_fill_shader_actions(&shader);
	ShaderCompilerGLES2::IdentifierActions &actions = mode == RedoruRezize::SHADER_CANVAS_ITEM ? programs.actions_canvas : programs.actions_scene;
	ShaderCompilerGLES2::GeneratedCode gen;
	if (programs.compiler.compile(mode, p_code, &actions, String(), gen) != OK) {
		// The old program goes with the old code: the items draw plain.
		if (shader.custom_code_id) {
			shader.program->free_custom_shader(shader.custom_code_id);
			shader.custom_code_id = 0;
		}
		return;
	}
	Shader::CanvasItem &c = shader.canvas_item;
	c.batch_flags = (c.uses_modulate || c.uses_color ? 1 : 0) | (c.uses_vertex ? 2 : 0);
	if (program) {
		if (!shader.custom_code_id) {
			shader.custom_code_id = program->create_custom_code();
		}
		program->set_custom_shader_code(shader.custom_code_id, gen.vertex_code, gen.vertex_globals, gen.fragment_code, gen.light_code, gen.fragment_globals, gen.texture_names, gen.uniform_names, gen.defines);
	}
	shader.texture_count = gen.texture_names.size();
	shader.texture_names = gen.texture_names;
	shader.texture_hints = gen.texture_hints;
	shader.uses_vertex_time = gen.vertex_uses_time;
	shader.uses_fragment_time = gen.fragment_uses_time;
	shader.code = gen;
	shader.version++;
	shader.valid = true;
}

void RasterizerStorageGLES2::_free_shader(RID p_shader) {
	Map<RID, Shader>::Element *e = gl_shaders.find(p_shader);
	if (!e) {
		return;
	}
	if (e->value().custom_code_id && e->value().program) {
		e->value().program->free_custom_shader(e->value().custom_code_id);
	}
	gl_shaders.erase(e);
}

const RasterizerStorageGLES2::Shader *RasterizerStorageGLES2::get_shader_of_material(RID p_material) const {
	const Resource *material = _get(p_material, KIND_MATERIAL);
	if (!material) {
		return nullptr;
	}
	const Map<RID, Shader>::Element *e = gl_shaders.find(material->shader);
	return e && e->value().valid ? &e->value() : nullptr;
}

const Map<StringName, Variant> *RasterizerStorageGLES2::material_params(RID p_material) const {
	const Resource *material = _get(p_material, KIND_MATERIAL);
	return material ? &material->params : nullptr;
}
