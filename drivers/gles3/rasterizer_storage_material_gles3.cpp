// Materials: a shader's uniform values packed as its std140 block in one
// uniform buffer per material, the textures bound slot by slot, the flags
// the scene asks often (cached), the next pass drawn after the material and
// the surfaces and instances that use it, counted so each use can be given
// back alone.

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "drivers/gles3/material_uniforms_gles3.h"
#include "drivers/gles_common/material_record.h"

#include <cstring>

typedef ShaderLanguage SL;
typedef MaterialRecord<RasterizerStorageGLES3::Material> Gles3MaterialRecord;

Variant RasterizerStorageGLES3::material_get_param(RID p_material, const StringName &p_param) const {
	const Material *material = material_owner.get_or_null(p_material);
	ERR_FAIL_COND_V(!material, Variant());
	return Gles3MaterialRecord::param(*material, p_param);
}

RID RasterizerStorageGLES3::material_get_next_pass(RID p_material) const {
	const Material *material = material_owner.get_or_null(p_material);
	return material ? material->next_pass : RID();
}

bool RasterizerStorageGLES3::_material_chain_any(RID p_material, bool (*p_test)(RasterizerStorageGLES3 *, Material *), const char *p_function) {
	// Each pass is asked as the query asks the first: a next pass that
	// names no material reports under the query's name.
	QV_REPORTS_FOR(p_function);
	// Any length is followed; only a loop is cut, as a walk along it would
	// never end (a hang). The trailing pointer steps once for the leader's
	// two: they meet only inside a loop, after the leader has asked every
	// pass of it.
	RID rid = p_material;
	RID trailing = p_material;
	for (uint64_t step = 1;; step++) {
		Material *material = material_owner.get_or_null(rid);
		ERR_FAIL_COND_V(!material, false);
		if (material->dirty_item.in_list()) {
			_update_material(material);
		}
		if (p_test(this, material)) {
			return true;
		}
		rid = material->next_pass;
		if (!rid.is_valid()) {
			return false;
		}
		if (!(step & 1)) {
			trailing = material_get_next_pass(trailing);
		}
		if (rid == trailing) {
			break;
		}
	}
	ERR_PRINT("A material's next-pass chain loops; the loop is followed once.");
	return false;
}

bool RasterizerStorageGLES3::material_is_animated(RID p_material) {
	Material *material = material_owner.get_or_null(p_material);
	ERR_FAIL_COND_V(!material, false);
	return _material_chain_any(
			p_material, [](RasterizerStorageGLES3 *, Material *p_pass) {
				return p_pass->animated_cache;
			},
			"material_is_animated");
}

bool RasterizerStorageGLES3::material_casts_shadows(RID p_material) {
	Material *material = material_owner.get_or_null(p_material);
	ERR_FAIL_COND_V(!material, false);
	return _material_chain_any(
			p_material, [](RasterizerStorageGLES3 *, Material *p_pass) {
				return p_pass->casts_shadows_cache;
			},
			"material_casts_shadows");
}

int RasterizerStorageGLES3::material_get_instance_owner_count(RID p_material, RasterizerScene::InstanceBase *p_instance) const {
	const Material *material = material_owner.get_or_null(p_material);
	const Map<RasterizerScene::InstanceBase *, int>::Element *e = material ? material->instance_owners.find(p_instance) : nullptr;
	return e ? e->value() : 0;
}

void RasterizerStorageGLES3::_update_material(Material *p_material) {
	if (p_material->dirty_item.in_list()) {
		material_dirty_list.remove(&p_material->dirty_item);
	}
	Shader *shader = p_material->shader;
	if (shader && shader->dirty_item.in_list()) {
		_update_shader(shader);
	}
	if (shader && !shader->valid) {
		return;
	}

	if (shader && shader->mode == RedoruRezize::SHADER_SPATIAL) {
		const Shader::Spatial &sp = shader->spatial;
		const bool can_cast_shadow = sp.blend_mode == SPATIAL_BLEND_MIX && (!sp.uses_alpha || sp.depth_draw_mode == DEPTH_DRAW_ALPHA_PREPASS);
		const bool is_animated = (sp.uses_discard && shader->uses_fragment_time) || (sp.uses_vertex && shader->uses_vertex_time);
		if (can_cast_shadow != p_material->casts_shadows_cache || is_animated != p_material->animated_cache) {
			p_material->casts_shadows_cache = can_cast_shadow;
			p_material->animated_cache = is_animated;
			Gles3MaterialRecord::notify_users(*p_material);
		}
	}

	const GLFunctions &gl = GLLoader::gl;
	if (p_material->uniform_buffer_size && (!shader || shader->block_size != p_material->uniform_buffer_size)) {
		gl.DeleteBuffers(1, &p_material->uniform_buffer);
		p_material->uniform_buffer = 0;
		p_material->uniform_buffer_size = 0;
	}
	if (shader && shader->block_size && !p_material->uniform_buffer) {
		gl.GenBuffers(1, &p_material->uniform_buffer);
		gl.BindBuffer(GL_UNIFORM_BUFFER, p_material->uniform_buffer);
		gl.BufferData(GL_UNIFORM_BUFFER, shader->block_size, nullptr, GL_STATIC_DRAW);
		gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
		p_material->uniform_buffer_size = shader->block_size;
	}
	if (p_material->uniform_buffer_size) {
		_material_pack_values(p_material);
	}
	_material_fill_textures(p_material);
}

