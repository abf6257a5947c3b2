/*
 * Turns shader source text into programs on the GPU and into the facts that drawing and the editor
 * need. Setting code or changing a define only marks a shader dirty; _update_shader later compiles
 * it, either from the dirty list or at once when its parameters are asked for. During that compile
 * the compiler writes render modes, usage flags and uniforms straight into the shader through a
 * table of pointers. Canvas and spatial shaders each share one program object, in which a shader
 * owns a custom code slot, while particle shaders are kept as text. A successful compile also
 * marks the shader's materials dirty.
 */
#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "drivers/gles2/rasterizer_canvas_gles2.h"

#include "core/object/property_info.h"

namespace {

// Pairs a render mode word from the shader source with the number stored in the shader's field
// when that word is used.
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

// Taking the table as a reference to an array lets the compiler deduce its length, so rows can be
// added without touching the callers. All rows of one table write the same field, which makes the
// modes in it alternatives to each other.
template <size_t N>
void shader_storage_values(ShaderCompilerGLES2::IdentifierActions &r_actions, int *p_field, const ShaderStorageModeValue (&p_rows)[N]) {
	for (const ShaderStorageModeValue &row : p_rows) {
		r_actions.mode_int_targets[row.render_mode] = Pair<int *, int>(p_field, row.value);
	}
}

} // namespace

// Points the compiler's outputs at this shader's fields. The action tables are shared by all
// shaders of a mode, so this has to run right before each compile; otherwise the results would
// land in the shader that was compiled last.
void RasterizerStorageGLES2::_fill_shader_actions(Shader *p_shader) const {
	if (p_shader->mode == RedoruRezize::SHADER_CANVAS_ITEM) {
		Shader::CanvasItem &c = p_shader->canvas_item;
		// Back to defaults first, because a compile only reports what the code uses: a flag from
		// the previous code would otherwise stay set.
		c = Shader::CanvasItem();
		ShaderCompilerGLES2::IdentifierActions &a = programs.actions_canvas;
		a = ShaderCompilerGLES2::IdentifierActions();
		shader_storage_values(a, &c.blend_mode, CANVAS_BLEND_MODES);
		a.mode_int_targets["unshaded"] = Pair<int *, int>(&c.light_mode, Shader::LIGHT_MODE_UNSHADED);
		a.mode_int_targets["light_only"] = Pair<int *, int>(&c.light_mode, Shader::LIGHT_MODE_LIGHT_ONLY);
		a.use_flag_targets["SCREEN_UV"] = &c.uses_screen_uv;
		// Both built-ins share a flag, so using either one counts as using screen coordinates.
		a.use_flag_targets["SCREEN_PIXEL_SIZE"] = &c.uses_screen_uv;
		a.use_flag_targets["SCREEN_TEXTURE"] = &c.uses_screen_texture;
		a.use_flag_targets["TIME"] = &c.uses_time;
		a.use_flag_targets["MODULATE"] = &c.uses_modulate;
		a.use_flag_targets["COLOR"] = &c.uses_color;
		a.use_flag_targets["VERTEX"] = &c.uses_vertex;
		// Joined lit items of such a program need their transforms (the
		// large vertex format): a turned item would be lit as if unturned.
		a.use_flag_targets["NORMAL"] = &c.uses_normal;
		a.use_flag_targets["NORMALMAP"] = &c.uses_normal;
		a.uniforms = &p_shader->uniforms;
		return;
	}
	// Only spatial shaders get this far, since _update_shader returns for particle shaders before
	// calling this method.
	Shader::Spatial &s = p_shader->spatial;
	s = Shader::Spatial();
	ShaderCompilerGLES2::IdentifierActions &a = programs.actions_scene;
	a = ShaderCompilerGLES2::IdentifierActions();
	shader_storage_values(a, &s.blend_mode, SPATIAL_BLEND_MODES);
	shader_storage_values(a, &s.depth_draw_mode, SPATIAL_DEPTH_MODES);
	shader_storage_values(a, &s.cull_mode, SPATIAL_CULL_MODES);
	a.mode_bool_targets["unshaded"] = &s.unshaded;
	a.mode_bool_targets["depth_test_disable"] = &s.depth_test_disabled;
	a.mode_bool_targets["vertex_lighting"] = &s.vertex_lighting;
	a.mode_bool_targets["world_vertex_coords"] = &s.world_vertex_coords;
	a.mode_bool_targets["ensure_correct_normals"] = &s.uses_ensure_correct_normals;
	a.use_flag_targets["ALPHA"] = &s.uses_alpha;
	a.use_flag_targets["ALPHA_SCISSOR"] = &s.uses_alpha_scissor;
	a.use_flag_targets["SSS_STRENGTH"] = &s.uses_sss_strength;
	a.use_flag_targets["DISCARD"] = &s.uses_discard;
	a.use_flag_targets["SCREEN_TEXTURE"] = &s.uses_screen_texture;
	a.use_flag_targets["DEPTH_TEXTURE"] = &s.uses_depth_texture;
	a.use_flag_targets["TIME"] = &s.uses_time;
	a.use_flag_targets["TANGENT"] = &s.uses_tangent;
	// A normal map is defined in tangent space, so using one requires tangents even if the code
	// never names TANGENT.
	a.use_flag_targets["NORMALMAP"] = &s.uses_tangent;
	// These record writes rather than uses: reading the matrices or VERTEX does not set them.
	a.write_flag_targets["MODELVIEW_MATRIX"] = &s.writes_modelview_or_projection;
	a.write_flag_targets["PROJECTION_MATRIX"] = &s.writes_modelview_or_projection;
	a.write_flag_targets["VERTEX"] = &s.writes_vertex;
	a.uniforms = &p_shader->uniforms;
}

