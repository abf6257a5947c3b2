/*
 * Keeps a material resource and its rendering-server counterpart in step: setters store what has a
 * field here and pass the value on under the material's RID. For a shader material, property reads
 * and writes first turn the property name into a uniform name through _uniform_of, then go to the
 * server. The bound shader decides which parameters are listed, which mode is reported and whether
 * a next pass is offered. Without a shader the property path handles no parameter, so the shader
 * has to be set before its parameters.
 */
#include "scene/resources/material.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

/* Material */

void Material::set_next_pass(const Ref<Material> &p_pass) {
	// Walks the chain from p_pass to its end before anything is stored. If A already leads to B,
	// B.set_next_pass(A) visits A, then B, finds itself and is refused with both chains unchanged.
	// A null p_pass skips the loop, which is how a chain is cut.
	for (Ref<Material> pass_child = p_pass; pass_child.is_valid(); pass_child = pass_child->get_next_pass()) {
		ERR_FAIL_COND(pass_child == this);
	}
	if (next_pass == p_pass) {
		return;
	}
	next_pass = p_pass;
	RedoruRezize::get_singleton()->material_set_next_pass(material_rid, next_pass.is_valid() ? next_pass->get_rid() : RID());
}

// A value outside the range is refused, not clamped: 200 leaves the old priority in place both
// here and on the server.
void Material::set_render_priority(int p_priority) {
	ERR_FAIL_COND(p_priority < RENDER_PRIORITY_MIN);
	ERR_FAIL_COND(p_priority > RENDER_PRIORITY_MAX);
	render_priority = p_priority;
	RedoruRezize::get_singleton()->material_set_render_priority(material_rid, p_priority);
}

// Clears every usage flag of next_pass while this material cannot take one; for a ShaderMaterial
// that lasts until a spatial shader is bound. Only the property entry changes, set_next_pass
// itself does not ask.
void Material::_validate_property(PropertyInfo &p_property) const {
	if (!_can_do_next_pass() && p_property.name == "next_pass") {
		p_property.usage = 0;
	}
}

void Material::_bind_methods() {
	ClassDB::bind_method("set_next_pass", &Material::set_next_pass);
	ClassDB::bind_method("get_next_pass", &Material::get_next_pass);
	ClassDB::bind_method("set_render_priority", &Material::set_render_priority);
	ClassDB::bind_method("get_render_priority", &Material::get_render_priority);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_priority", PROPERTY_HINT_RANGE, itos(RENDER_PRIORITY_MIN) + "," + itos(RENDER_PRIORITY_MAX) + ",1"), "set_render_priority", "get_render_priority");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "next_pass", PROPERTY_HINT_RESOURCE_TYPE, "Material"), "set_next_pass", "get_next_pass");
	BIND_CONSTANT(RENDER_PRIORITY_MAX);
	BIND_CONSTANT(RENDER_PRIORITY_MIN);
}

Material::Material() {
	material_rid = RedoruRezize::get_singleton()->material_create();
}

Material::~Material() {
	RedoruRezize::get_singleton()->free(material_rid);
}

/* ShaderMaterial */

StringName ShaderMaterial::_uniform_of(const StringName &p_name) const {
	// Even the older prefixes reach nothing without a shader, so a parameter set too early is
	// reported as unhandled.
	if (shader.is_null()) {
		return StringName();
	}
	// The shader's own list is asked first; the prefix forms below are a fallback and are not
	// checked against its uniforms.
	const StringName listed = shader->uniform_for_property(p_name);
	if (listed != StringName()) {
		return listed;
	}
	// Older files name parameters "param/u" or "shader_param/u".
	const String name = p_name;
	// The prefix is six characters long, so "param/speed" gives "speed".
	if (name.begins_with("param/")) {
		return name.substr(6, name.length());
	}
	if (name.begins_with("shader_param/")) {
		return name.replace_first("shader_param/", "");
	}
	return StringName();
}

bool ShaderMaterial::_set(const StringName &p_name, const Variant &p_value) {
	const StringName uniform = _uniform_of(p_name);
	// A bare "param/" has no text after the prefix, so the text is tested as well as the name.
	if (uniform == StringName() || String(uniform).empty()) {
		return false;
	}
	RedoruRezize::get_singleton()->material_set_param(get_rid(), uniform, p_value);
	return true;
}