void RasterizerStorageGLES3::_material_pack_values(Material *p_material) {
	const Shader *shader = p_material->shader;
	// One scratch area reused by every material: a block sized by a user
	// shader never lands on the stack, and packing allocates only when a
	// larger block than any before comes (blocks are capped by the GL limit
	// when compiled).
	LocalVector<uint8_t, uint32_t> &scratch = material_scratch;
	scratch.resize(p_material->uniform_buffer_size);
	memset(scratch.ptr(), 0, p_material->uniform_buffer_size);
	// Colours of 3D shaders are given in sRGB and lit in linear space.
	const bool linear_colors = shader->mode == RedoruRezize::SHADER_SPATIAL;
	for (int i = 0; i < shader->params.size(); i++) {
		const MaterialParam &param = shader->params[i];
		const Map<StringName, Variant>::Element *value = p_material->params.find(param.name);
		uint8_t *dst = scratch.ptr() + param.offset;
		if (value) {
			MaterialUniformsGLES3::pack_value(param.type, param.hint, value->value(), linear_colors, dst);
		} else if (param.default_cells.size()) {
			// Defaults are written as the shader gives them, unconverted.
			MaterialUniformsGLES3::pack_default(param.type, param.default_cells, dst);
		} else {
			MaterialUniformsGLES3::pack_value(param.type, param.hint, Variant(), false, dst);
		}
	}
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_UNIFORM_BUFFER, p_material->uniform_buffer);
	gl.BufferData(GL_UNIFORM_BUFFER, p_material->uniform_buffer_size, scratch.ptr(), GL_STATIC_DRAW);
	gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
}

void RasterizerStorageGLES3::_material_fill_textures(Material *p_material) {
	const Shader *shader = p_material->shader;
	if (!shader || !shader->texture_count) {
		p_material->texture_3d_flags.resize(0);
		p_material->textures.resize(0);
		return;
	}
	p_material->texture_3d_flags.resize(shader->texture_count);
	p_material->textures.resize(shader->texture_count);
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = shader->uniforms.front(); e; e = e->next()) {
		const SL::ShaderNode::Uniform &u = e->value();
		if (u.texture_order < 0 || u.texture_order >= int(shader->texture_count)) {
			continue;
		}
		p_material->texture_3d_flags.write[u.texture_order] = u.type == SL::TYPE_SAMPLER2DARRAY || u.type == SL::TYPE_SAMPLER3D;
		p_material->textures.write[u.texture_order] = Gles3MaterialRecord::sampler_texture(*p_material, *shader, e->key());
	}
}

void RasterizerStorageGLES3::update_dirty_shaders_and_materials() {
	while (SelfList<Shader> *e = shader_dirty_list.first()) {
		_update_shader(e->self());
	}
	while (SelfList<Material> *e = material_dirty_list.first()) {
		_update_material(e->self());
	}
}

GLuint RasterizerStorageGLES3::material_uniform_buffer(RID p_material) {
	Material *material = material_owner.get_or_null(p_material);
	if (!material) {
		return 0;
	}
	if (material->dirty_item.in_list() || (material->shader && material->shader->dirty_item.in_list())) {
		_update_material(material);
	}
	return material->uniform_buffer;
}

bool RasterizerStorageGLES3::_free_shader_or_material(RID p_rid) {
	if (Shader *shader = shader_owner.get_or_null(p_rid)) {
		if (shader->program_manager && shader->code_id) {
			shader->program_manager->free_custom_shader(shader->code_id);
		}
		if (shader->dirty_item.in_list()) {
			shader_dirty_list.remove(&shader->dirty_item);
		}
		_shader_drop_materials(shader);
		shader_owner.free(p_rid);
		return true;
	}
	Material *material = material_owner.get_or_null(p_rid);
	if (!material) {
		return false;
	}
	if (material->shader_item.in_list()) {
		material->shader->materials.remove(&material->shader_item);
	}
	if (material->uniform_buffer) {
		GLLoader::gl.DeleteBuffers(1, &material->uniform_buffer);
	}
	Gles3MaterialRecord::forget_users(*material, p_rid);
	material_owner.free(p_rid);
	return true;
}
