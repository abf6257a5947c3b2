// Shaders in the storage: each edit marks the record dirty and the flush
// compiles it once, handing the generated code to the program manager of
// its mode (the scene, canvas or particles program) as a custom code entry.

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/object/property_info.h"

// Turns shader source into generated code, usage flags and a uniform layout, all kept on the
// Shader record. shader_set_code picks the mode and program manager from the source and marks the
// record dirty; _update_shader compiles later, or at once when shader_get_param_list or
// get_canvas_shader_of_material finds the record still dirty. The identifier action functions aim
// the compiler at fields of one record, so they run before each canvas or spatial compile. The
// scene program may arrive late: until adopt_scene_program supplies it, spatial shaders keep a
// code id of 0 and their custom defines wait in scene_defines_waiting.
typedef ShaderLanguage SL;

namespace {

// Pairs a word of the shader source with the enum value it selects. The value is a plain int so
// that tables of different enums share one row type.
struct ModeValueRow {
	const char *name;
	int value;
};

const ModeValueRow CANVAS_BLEND_MODES[] = {
	{ "blend_add", RasterizerStorageGLES3::BLEND_MODE_ADD },
	{ "blend_mix", RasterizerStorageGLES3::BLEND_MODE_MIX },
	{ "blend_sub", RasterizerStorageGLES3::BLEND_MODE_SUB },
	{ "blend_mul", RasterizerStorageGLES3::BLEND_MODE_MUL },
	{ "blend_premul_alpha", RasterizerStorageGLES3::BLEND_MODE_PREMULT_ALPHA },
	{ "blend_disabled", RasterizerStorageGLES3::BLEND_MODE_DISABLED },
};

// There is no premultiplied or disabled row here, unlike the canvas table, so those words are not
// registered for spatial shaders.
const ModeValueRow SPATIAL_BLEND_MODES[] = {
	{ "blend_add", RasterizerStorageGLES3::SPATIAL_BLEND_ADD },
	{ "blend_mix", RasterizerStorageGLES3::SPATIAL_BLEND_MIX },
	{ "blend_sub", RasterizerStorageGLES3::SPATIAL_BLEND_SUB },
	{ "blend_mul", RasterizerStorageGLES3::SPATIAL_BLEND_MUL },
};

const ModeValueRow SPATIAL_DEPTH_MODES[] = {
	{ "depth_draw_opaque", RasterizerStorageGLES3::DEPTH_DRAW_OPAQUE },
	{ "depth_draw_always", RasterizerStorageGLES3::DEPTH_DRAW_ALWAYS },
	{ "depth_draw_never", RasterizerStorageGLES3::DEPTH_DRAW_NEVER },
	{ "depth_draw_alpha_prepass", RasterizerStorageGLES3::DEPTH_DRAW_ALPHA_PREPASS },
};

const ModeValueRow SPATIAL_CULL_MODES[] = {
	{ "cull_front", RasterizerStorageGLES3::CULL_MODE_FRONT },
	{ "cull_back", RasterizerStorageGLES3::CULL_MODE_BACK },
	{ "cull_disabled", RasterizerStorageGLES3::CULL_MODE_DISABLED },
};

// N is deduced from the array, so a row added to a table is registered with no count to update.
// The rows of one table share a target field: cull_front and cull_disabled both point at
// cull_mode, each with its own value.
template <int N>
void _register_mode_values(ShaderCompilerGLES3::IdentifierActions &r_actions, const ModeValueRow (&p_rows)[N], int *p_field) {
	for (int i = 0; i < N; i++) {
		r_actions.mode_int_targets[p_rows[i].name] = Pair<int *, int>(p_field, p_rows[i].value);
	}
}

// The property a uniform of each data type offers, before hints.
struct ParamRow {
	Variant::Type type;
	PropertyHint hint;
	const char *hint_string;
};

// Chooses by type alone; shader_get_param_list then refines the row from the uniform's own hint.
// Types without a case come out as NIL.
ParamRow _param_row(SL::DataType p_type) {
	switch (p_type) {
		case SL::TYPE_BOOL:
			return { Variant::BOOL, PROPERTY_HINT_NONE, "" };
		// A boolean vector is edited as one integer with a bit per component: for "x,y", 3 sets
		// both and 2 sets only y.
		case SL::TYPE_BVEC2:
			return { Variant::INT, PROPERTY_HINT_FLAGS, "x,y" };
		case SL::TYPE_BVEC3:
			return { Variant::INT, PROPERTY_HINT_FLAGS, "x,y,z" };
		case SL::TYPE_BVEC4:
			return { Variant::INT, PROPERTY_HINT_FLAGS, "x,y,z,w" };
		case SL::TYPE_INT:
		case SL::TYPE_UINT:
			return { Variant::INT, PROPERTY_HINT_NONE, "" };
		// Signed and unsigned vectors of two to four components share one array type, so the row
		// does not tell how many components the uniform has.
		case SL::TYPE_IVEC2:
		case SL::TYPE_IVEC3:
		case SL::TYPE_IVEC4:
		case SL::TYPE_UVEC2:
		case SL::TYPE_UVEC3:
		case SL::TYPE_UVEC4:
			return { Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" };
		case SL::TYPE_FLOAT:
			return { Variant::REAL, PROPERTY_HINT_NONE, "" };
		case SL::TYPE_VEC2:
			return { Variant::VECTOR2, PROPERTY_HINT_NONE, "" };
		case SL::TYPE_VEC3:
			return { Variant::VECTOR3, PROPERTY_HINT_NONE, "" };
		// A plain vec4 is offered as a Plane for its four reals; with the color hint,
		// shader_get_param_list changes the type to COLOR.
		case SL::TYPE_VEC4:
			return { Variant::PLANE, PROPERTY_HINT_NONE, "" };
		case SL::TYPE_MAT2:
			return { Variant::TRANSFORM2D, PROPERTY_HINT_NONE, "" };
		case SL::TYPE_MAT3:
			return { Variant::BASIS, PROPERTY_HINT_NONE, "" };
		case SL::TYPE_MAT4:
			return { Variant::TRANSFORM, PROPERTY_HINT_NONE, "" };
		case SL::TYPE_SAMPLER2D:
		case SL::TYPE_ISAMPLER2D:
		case SL::TYPE_USAMPLER2D:
		case SL::TYPE_SAMPLEREXT:
			return { Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" };
		case SL::TYPE_SAMPLER2DARRAY:
		case SL::TYPE_ISAMPLER2DARRAY:
		case SL::TYPE_USAMPLER2DARRAY:
			return { Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "TextureArray" };
		case SL::TYPE_SAMPLER3D:
		case SL::TYPE_ISAMPLER3D:
		case SL::TYPE_USAMPLER3D:
			return { Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture3D" };
		case SL::TYPE_SAMPLERCUBE:
			return { Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "CubeMap" };
		default:
			return { Variant::NIL, PROPERTY_HINT_NONE, "" };
	}
}

} // namespace

// The targets are raw pointers into r_usage, while _update_shader passes the same canvas_actions
// for every canvas shader. Each call overwrites the same keys, so the maps point at the record
// named last. Compiling another shader without calling this first would write its flags into the
// wrong record.
void RasterizerStorageGLES3::canvas_identifier_actions(ShaderCompilerGLES3::IdentifierActions &r_actions, Shader::CanvasItem *r_usage) {
	_register_mode_values(r_actions, CANVAS_BLEND_MODES, &r_usage->blend_mode);
	r_actions.mode_int_targets["unshaded"] = Pair<int *, int>(&r_usage->light_mode, int(LIGHT_MODE_UNSHADED));
	r_actions.mode_int_targets["light_only"] = Pair<int *, int>(&r_usage->light_mode, int(LIGHT_MODE_LIGHT_ONLY));
	// SCREEN_UV and SCREEN_PIXEL_SIZE raise the same flag, so naming either has the same effect on
	// the record.
	r_actions.use_flag_targets["SCREEN_UV"] = &r_usage->uses_screen_uv;
	r_actions.use_flag_targets["SCREEN_PIXEL_SIZE"] = &r_usage->uses_screen_uv;
	r_actions.use_flag_targets["SCREEN_TEXTURE"] = &r_usage->uses_screen_texture;
	r_actions.use_flag_targets["TIME"] = &r_usage->uses_time;
	// After the compile, _update_shader reads the flags for MODULATE, COLOR, VERTEX and
	// skip_vertex_transform to decide which kinds of batch baking to forbid.
	r_actions.use_flag_targets["MODULATE"] = &r_usage->uses_modulate;
	r_actions.use_flag_targets["COLOR"] = &r_usage->uses_color;
	r_actions.use_flag_targets["VERTEX"] = &r_usage->uses_vertex;
	r_actions.mode_bool_targets["skip_vertex_transform"] = &r_usage->skips_transform;
	// A light pass over joined items gives such a program each item's
	// transform (the large vertex format): without it a turned item would
	// be lit as if unturned, unlike the same item alone.
	r_actions.use_flag_targets["NORMAL"] = &r_usage->uses_normal;
	r_actions.use_flag_targets["NORMALMAP"] = &r_usage->uses_normal;
}

// Follows the same pointer rule as canvas_identifier_actions, with spatial_actions as the shared
// maps. Here "unshaded" sets a bool of its own, while for canvas shaders it is one value of
// light_mode.
void RasterizerStorageGLES3::spatial_identifier_actions(ShaderCompilerGLES3::IdentifierActions &r_actions, Shader::Spatial *r_usage) {
	_register_mode_values(r_actions, SPATIAL_BLEND_MODES, &r_usage->blend_mode);
	_register_mode_values(r_actions, SPATIAL_DEPTH_MODES, &r_usage->depth_draw_mode);
	_register_mode_values(r_actions, SPATIAL_CULL_MODES, &r_usage->cull_mode);
	r_actions.mode_bool_targets["unshaded"] = &r_usage->unshaded;
	r_actions.mode_bool_targets["depth_test_disable"] = &r_usage->no_depth_test;
	r_actions.mode_bool_targets["vertex_lighting"] = &r_usage->uses_vertex_lighting;
	r_actions.mode_bool_targets["world_vertex_coords"] = &r_usage->uses_world_vertex_coords;
	r_actions.mode_bool_targets["ensure_correct_normals"] = &r_usage->uses_ensure_correct_normals;
	r_actions.use_flag_targets["ALPHA"] = &r_usage->uses_alpha;
	r_actions.use_flag_targets["ALPHA_SCISSOR"] = &r_usage->uses_alpha_scissor;
	r_actions.use_flag_targets["SSS_STRENGTH"] = &r_usage->uses_sss;
	r_actions.use_flag_targets["DISCARD"] = &r_usage->uses_discard;
	r_actions.use_flag_targets["SCREEN_TEXTURE"] = &r_usage->uses_screen_texture;
	r_actions.use_flag_targets["DEPTH_TEXTURE"] = &r_usage->uses_depth_texture;
	r_actions.use_flag_targets["TIME"] = &r_usage->uses_time;
	r_actions.use_flag_targets["TANGENT"] = &r_usage->uses_tangent;
	// A tangent space normal map needs the mesh's tangents, so NORMALMAP counts as use of TANGENT.
	r_actions.use_flag_targets["NORMALMAP"] = &r_usage->uses_tangent;
	// These are registered as write targets, apart from the use targets above, because reading a
	// matrix or VERTEX is not the same as changing it.
	r_actions.write_flag_targets["MODELVIEW_MATRIX"] = &r_usage->writes_modelview_or_projection;
	r_actions.write_flag_targets["PROJECTION_MATRIX"] = &r_usage->writes_modelview_or_projection;
	r_actions.write_flag_targets["VERTEX"] = &r_usage->uses_vertex;
}

// Swaps the scene program and moves the spatial shaders over to it. With null, shaders on the old
// program are left with no manager and a code id of 0 until a later call brings a program. A code
// id has meaning only in the manager that issued it, so it is dropped and not carried across.
void RasterizerStorageGLES3::adopt_scene_program(ShaderGLES3 *p_program) {
	ShaderGLES3 *old = scene_shader;
	scene_shader = p_program;
	if (p_program && p_program != old) {
		// The waiting defines go in, in the order they were added, before any shader gets a code
		// id below. The list can then be emptied, since shader_get_custom_defines reads them from
		// the program from now on.
		for (int i = 0; i < scene_defines_waiting.size(); i++) {
			p_program->append_define(scene_defines_waiting[i]);
		}
		scene_defines_waiting.resize(0);
	}
	shader_owner.for_each([&](Shader *p_shader) {
		if (p_shader->mode != RedoruRezize::SHADER_SPATIAL) {
			return;
		}
		// Testing old as well keeps a null old program from matching shaders that have no manager.
		if (p_shader->program_manager == old && old) {
			p_shader->program_manager = nullptr;
			p_shader->code_id = 0;
		}
		// Covers shaders detached just above as well as those made while there was no scene
		// program. The new code id has no source behind it yet, so the shader must be compiled
		// again to fill it.
		if (!p_shader->program_manager && p_program) {
			p_shader->program_manager = p_program;
			p_shader->code_id = p_program->add_custom_code();
			_shader_mark_dirty(p_shader);
		}
	});
}

// A new shader starts on the scene program, which may still be null, and without a code id;
// shader_set_code or adopt_scene_program obtains one.
RID RasterizerStorageGLES3::shader_create() {
	Shader *shader = shader_owner.create();
	shader->program_manager = scene_shader;
	const RID rid = shader_owner.make_rid(shader);
	shader->self = rid;
	_shader_mark_dirty(shader);
	return rid;
}

// Stores the source and settles which program will take it, but does not compile. An existing code
// id survives edits within one mode, so repeated edits refill one entry. A type other than
// canvas_item or particles is treated as spatial.
void RasterizerStorageGLES3::shader_set_code(RID p_shader, const String &p_code) {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	shader->code = p_code;
	const String type = ShaderLanguage::get_shader_type(p_code);
	int mode = RedoruRezize::SHADER_SPATIAL;
	if (type == "canvas_item") {
		mode = RedoruRezize::SHADER_CANVAS_ITEM;
	} else if (type == "particles") {
		mode = RedoruRezize::SHADER_PARTICLES;
	}
	ShaderGLES3 *manager = mode == RedoruRezize::SHADER_CANVAS_ITEM ? static_cast<ShaderGLES3 *>(canvas_shader) : mode == RedoruRezize::SHADER_PARTICLES ? static_cast<ShaderGLES3 *>(&shaders.particles) : scene_shader;
	// This must come before program_manager is replaced, since the id has to go back to the
	// manager that issued it. When spatial source becomes canvas_item, the id is freed in the
	// scene program and a new one is taken from canvas_shader below.
	if (shader->code_id && mode != shader->mode) {
		if (shader->program_manager) {
			shader->program_manager->free_custom_shader(shader->code_id);
		}
		shader->code_id = 0;
	}
	shader->mode = mode;
	shader->program_manager = manager;
	// For a spatial shader with no scene program yet, manager is null and the id stays 0.
	if (!shader->code_id && manager) {
		shader->code_id = manager->add_custom_code();
	}
	_shader_mark_dirty(shader);
}

String RasterizerStorageGLES3::shader_get_code(RID p_shader) const {
	const Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND_V(!shader, String());
	return shader->code;
}

// Rebuilds everything derived from the source. Empty or failing source leaves the record invalid,
// with no uniforms and a block size of 0.
void RasterizerStorageGLES3::_update_shader(Shader *p_shader) {
	// Leaving the dirty list comes before anything can fail, so broken source is not compiled
	// again until something marks the shader dirty.
	if (p_shader->dirty_item.in_list()) {
		shader_dirty_list.remove(&p_shader->dirty_item);
	}
	p_shader->valid = false;
	p_shader->block_size = 0;
	p_shader->uniforms.clear();
	if (p_shader->code.empty()) {
		return;
	}

	ShaderCompilerGLES3::IdentifierActions *actions = &particles_actions;
	if (p_shader->mode == RedoruRezize::SHADER_CANVAS_ITEM) {
		// Starting from a fresh record makes modes and flags that the new source does not mention
		// fall back to their defaults instead of lingering from the last compile.
		p_shader->canvas_item = Shader::CanvasItem();
		canvas_identifier_actions(canvas_actions, &p_shader->canvas_item);
		actions = &canvas_actions;
	} else if (p_shader->mode == RedoruRezize::SHADER_SPATIAL) {
		p_shader->spatial = Shader::Spatial();
		spatial_identifier_actions(spatial_actions, &p_shader->spatial);
		actions = &spatial_actions;
	}
	// The action sets are shared between shaders, so the uniform target has to be aimed at this
	// record for each compile too.
	actions->uniforms = &p_shader->uniforms;

	ShaderCompilerGLES3::GeneratedCode gen;
	Error err = compiler.compile(RedoruRezize::ShaderMode(p_shader->mode), p_shader->code, actions, String(), gen);
	if (err != OK) {
		// Entries gathered before the error must not remain, or shader_get_param_list would offer
		// parameters of a shader that cannot run.
		p_shader->uniforms.clear();
		return;
	}

	// With no manager the generated code goes nowhere, but the layout below is still filled in, so
	// parameters can be listed before the scene program exists.
	if (p_shader->program_manager) {
		p_shader->program_manager->set_custom_shader_code(p_shader->code_id, gen.custom_code());
	}

	p_shader->block_size = gen.uniform_block_size;
	p_shader->block_offsets = gen.uniform_offsets;
	p_shader->texture_count = uint32_t(gen.texture_uniform_names.size());
	p_shader->texture_hints = gen.texture_hints;
	p_shader->texture_types = gen.texture_types;
	p_shader->uses_vertex_time = gen.uses_vertex_time;
	p_shader->uses_fragment_time = gen.uses_fragment_time;

	// What drawing reads: the values by name with their offsets, the
	// samplers by slot.
	p_shader->params.resize(0);
	// Sized in advance because samplers are written by slot, not appended. The map runs in key
	// order: a sampler met first but with texture_order 1 goes to slot 1, leaving slot 0 for the
	// other.
	p_shader->texture_params.resize(p_shader->texture_count);
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = p_shader->uniforms.front(); e; e = e->next()) {
		const SL::ShaderNode::Uniform &u = e->value();
		if (SL::is_sampler_type(u.type)) {
			p_shader->texture_params.write[u.texture_order] = e->key();
			continue;
		}
		MaterialParam param;
		param.name = e->key();
		param.type = u.type;
		param.hint = u.hint;
		// Offsets are indexed by declaration order: the value uniform with order 2 takes
		// uniform_offsets[2].
		param.offset = gen.uniform_offsets[u.order];
		param.default_cells = u.default_value;
		p_shader->params.push_back(param);
	}

	if (p_shader->mode == RedoruRezize::SHADER_CANVAS_ITEM) {
		Shader::CanvasItem &ci = p_shader->canvas_item;
		// A program that reads the colour itself would see a different value if batching had
		// already multiplied the item's modulate into the vertices.
		if (ci.uses_modulate || ci.uses_color) {
			ci.batch_flags |= BATCH_NO_COLOR_BAKING;
		}
		// A program that skips the vertex transform must get the item's
		// own coordinates: baked into the vertices, the item's transform
		// would be applied on the CPU, where the program cannot skip it.
		if (ci.uses_vertex || ci.skips_transform) {
			ci.batch_flags |= BATCH_NO_VERTEX_BAKING;
		}
	}

	// The materials' values were laid out by the previous offsets, so each one is queued to be
	// rebuilt.
	for (SelfList<Material> *e = p_shader->materials.first(); e; e = e->next()) {
		_material_mark_dirty(e->self());
	}
	// Only a successful compile gets here, so a failed one leaves the version unchanged.
	p_shader->version++;
	p_shader->valid = true;
}

// Entries are appended; whatever p_param_list already holds stays in place.
void RasterizerStorageGLES3::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	if (shader->dirty_item.in_list()) {
		// The list describes the current source; compiling is the storage's
		// bookkeeping, not a change a reader could see otherwise.
		const_cast<RasterizerStorageGLES3 *>(this)->_update_shader(shader);
	}
	// Value uniforms in declaration order, then the samplers by slot.
	Map<int, StringName> order;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = shader->uniforms.front(); e; e = e->next()) {
		const SL::ShaderNode::Uniform &u = e->value();
		// Adding 100000 sorts samplers after the values, as long as value orders stay below it: a
		// value of order 2 gets key 2, the sampler in slot 0 gets key 100000.
		order[u.texture_order >= 0 ? u.texture_order + 100000 : u.order] = e->key();
	}
	for (const Map<int, StringName>::Element *e = order.front(); e; e = e->next()) {
		const SL::ShaderNode::Uniform &u = shader->uniforms[e->value()];
		ParamRow row = _param_row(u.type);
		String hint_string = row.hint_string;
		// Only scalar numbers take a range; on a vector the hint is ignored. Limits 0 and 10 with
		// step 0.5 become "0,10,0.5".
		const bool ranged = u.type == SL::TYPE_INT || u.type == SL::TYPE_UINT || u.type == SL::TYPE_FLOAT;
		if (ranged && u.hint == SL::ShaderNode::Uniform::HINT_RANGE) {
			row.hint = PROPERTY_HINT_RANGE;
			hint_string = String::num(double(u.hint_range[0])) + "," + String::num(double(u.hint_range[1])) + "," + String::num(double(u.hint_range[2]));
		} else if (u.type == SL::TYPE_VEC4 && u.hint == SL::ShaderNode::Uniform::HINT_COLOR) {
			row.type = Variant::COLOR;
		}
		PropertyInfo pi(row.type, e->value(), row.hint, hint_string, PROPERTY_USAGE_DEFAULT);
		// The constructor names a resource hint's class after its hint text;
		// a sampler entry carries its kind in the hint alone.
		pi.class_name = StringName();
		p_param_list->push_back(pi);
	}
}