RID RasterizerStorageGLES2::shader_create() {
	Shader *shader = shader_owner.create();
	// A new shader starts on the scene program but has no custom code slot; shader_set_code
	// creates one once the type is known.
	shader->program = scene_program;
	const RID rid = shader_owner.make_rid(shader);
	_shader_mark_dirty(shader);
	shader->self = rid;
	return rid;
}

void RasterizerStorageGLES2::shader_set_code(RID p_shader, const String &p_code) {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	shader->code = p_code;
	const String type = ShaderLanguage::get_shader_type(p_code);
	// Any type other than canvas_item or particles is treated as spatial, including source whose
	// type cannot be told.
	RedoruRezize::ShaderMode mode = RedoruRezize::SHADER_SPATIAL;
	if (type == "canvas_item") {
		mode = RedoruRezize::SHADER_CANVAS_ITEM;
	} else if (type == "particles") {
		mode = RedoruRezize::SHADER_PARTICLES;
	}
	// The slot belongs to the program that issued it, so it must be released through the old
	// program before shader->program changes. When the mode stays the same, the slot is kept and
	// only its code is replaced.
	if (shader->custom_code_id && mode != shader->mode) {
		shader->program->free_custom_shader(shader->custom_code_id);
		shader->custom_code_id = 0;
	}
	shader->mode = mode;
	if (mode == RedoruRezize::SHADER_PARTICLES) {
		return; // kept as text, never compiled here
	}
	// Before the canvas renderer is attached there is no canvas program. The pointer is then null
	// and no slot is created, which is why later uses test it.
	shader->program = mode == RedoruRezize::SHADER_CANVAS_ITEM ? (canvas ? &canvas->canvas_program : nullptr) : scene_program;
	if (!shader->custom_code_id && shader->program) {
		shader->custom_code_id = shader->program->create_custom_code();
	}
	_shader_mark_dirty(shader);
}

String RasterizerStorageGLES2::shader_get_code(RID p_shader) const {
	const Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND_V(!shader, "");
	return shader->code;
}