bool ShaderMaterial::_get(const StringName &p_name, Variant &r_ret) const {
	const StringName uniform = _uniform_of(p_name);
	if (uniform == StringName() || String(uniform).empty()) {
		return false;
	}
	r_ret = RedoruRezize::get_singleton()->material_get_param(get_rid(), uniform);
	return true;
}

void ShaderMaterial::_get_property_list(List<PropertyInfo> *p_list) const {
	if (shader.is_valid()) {
		shader->get_param_list(p_list);
	}
}

bool ShaderMaterial::_can_do_next_pass() const {
	return shader.is_valid() && shader->get_mode() == Shader::MODE_SPATIAL;
}

// Reports spatial when no shader is bound, although _can_do_next_pass answers false in that same
// state.
Shader::Mode ShaderMaterial::get_shader_mode() const {
	return shader.is_valid() ? shader->get_mode() : Shader::MODE_SPATIAL;
}

// The reference and the server binding are both updated before the change signal, so a listener
// that reads the shader sees the new one. Null sends an empty RID.
void ShaderMaterial::set_shader(const Ref<Shader> &p_shader) {
	shader = p_shader;
	RedoruRezize::get_singleton()->material_set_shader(get_rid(), shader.is_valid() ? shader->get_rid() : RID());
	emit_changed();
}

// Takes the bare uniform name, such as "speed", and bypasses _uniform_of: a prefixed name would be
// sent on as it stands.
void ShaderMaterial::set_shader_param(const StringName &p_param, const Variant &p_value) {
	RedoruRezize::get_singleton()->material_set_param(get_rid(), p_param, p_value);
}

Variant ShaderMaterial::get_shader_param(const StringName &p_param) const {
	return RedoruRezize::get_singleton()->material_get_param(get_rid(), p_param);
}

// True when the server has a default for the uniform and the current value differs from it:
// default 1.0 and current 0.5 can revert, 1.0 cannot. Only names the shader lists qualify, not the
// older prefixes.
bool ShaderMaterial::property_can_revert(const String &p_name) {
	if (shader.is_null()) {
		return false;
	}
	const StringName uniform = shader->uniform_for_property(p_name);
	if (uniform == StringName()) {
		return false;
	}
	const Variant def = RedoruRezize::get_singleton()->material_get_param_default(get_rid(), uniform);
	Variant current;
	_get(p_name, current);
	return def.get_type() != Variant::NIL && def != current;
}

Variant ShaderMaterial::property_get_revert(const String &p_name) {
	if (shader.is_null()) {
		return Variant();
	}
	const StringName uniform = shader->uniform_for_property(p_name);
	if (uniform == StringName()) {
		return Variant();
	}
	return RedoruRezize::get_singleton()->material_get_param_default(get_rid(), uniform);
}

void ShaderMaterial::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String f = p_function;
	if ((f != "get_shader_param" && f != "set_shader_param") || p_idx != 0 || shader.is_null()) {
		return;
	}
	List<PropertyInfo> params;
	shader->get_param_list(&params);
	for (List<PropertyInfo>::Element *E = params.front(); E; E = E->next()) {
		// The listed "shader_param/speed" is offered as "speed" in quotes, ready to stand as the
		// string argument that both accessors take.
		r_options->push_back("\"" + E->get().name.replace_first("shader_param/", "") + "\"");
	}
}

void ShaderMaterial::_bind_methods() {
	ClassDB::bind_method("set_shader", &ShaderMaterial::set_shader);
	ClassDB::bind_method("get_shader", &ShaderMaterial::get_shader);
	ClassDB::bind_method("set_shader_param", &ShaderMaterial::set_shader_param);
	ClassDB::bind_method("get_shader_param", &ShaderMaterial::get_shader_param);
	ClassDB::bind_method("_shader_changed", &ShaderMaterial::_shader_changed);
	ClassDB::bind_method("property_can_revert", &ShaderMaterial::property_can_revert);
	ClassDB::bind_method("property_get_revert", &ShaderMaterial::property_get_revert);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shader", PROPERTY_HINT_RESOURCE_TYPE, "Shader"), "set_shader", "get_shader");
}

ShaderMaterial::~ShaderMaterial() {
	shader.unref(); // released before the base frees the server material
}