void RasterizerStorageGLES3::shader_add_custom_define(RID p_shader, const String &p_define) {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	// The text goes into every program of the shader's mode; a spatial
	// one's before the scene program exists waits for it.
	if (shader->program_manager) {
		shader->program_manager->append_define(p_define);
	} else if (shader->mode == RedoruRezize::SHADER_SPATIAL) {
		scene_defines_waiting.push_back(p_define);
	}
	_shader_mark_dirty(shader);
}

// Appends the defines of the whole mode's program, including those added through other shaders.
// Before the scene program exists, a spatial shader reports the waiting list instead.
void RasterizerStorageGLES3::shader_get_custom_defines(RID p_shader, Vector<String> *p_defines) const {
	const Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	if (!shader->program_manager) {
		if (shader->mode == RedoruRezize::SHADER_SPATIAL) {
			for (int i = 0; i < scene_defines_waiting.size(); i++) {
				p_defines->push_back(scene_defines_waiting[i]);
			}
		}
		return;
	}
	const Vector<CharString> &defines = shader->program_manager->get_custom_defines();
	for (int i = 0; i < defines.size(); i++) {
		// One character per byte, as the lines were stored.
		String line;
		for (const char *c = defines[i].get_data(); *c; c++) {
			// Where char is signed, byte 200 reads as -56 and would widen to a wrong character;
			// the cast to uint8_t keeps it at 200.
			line += CharType(uint8_t(*c));
		}
		p_defines->push_back(line);
	}
}

