#include "scene/resources/shader.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/shader_language.h"

namespace {

const char *const PARAM_PREFIX = "shader_param/";

// The mode a declared shader type names; anything else is spatial.
Shader::Mode _mode_of_type(const String &p_type) {
	if (p_type == "canvas_item") {
		return Shader::MODE_CANVAS_ITEM;
	}
	if (p_type == "particles") {
		return Shader::MODE_PARTICLES;
	}
	return Shader::MODE_SPATIAL;
}

} // namespace

void Shader::set_code(const String &p_code) {
	mode = _mode_of_type(ShaderLanguage::get_shader_type(p_code));
	RedoruRezize::get_singleton()->shader_set_code(shader_rid, p_code);
	param_list_stale = true;
	emit_changed();
}

String Shader::get_code() const {
	_update_shader();
	return RedoruRezize::get_singleton()->shader_get_code(shader_rid);
}

void Shader::set_custom_defines(const String &p_defines) {
	if (p_defines == custom_defines) {
		return;
	}
	if (!custom_defines.empty()) {
		RedoruRezize::get_singleton()->shader_remove_custom_define(shader_rid, custom_defines);
	}
	custom_defines = p_defines;
	RedoruRezize::get_singleton()->shader_add_custom_define(shader_rid, custom_defines);
}

void Shader::get_param_list(List<PropertyInfo> *p_list) const {
	_update_shader();
	List<PropertyInfo> local;
	RedoruRezize::get_singleton()->shader_get_param_list(shader_rid, &local);
	property_to_uniform.clear();
	param_list_stale = false;
	for (List<PropertyInfo>::Element *E = local.front(); E; E = E->next()) {
		const StringName uniform = E->get().name;
		if (default_texture_params.has(uniform)) {
			continue; // a uniform with a default texture is neither listed nor mapped
		}
		const String property = PARAM_PREFIX + E->get().name;
		property_to_uniform[property] = uniform;
		if (p_list) {
			PropertyInfo pi = E->get();
			pi.name = property;
			if (pi.type == Variant::_RID) {
				pi.type = Variant::OBJECT;
			}
			p_list->push_back(pi);
		}
	}
}

bool Shader::has_param(const StringName &p_param) const {
	return property_to_uniform.has(PARAM_PREFIX + String(p_param));
}

void Shader::set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture) {
	if (p_texture.is_valid()) {
		default_texture_params[p_param] = p_texture;
		RedoruRezize::get_singleton()->shader_set_default_texture_param(shader_rid, p_param, p_texture->get_rid());
	} else {
		default_texture_params.erase(p_param);
		RedoruRezize::get_singleton()->shader_set_default_texture_param(shader_rid, p_param, RID());
	}
	emit_changed();
}

Ref<Texture> Shader::get_default_texture_param(const StringName &p_param) const {
	const Map<StringName, Ref<Texture>>::Element *E = default_texture_params.find(p_param);
	return E ? E->value() : Ref<Texture>();
}

RID Shader::get_rid() const {
	_update_shader();
	return shader_rid;
}

void Shader::_bind_methods() {
	ClassDB::bind_method("get_mode", &Shader::get_mode);
	ClassDB::bind_method("set_code", &Shader::set_code);
	ClassDB::bind_method("get_code", &Shader::get_code);
	ClassDB::bind_method("set_default_texture_param", &Shader::set_default_texture_param);
	ClassDB::bind_method("get_default_texture_param", &Shader::get_default_texture_param);
	ClassDB::bind_method("set_custom_defines", &Shader::set_custom_defines);
	ClassDB::bind_method("get_custom_defines", &Shader::get_custom_defines);
	ClassDB::bind_method("has_param", &Shader::has_param);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "code", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_code", "get_code");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "custom_defines", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_custom_defines", "get_custom_defines");
	BIND_CONSTANT(MODE_SPATIAL);
	BIND_CONSTANT(MODE_CANVAS_ITEM);
	BIND_CONSTANT(MODE_PARTICLES);
}

Shader::Shader() {
	shader_rid = RedoruRezize::get_singleton()->shader_create();
}

Shader::~Shader() {
	RedoruRezize::get_singleton()->free(shader_rid);
}