// Compiles one shader and publishes the results. valid turns true only at the very end, so each
// early return leaves the shader unusable for drawing but safely out of the dirty list.
void RasterizerStorageGLES2::_update_shader(Shader *p_shader) const {
	// Taken off the list before anything can fail, so broken code is compiled and reported once
	// rather than at every flush. It is tried again when something marks the shader dirty.
	if (p_shader->dirty_item.in_list()) {
		shader_dirty_list.remove(&p_shader->dirty_item);
	}
	p_shader->valid = false;
	p_shader->uniforms.clear();
	if (p_shader->code.empty()) {
		return;
	}
	ShaderCompilerGLES2::IdentifierActions *actions = nullptr;
	if (p_shader->mode == RedoruRezize::SHADER_CANVAS_ITEM) {
		actions = &programs.actions_canvas;
	} else if (p_shader->mode == RedoruRezize::SHADER_SPATIAL) {
		actions = &programs.actions_scene;
	} else {
		return;
	}
	_fill_shader_actions(p_shader);
	ShaderCompilerGLES2::GeneratedCode gen;
	if (programs.compiler.compile(p_shader->mode, p_shader->code, actions, p_shader->path, gen) != OK) {
		return;
	}
	if (p_shader->mode == RedoruRezize::SHADER_SPATIAL) {
		// Static, so each message appears once per run and not once per shader. Neither one stops
		// the compile.
		static bool both_reported = false;
		static bool depth_reported = false;
		const Shader::Spatial &s = p_shader->spatial;
		if (s.uses_screen_texture && s.uses_depth_texture && !both_reported) {
			both_reported = true;
			ERR_PRINT("Using both SCREEN_TEXTURE and DEPTH_TEXTURE is not supported in GLES2");
		}
		if (s.uses_depth_texture && !caps.depth_textures && !depth_reported) {
			depth_reported = true;
			ERR_PRINT("Using DEPTH_TEXTURE is not permitted on this hardware, operation will fail.");
		}
	}
	ShaderGLES2 *program = p_shader->program;
	// With no program the code is still parsed, so uniforms and texture names are available even
	// though nothing reaches GL.
	if (program) {
		program->set_custom_shader_code(p_shader->custom_code_id, gen.vertex_code, gen.vertex_globals, gen.fragment_code, gen.light_code, gen.fragment_globals, gen.texture_names, gen.uniform_names, gen.defines);
	}
	p_shader->texture_count = gen.texture_names.size();
	p_shader->texture_names = gen.texture_names;
	p_shader->texture_hints = gen.texture_hints;
	p_shader->uses_vertex_time = gen.uses_vertex_time;
	p_shader->uses_fragment_time = gen.uses_fragment_time;
	if (p_shader->mode == RedoruRezize::SHADER_CANVAS_ITEM) {
		Shader::CanvasItem &c = p_shader->canvas_item;
		// Bit 1 says the shader reads MODULATE or COLOR and bit 2 says it uses VERTEX. A shader
		// using COLOR and VERTEX gets 3, and one using neither gets 0.
		c.batch_flags = (c.uses_modulate || c.uses_color ? 1 : 0) | (c.uses_vertex ? 2 : 0);
	}
	// Building the version now puts the GL compile in the flush rather
	// than in the middle of a draw.
	if (program) {
		program->set_custom_code(p_shader->custom_code_id);
		program->bind();
	}
	// Materials depend on the uniforms and texture list that were just replaced, so each one using
	// this shader has to be refreshed.
	for (SelfList<Material> *m = p_shader->materials.first(); m; m = m->next()) {
		_material_mark_dirty(m->self());
	}
	p_shader->version++;
	p_shader->valid = true;
}