void RasterizerStorageGLES3::shader_remove_custom_define(RID p_shader, const String &p_define) {
	Shader *shader = shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	if (shader->program_manager) {
		shader->program_manager->remove_define(p_define);
	} else if (shader->mode == RedoruRezize::SHADER_SPATIAL) {
		// The search gives -1 for text that is not waiting, which leaves the list alone. If the
		// same text was added twice, one call removes one copy.
		const int at = scene_defines_waiting.find(p_define);
		if (at >= 0) {
			scene_defines_waiting.remove(at);
		}
	}
	_shader_mark_dirty(shader);
}

// Returns null unless the material has a shader that compiled, is of canvas mode and holds a code
// id, so a non-null result can be drawn with directly.
const RasterizerStorageGLES3::Shader *RasterizerStorageGLES3::get_canvas_shader_of_material(RID p_material) const {
	Material *material = material_owner.get_or_null(p_material);
	if (!material || !material->shader) {
		return nullptr;
	}
	Shader *shader = material->shader;
	if (shader->dirty_item.in_list()) {
		// Drawing may come before the frame's flush (a material made and
		// drawn in one go): compile now rather than draw it plain once.
		const_cast<RasterizerStorageGLES3 *>(this)->_update_shader(shader);
	}
	return shader->valid && shader->mode == RedoruRezize::SHADER_CANVAS_ITEM && shader->code_id ? shader : nullptr;
}
