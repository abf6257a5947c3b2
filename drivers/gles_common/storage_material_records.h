#ifndef QV_STORAGE_MATERIAL_RECORDS_H
#define QV_STORAGE_MATERIAL_RECORDS_H

// StorageMaterialRecords: the material operations that touch no GL,
// written once over a driver's own records (see storage_mesh_records.h for
// the T_DRIVER / T_BASE pattern). The driver provides:
//   material_owner, shader_owner;
//   Material  shader, shader_item (its link in the shader's materials),
//             params, render_priority, line_width, next_pass,
//             geometry_owners, instance_owners;
//   Shader    self, materials, uniforms;
//   _material_mark_dirty(Material *): queues the material for its flush.
// What the flush makes of a material (uniform blocks, texture lists,
// cached answers) stays with the driver.

#include "drivers/gles_common/material_record.h"
#include "drivers/gles_common/rasterizer_storage_common.h"

template <class T_DRIVER, class T_BASE = RasterizerStorageCommon>
class StorageMaterialRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }
	const T_DRIVER &d() const { return static_cast<const T_DRIVER &>(*this); }

public:
	RID material_create() override;
	void material_set_render_priority(RID p_material, int priority) override;
	void material_set_shader(RID p_material, RID p_shader) override;
	RID material_get_shader(RID p_material) const override;
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override;
	Variant material_get_param_default(RID p_material, const StringName &p_param) const override;
	void material_set_line_width(RID p_material, float p_width) override;
	void material_set_next_pass(RID p_material, RID p_next_material) override;
	void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;
	void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;
	void release_material_values() override;
	// Surfaces count their uses of a material (the mesh code adds them).
	void _material_add_geometry(RID p_material, RasterizerStorageCommon::Geometry *p_geometry);
	void _material_remove_geometry(RID p_material, RasterizerStorageCommon::Geometry *p_geometry);
};

template <class T_DRIVER, class T_BASE>
RID StorageMaterialRecords<T_DRIVER, T_BASE>::material_create() {
	return d().material_owner.make_rid(d().material_owner.create());
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::material_set_render_priority(RID p_material, int priority) {
	ERR_FAIL_COND(priority < RedoruRezize::MATERIAL_RENDER_PRIORITY_MIN);
	ERR_FAIL_COND(priority > RedoruRezize::MATERIAL_RENDER_PRIORITY_MAX);
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	material->render_priority = priority;
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::material_set_shader(RID p_material, RID p_shader) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	if (material->shader_item.in_list()) {
		material->shader->materials.remove(&material->shader_item);
	}
	material->shader = d().shader_owner.get_or_null(p_shader);
	if (material->shader) {
		material->shader->materials.add(&material->shader_item);
	}
	d()._material_mark_dirty(material);
}

template <class T_DRIVER, class T_BASE>
RID StorageMaterialRecords<T_DRIVER, T_BASE>::material_get_shader(RID p_material) const {
	const typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND_V(!material, RID());
	return material->shader ? material->shader->self : RID();
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	MaterialRecord<typename T_DRIVER::Material>::set_param(*material, p_param, p_value);
	d()._material_mark_dirty(material);
}

template <class T_DRIVER, class T_BASE>
Variant StorageMaterialRecords<T_DRIVER, T_BASE>::material_get_param_default(RID p_material, const StringName &p_param) const {
	const typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND_V(!material, Variant());
	return MaterialRecord<typename T_DRIVER::Material>::param_default(material->shader, p_param);
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::material_set_line_width(RID p_material, float p_width) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	material->line_width = p_width;
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::material_set_next_pass(RID p_material, RID p_next_material) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	material->next_pass = p_next_material;
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::release_material_values() {
	// Taken out first, let go when held goes: freeing a value may free
	// materials, which must not happen while the owner is being walked.
	Vector<Map<StringName, Variant>> held;
	d().material_owner.for_each([&held](typename T_DRIVER::Material *p_material) {
		if (!p_material->params.empty()) {
			held.push_back(Map<StringName, Variant>());
			held.write[held.size() - 1] = p_material->params;
			p_material->params.clear();
		}
	});
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	MaterialRecord<typename T_DRIVER::Material>::use_add(material->instance_owners, p_instance);
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	Map<RasterizerScene::InstanceBase *, int>::Element *E = material->instance_owners.find(p_instance);
	ERR_FAIL_COND(!E);
	MaterialRecord<typename T_DRIVER::Material>::use_drop(material->instance_owners, E);
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::_material_add_geometry(RID p_material, RasterizerStorageCommon::Geometry *p_geometry) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	MaterialRecord<typename T_DRIVER::Material>::use_add(material->geometry_owners, p_geometry);
}

template <class T_DRIVER, class T_BASE>
void StorageMaterialRecords<T_DRIVER, T_BASE>::_material_remove_geometry(RID p_material, RasterizerStorageCommon::Geometry *p_geometry) {
	typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
	ERR_FAIL_COND(!material);
	Map<RasterizerStorageCommon::Geometry *, int>::Element *I = material->geometry_owners.find(p_geometry);
	ERR_FAIL_COND(!I);
	MaterialRecord<typename T_DRIVER::Material>::use_drop(material->geometry_owners, I);
}

// StorageCompiledMaterialRecords: what a storage that compiles its shaders
// (both GL drivers) answers of a material from its shader's last compile,
// and the queueing of shaders and materials for the flush, over the layers
// of StorageRecords. The driver provides, beyond those layers' needs:
//   Shader    dirty_item (its link in shader_dirty_list),
//             spatial.uses_tangent, spatial.uses_ensure_correct_normals;
//   Material  dirty_item (its link in material_dirty_list);
//   shader_dirty_list, material_dirty_list: mutable, as queries that
//             compile (and so queue materials) may be const;
//   _update_shader(Shader *): compiles a dirty shader.
template <class T_DRIVER, class T_BASE>
class StorageCompiledMaterialRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }
	const T_DRIVER &d() const { return static_cast<const T_DRIVER &>(*this); }

	// The spatial flags of a material's shader, compiled first if it waits;
	// false for no material (reported as the query p_function) or no shader.
	template <class F_FLAG>
	bool _material_shader_flag(const char *p_function, RID p_material, F_FLAG p_flag) {
		QV_REPORTS_FOR(p_function);
		typename T_DRIVER::Material *material = d().material_owner.get_or_null(p_material);
		ERR_FAIL_COND_V(!material, false);
		if (!material->shader) {
			return false;
		}
		if (material->shader->dirty_item.in_list()) {
			d()._update_shader(material->shader);
		}
		return p_flag(material->shader->spatial);
	}

public:
	bool material_uses_tangents(RID p_material) override {
		return _material_shader_flag("material_uses_tangents", p_material, [](const auto &p_spatial) { return p_spatial.uses_tangent; });
	}
	bool material_uses_ensure_correct_normals(RID p_material) override {
		return _material_shader_flag("material_uses_ensure_correct_normals", p_material, [](const auto &p_spatial) { return p_spatial.uses_ensure_correct_normals; });
	}

	// Queue for the next flush, once.
	template <class T_SHADER>
	void _shader_mark_dirty(T_SHADER *p_shader) const {
		if (!p_shader->dirty_item.in_list()) {
			d().shader_dirty_list.add(&p_shader->dirty_item);
		}
	}
	template <class T_MATERIAL>
	void _material_mark_dirty(T_MATERIAL *p_material) const {
		if (!p_material->dirty_item.in_list()) {
			d().material_dirty_list.add(&p_material->dirty_item);
		}
	}
};

#endif // QV_STORAGE_MATERIAL_RECORDS_H
