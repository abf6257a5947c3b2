#ifndef QV_MATERIAL_RECORD_H
#define QV_MATERIAL_RECORD_H

// What both GL drivers' materials keep alike: the values set on them by
// name (the shader's default shows where none is set), the textures they
// bind by the shader's sampler order, and the geometry and instances using
// them, counted so that each use can be given back alone.
// The guards and their reports stay with the driver, which reports under its
// own name; nothing here fails.
//
// T_MATERIAL is the driver's Material: params, geometry_owners and
// instance_owners are named alike in both.

#include "servers/visual/rasterizer.h"
#include "servers/visual/shader_language.h"

template <class T_MATERIAL>
struct MaterialRecord {
	// Nil takes the value away: the shader's default shows again.
	static void set_param(T_MATERIAL &p_material, const StringName &p_param, const Variant &p_value) {
		if (p_value.get_type() == Variant::NIL) {
			p_material.params.erase(p_param);
		} else {
			p_material.params[p_param] = p_value;
		}
	}

	// The shader's default of a uniform; nil without a shader or uniform.
	template <class T_SHADER>
	static Variant param_default(const T_SHADER *p_shader, const StringName &p_param) {
		if (!p_shader) {
			return Variant();
		}
		const Map<StringName, ShaderLanguage::ShaderNode::Uniform>::Element *e = p_shader->uniforms.find(p_param);
		if (!e) {
			return Variant();
		}
		const ShaderLanguage::ShaderNode::Uniform &u = e->value();
		return ShaderLanguage::constant_value_to_variant(u.default_value, u.type, u.hint);
	}

	// The value a material gives a uniform: its own, else its shader's default.
	static Variant param(const T_MATERIAL &p_material, const StringName &p_param) {
		const Map<StringName, Variant>::Element *e = p_material.params.find(p_param);
		return e ? e->value() : param_default(p_material.shader, p_param);
	}

	// The texture a sampler binds: the material's value, else the shader's
	// default texture, else none.
	template <class T_SHADER>
	static RID sampler_texture(const T_MATERIAL &p_material, const T_SHADER &p_shader, const StringName &p_name) {
		const Map<StringName, Variant>::Element *value = p_material.params.find(p_name);
		RID texture = value ? RID(value->value()) : RID();
		if (!texture.is_valid()) {
			const Map<StringName, RID>::Element *d = p_shader.default_textures.find(p_name);
			texture = d ? d->value() : RID();
		}
		return texture;
	}

	template <class T_KEY>
	static void use_add(Map<T_KEY, int> &r_uses, T_KEY p_key) {
		typename Map<T_KEY, int>::Element *e = r_uses.find(p_key);
		if (e) {
			e->value()++;
		} else {
			r_uses.insert(p_key, 1);
		}
	}

	// p_use is an entry of r_uses; it goes with its last use.
	template <class T_KEY>
	static void use_drop(Map<T_KEY, int> &r_uses, typename Map<T_KEY, int>::Element *p_use) {
		p_use->value()--;
		if (p_use->value() == 0) {
			r_uses.erase(p_use);
		}
	}

	// Its users learn that what the material asks of them changed.
	static void notify_users(T_MATERIAL &p_material) {
		for (auto *e = p_material.geometry_owners.front(); e; e = e->next()) {
			e->key()->material_changed_notify();
		}
		for (Map<RasterizerScene::InstanceBase *, int>::Element *e = p_material.instance_owners.front(); e; e = e->next()) {
			e->key()->base_changed(false, true);
		}
	}

	// Before the material p_rid goes: geometry and instances still using it
	// stop naming it.
	static void forget_users(T_MATERIAL &p_material, RID p_rid) {
		for (auto *e = p_material.geometry_owners.front(); e; e = e->next()) {
			e->key()->material = RID();
		}
		for (Map<RasterizerScene::InstanceBase *, int>::Element *e = p_material.instance_owners.front(); e; e = e->next()) {
			RasterizerScene::InstanceBase *instance = e->key();
			if (instance->material_override == p_rid) {
				instance->material_override = RID();
			}
			for (int i = 0; i < instance->materials.size(); i++) {
				if (instance->materials[i] == p_rid) {
					instance->materials.write[i] = RID();
				}
			}
		}
	}
};

#endif // QV_MATERIAL_RECORD_H
