#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "drivers/gles_common/material_record.h"

typedef MaterialRecord<RasterizerStorageGLES2::Material> Gles2MaterialRecord;

Variant RasterizerStorageGLES2::material_get_param(RID p_material, const StringName &p_param) const {
	const Material *material = material_owner.get_or_null(p_material);
	ERR_FAIL_COND_V(!material, RID());
	return Gles2MaterialRecord::param(*material, p_param);
}

void RasterizerStorageGLES2::_update_material(Material *p_material) {
	// Off the list first: a compile of its shader below queues its
	// materials, this one too, for the next flush.
	if (p_material->dirty_item.in_list()) {
		material_dirty_list.remove(&p_material->dirty_item);
	}
	Shader *shader = p_material->shader;
	if (shader && shader->dirty_item.in_list()) {
		_update_shader(shader);
	}
	if (!shader) {
		p_material->textures.resize(0);
		return;
	}
	if (!shader->valid) {
		return;
	}
	if (shader->mode == RedoruRezize::SHADER_SPATIAL) {
		const Shader::Spatial &s = shader->spatial;
		const bool casts_shadows = s.blend_mode == Shader::BLEND_MODE_MIX && (!s.uses_alpha || s.depth_draw_mode == 3);
		const bool is_animated = (s.uses_discard && shader->uses_fragment_time) || (s.writes_vertex && shader->uses_vertex_time);
		if (casts_shadows != p_material->cached_casts_shadows || is_animated != p_material->cached_is_animated) {
			p_material->cached_casts_shadows = casts_shadows;
			p_material->cached_is_animated = is_animated;
			Gles2MaterialRecord::notify_users(*p_material);
		}
	}
	if (shader->texture_count == 0) {
		p_material->textures.resize(0);
		return;
	}
	p_material->textures.resize(int(shader->texture_count));
	for (const Map<StringName, ShaderLanguage::ShaderNode::Uniform>::Element *e = shader->uniforms.front(); e; e = e->next()) {
		const int order = e->value().texture_order;
		if (order < 0 || order >= p_material->textures.size()) {
			continue;
		}
		p_material->textures.write[order] = Pair<StringName, RID>(e->key(), Gles2MaterialRecord::sampler_texture(*p_material, *shader, e->key()));
	}
}

bool RasterizerStorageGLES2::_material_chain_answer(RID p_material, bool p_shadows) {
	QV_REPORTS_FOR(p_shadows ? "material_casts_shadows" : "material_is_animated"); // the query it answers
	// The whole chain is asked, each material once: a chain that comes back
	// to a material already asked would otherwise be followed forever.
	Set<const Material *> asked;
	RID current = p_material;
	while (true) {
		Material *material = material_owner.get_or_null(current);
		ERR_FAIL_COND_V(!material, false);
		if (asked.has(material)) {
			ERR_PRINT_ONCE("A material's next-pass chain loops back to a material already in it; each of its materials is asked once.");
			return false;
		}
		asked.insert(material);
		if (material->dirty_item.in_list()) {
			_update_material(material);
		}
		if (p_shadows ? material->cached_casts_shadows : material->cached_is_animated) {
			return true;
		}
		if (!material->next_pass.is_valid()) {
			return false;
		}
		current = material->next_pass;
	}
}

bool RasterizerStorageGLES2::material_is_animated(RID p_material) {
	return _material_chain_answer(p_material, false);
}

bool RasterizerStorageGLES2::material_casts_shadows(RID p_material) {
	return _material_chain_answer(p_material, true);
}

void RasterizerStorageGLES2::_free_material(RID p_rid, Material *p_material) {
	if (p_material->shader) {
		p_material->shader->materials.remove(&p_material->shader_item);
	}
	if (p_material->dirty_item.in_list()) {
		material_dirty_list.remove(&p_material->dirty_item);
	}
	Gles2MaterialRecord::forget_users(*p_material, p_rid);
}

const RasterizerStorageGLES2::Shader *RasterizerStorageGLES2::get_shader_of_material(RID p_material) {
	Material *material = material_owner.get_or_null(p_material);
	if (!material) {
		return nullptr;
	}
	if (material->dirty_item.in_list()) {
		_update_material(material);
	}
	return material->shader && material->shader->valid ? material->shader : nullptr;
}

const Map<StringName, Variant> *RasterizerStorageGLES2::material_params(RID p_material) const {
	const Material *material = material_owner.get_or_null(p_material);
	return material ? &material->params : nullptr;
}