namespace {

// One row of the table below: the property type and the editor hint for a uniform type.
struct ShaderParamKind {
	Variant::Type type;
	PropertyHint hint;
	const char *hint_text;
};

// How a uniform of each data type is offered as a property, by DataType;
// range hints and colours are decided per uniform.
const ShaderParamKind SHADER_PARAM_KINDS[] = {
	{ Variant::NIL, PROPERTY_HINT_NONE, "" }, // void
	{ Variant::BOOL, PROPERTY_HINT_NONE, "" },
	{ Variant::INT, PROPERTY_HINT_FLAGS, "x,y" },
	{ Variant::INT, PROPERTY_HINT_FLAGS, "x,y,z" },
	{ Variant::INT, PROPERTY_HINT_FLAGS, "x,y,z,w" },
	{ Variant::INT, PROPERTY_HINT_NONE, "" }, // int
	{ Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
	{ Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
	{ Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
	{ Variant::INT, PROPERTY_HINT_NONE, "" }, // uint
	{ Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
	{ Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
	{ Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
	{ Variant::REAL, PROPERTY_HINT_NONE, "" }, // float
	{ Variant::VECTOR2, PROPERTY_HINT_NONE, "" },
	{ Variant::VECTOR3, PROPERTY_HINT_NONE, "" },
	{ Variant::PLANE, PROPERTY_HINT_NONE, "" }, // vec4 (Color with hint_color)
	{ Variant::TRANSFORM2D, PROPERTY_HINT_NONE, "" },
	{ Variant::BASIS, PROPERTY_HINT_NONE, "" },
	{ Variant::TRANSFORM, PROPERTY_HINT_NONE, "" },
	{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" }, // sampler2D
	{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
	{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
	{ Variant::NIL, PROPERTY_HINT_NONE, "" }, // the array and 3D samplers: nothing binds them here
	{ Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ Variant::NIL, PROPERTY_HINT_NONE, "" },
	{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "CubeMap" },
	{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" }, // samplerExternalOES
};
// Catches a data type added without a row. It checks only the count, so the rows must be kept in
// DataType order by hand.
static_assert(sizeof(SHADER_PARAM_KINDS) / sizeof(SHADER_PARAM_KINDS[0]) == ShaderLanguage::TYPE_SAMPLEREXT + 1, "one row per data type");

PropertyInfo shader_param_property(const StringName &p_name, const ShaderLanguage::ShaderNode::Uniform &p_uniform) {
	typedef ShaderLanguage::ShaderNode::Uniform U;
	const int t = int(p_uniform.type);
	// A type outside the table falls back to the void row, giving a property of type NIL instead
	// of a read past the end.
	const ShaderParamKind kind = t >= 0 && t <= ShaderLanguage::TYPE_SAMPLEREXT ? SHADER_PARAM_KINDS[t] : SHADER_PARAM_KINDS[0];
	PropertyInfo pi;
	pi.name = String(p_name);
	pi.usage = PROPERTY_USAGE_DEFAULT;
	pi.type = kind.type;
	pi.hint = kind.hint;
	pi.hint_string = kind.hint_text;
	const bool ranged = p_uniform.type == ShaderLanguage::TYPE_INT || p_uniform.type == ShaderLanguage::TYPE_UINT || p_uniform.type == ShaderLanguage::TYPE_FLOAT;
	// Replaces the table's hint for scalar types only. The three range values are joined by commas
	// in their stored order, so 0, 8 and 0.5 become "0,8,0.5".
	if (ranged && p_uniform.hint == U::HINT_RANGE) {
		pi.hint = PROPERTY_HINT_RANGE;
		pi.hint_string = String::num(p_uniform.hint_range[0]) + "," + String::num(p_uniform.hint_range[1]) + "," + String::num(p_uniform.hint_range[2]);
	}
	if (p_uniform.type == ShaderLanguage::TYPE_VEC4 && p_uniform.hint == U::HINT_COLOR) {
		pi.type = Variant::COLOR;
	}
	return pi;
}

} // namespace

void RasterizerStorageGLES2::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	// A pending change is compiled here, so the list matches the latest code. This can involve GL
	// work and therefore needs a current context.
	if (shader->dirty_item.in_list()) {
		_update_shader(shader);
	}
	// Plain uniforms first in declaration order, then samplers in unit order.
	Map<int, StringName> order;
	for (const Map<StringName, ShaderLanguage::ShaderNode::Uniform>::Element *e = shader->uniforms.front(); e; e = e->next()) {
		// The map sorts by key, and the offset puts samplers behind the plain uniforms. Plain
		// uniforms of order 0 and 1 keep keys 0 and 1, while the sampler with texture order 0 gets
		// 100000.
		const int key = e->value().texture_order >= 0 ? e->value().texture_order + 100000 : e->value().order;
		order[key] = e->key();
	}
	for (const Map<int, StringName>::Element *e = order.front(); e; e = e->next()) {
		p_param_list->push_back(shader_param_property(e->value(), shader->uniforms[e->value()]));
	}
}

// The defines live in the program: every shader of the mode shares them,
// and each shader picks a change up at its next compile.
void RasterizerStorageGLES2::shader_add_custom_define(RID p_shader, const String &p_define) {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	// A canvas shader has no program while the canvas renderer is missing; the define is then not
	// stored anywhere.
	if (shader->program) {
		shader->program->add_custom_define(p_define);
	}
	_shader_mark_dirty(shader);
}

void RasterizerStorageGLES2::shader_get_custom_defines(RID p_shader, Vector<String> *p_defines) const {
	const Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	if (!shader->program) {
		return;
	}
	// Appends to the caller's list without clearing it. The result covers the whole program, so it
	// can include defines that were added through other shaders.
	for (const List<CharString>::Element *e = shader->program->get_custom_defines().front(); e; e = e->next()) {
		p_defines->push_back(String(e->get().get_data()));
	}
}

void RasterizerStorageGLES2::shader_remove_custom_define(RID p_shader, const String &p_define) {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	if (shader->program) {
		shader->program->remove_custom_define(p_define);
	}
	_shader_mark_dirty(shader);
}

// Releases what the shader holds elsewhere; freeing the record itself is left to the caller.
void RasterizerStorageGLES2::_free_shader(Shader *p_shader) {
	if (p_shader->custom_code_id && p_shader->program) {
		p_shader->program->free_custom_shader(p_shader->custom_code_id);
	}
	// The list links through a member of the shader, so it must be unlinked before the record's
	// memory goes, or the next flush would follow a dead pointer.
	if (p_shader->dirty_item.in_list()) {
		shader_dirty_list.remove(&p_shader->dirty_item);
	}
	_shader_drop_materials(p_shader);
}
