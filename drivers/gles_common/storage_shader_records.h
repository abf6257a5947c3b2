#ifndef QV_STORAGE_SHADER_RECORDS_H
#define QV_STORAGE_SHADER_RECORDS_H

// StorageShaderRecords: the shader operations that touch no GL, written
// once over a driver's own records (see storage_mesh_records.h for the
// T_DRIVER / T_BASE pattern). The driver provides:
//   shader_owner, texture_owner;
//   Shader  default_textures (by sampler name);
//   _shader_mark_dirty(Shader *): queues the shader's compile;
//   Shader::materials, Material::shader, _material_mark_dirty (materials).
// Compiling, the parameter list and the custom defines stay with the
// driver: its program manager keeps them.

#include "drivers/gles_common/rasterizer_storage_common.h"

template <class T_DRIVER, class T_BASE = RasterizerStorageCommon>
class StorageShaderRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }
	const T_DRIVER &d() const { return static_cast<const T_DRIVER &>(*this); }

public:
	// The texture a sampler reads when a material leaves it empty; a null
	// texture takes the default away.
	void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) override;
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) const override;

	// Before a shader goes: its materials are left without one and queued,
	// so that their next flush drops what they made of it.
	template <class T_SHADER>
	void _shader_drop_materials(T_SHADER *p_shader) {
		while (auto *e = p_shader->materials.first()) {
			auto *material = e->self();
			material->shader = nullptr;
			d()._material_mark_dirty(material);
			p_shader->materials.remove(e);
		}
	}
};

template <class T_DRIVER, class T_BASE>
void StorageShaderRecords<T_DRIVER, T_BASE>::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
	typename T_DRIVER::Shader *shader = d().shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND(!shader);
	// Named so, the report reads as the condition a caller sees.
	const auto &texture_owner = d().texture_owner;
	ERR_FAIL_COND(p_texture.is_valid() && !texture_owner.owns(p_texture));
	if (p_texture.is_valid()) {
		shader->default_textures[p_name] = p_texture;
	} else {
		shader->default_textures.erase(p_name);
	}
	d()._shader_mark_dirty(shader);
}

template <class T_DRIVER, class T_BASE>
RID StorageShaderRecords<T_DRIVER, T_BASE>::shader_get_default_texture_param(RID p_shader, const StringName &p_name) const {
	const typename T_DRIVER::Shader *shader = d().shader_owner.get_or_null(p_shader);
	ERR_FAIL_COND_V(!shader, RID());
	const Map<StringName, RID>::Element *e = shader->default_textures.find(p_name);
	return e ? e->value() : RID();
}

#endif // QV_STORAGE_SHADER_RECORDS_H
