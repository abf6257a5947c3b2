#ifndef QV_MATERIAL_H
#define QV_MATERIAL_H

// Material: the base of every material resource. Each material owns one
// rendering-server material from construction to destruction; the base adds
// a chain of next passes (never cyclic: every change walks the new chain
// first) and a render priority within -128..127. Every kind saves as
// "Material" with the base extension "material".
//
// ShaderMaterial: a material drawn by a user-written Shader. Its uniform
// values are not kept here: "shader_param/<uniform>" properties write to
// and read from the server material directly, so the savers write them and
// the loaders set them back through the property path after "shader".
//
// Used from the thread that owns the resource; no locks.

#include "core/object/resource.h"
#include "scene/resources/shader.h"

class Material : public Resource {
	QVCLASS(Material, Resource);

	RID material_rid; // the server material; made in the constructor, freed first in the destructor
	Ref<Material> next_pass; // drawn after this one; the chain never returns here
	int render_priority = 0; // within RENDER_PRIORITY_MIN..RENDER_PRIORITY_MAX

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;
	virtual bool _can_do_next_pass() const { return false; }

public:
	enum {
		RENDER_PRIORITY_MAX = 127,
		RENDER_PRIORITY_MIN = -128,
	};

	void set_next_pass(const Ref<Material> &p_pass);
	Ref<Material> get_next_pass() const { return next_pass; }
	void set_render_priority(int p_priority);
	int get_render_priority() const { return render_priority; }

	virtual Shader::Mode get_shader_mode() const = 0;

	RID get_rid() const override { return material_rid; }
	String get_save_class() const override { return "Material"; }
	QV_RESOURCE_BASE_EXTENSION("material")

	Material();
	~Material() override;
};

class ShaderMaterial : public Material {
	QVCLASS(ShaderMaterial, Material);

	Ref<Shader> shader; // defines the material; null: no shader bound

	// The uniform a property name reaches, with the older "param/" and
	// "shader_param/" forms; empty when not handled.
	StringName _uniform_of(const StringName &p_name) const;

protected:
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	bool _can_do_next_pass() const override;

public:
	void set_shader(const Ref<Shader> &p_shader);
	Ref<Shader> get_shader() const { return shader; }
	void set_shader_param(const StringName &p_param, const Variant &p_value);
	Variant get_shader_param(const StringName &p_param) const;
	void _shader_changed() {}
	bool property_can_revert(const String &p_name);
	Variant property_get_revert(const String &p_name);
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	Shader::Mode get_shader_mode() const override;

	ShaderMaterial() {}
	~ShaderMaterial() override;
};

#endif // QV_MATERIAL_H
