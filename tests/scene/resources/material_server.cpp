/*
 * Answers parameter questions by parsing a shader's text afresh on each query, so nothing is
 * cached and new code takes effect at once. Listing and defaults share one parser; a material read
 * tries the stored value, then the shader's default. The fixture installs this storage through the
 * rasterizer's create function before it builds the server, and puts the plain recording driver
 * back afterwards. Two free helpers compile code with the shading language and look up a
 * property's usage.
 */
#include "tests/scene/resources/material_server.h"

#include "servers/visual/shader_types.h"

#include <vector>

namespace {

// The uniform lines of a code: type, name and the default text (may be empty).
struct UniformLine {
	String type, name, value;
};

std::vector<UniformLine> _uniforms(const String &p_code) {
	std::vector<UniformLine> out;
	const Vector<String> statements = p_code.split(";");
	for (int i = 0; i < statements.size(); i++) {
		String s = statements[i].strip_edges();
		if (!s.begins_with("uniform ")) {
			continue;
		}
		UniformLine u;
		// The default is cut off before the hint: "uniform float a : hint_range(0, 1) = 0.5" gives
		// value "0.5", then type "float" and name "a".
		const int eq = s.find("=");
		if (eq >= 0) {
			u.value = s.substr(eq + 1, s.length()).strip_edges();
			s = s.substr(0, eq).strip_edges();
		}
		const int colon = s.find(":");
		if (colon >= 0) {
			s = s.substr(0, colon).strip_edges();
		}
		const Vector<String> words = s.split(" ", false);
		// Type and name are the last two words, so a precision word before the type does no harm.
		if (words.size() >= 3) {
			u.type = words[words.size() - 2];
			u.name = words[words.size() - 1];
			out.push_back(u);
		}
	}
	return out;
}

} // namespace

void ParamStorage::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_list) const {
	const std::vector<UniformLine> uniforms = _uniforms(shader_get_code(p_shader));
	for (size_t i = 0; i < uniforms.size(); i++) {
		const String &t = uniforms[i].type;
		Variant::Type type = Variant::REAL;
		if (t == "sampler2D") {
			type = Variant::_RID;
		} else if (t == "vec4") {
			type = Variant::COLOR;
		} else if (t == "int") {
			type = Variant::INT;
		}
		p_list->push_back(PropertyInfo(type, uniforms[i].name));
	}
}

Variant ParamStorage::uniform_default(RID p_shader, const StringName &p_param) const {
	const std::vector<UniformLine> uniforms = _uniforms(shader_get_code(p_shader));
	for (size_t i = 0; i < uniforms.size(); i++) {
		if (uniforms[i].name == String(p_param) && !uniforms[i].value.empty()) {
			// A default comes back as a real whatever the declared type: "uniform int n = 3"
			// answers 3.0.
			return uniforms[i].value.to_double();
		}
	}
	return Variant();
}

Variant ParamStorage::material_get_param_default(RID p_material, const StringName &p_param) const {
	const RID shader = material_get_shader(p_material);
	return shader.is_valid() ? uniform_default(shader, p_param) : Variant();
}

Variant ParamStorage::material_get_param(RID p_material, const StringName &p_param) const {
	// The qualified call reaches the base record; an unqualified one would recurse into this
	// override.
	const Variant stored = RasterizerStorageRecording::material_get_param(p_material, p_param);
	return stored.get_type() != Variant::NIL ? stored : material_get_param_default(p_material, p_param);
}

void MaterialServerFixture::SetUp() {
	Rasterizer::set_create_func(ParamRasterizer::create);
	server = memnew(RedoruRezizeRaster);
	server->init();
	// The cast holds because the create function set above makes a ParamRasterizer. The log is
	// emptied after init so that start-up calls stay out of the first calls().
	driver = static_cast<ParamRasterizer *>(RasterizerRecording::last_created);
	driver->log.enabled = true;
	driver->log.calls = Vector<String>();
}

void MaterialServerFixture::TearDown() {
	server->finish();
	memdelete(server);
	Rasterizer::set_create_func(RasterizerRecording::create_current);
}

Vector<String> MaterialServerFixture::calls() {
	Vector<String> out = driver->log.calls;
	driver->log.calls = Vector<String>();
	return out;
}

Error compile_with_shading_language(const String &p_code, RedoruRezize::ShaderMode p_mode, String *r_error) {
	// Relies on the constructor registering the singleton read on the next line. An existing one
	// is left alone, as own is then null and deleting null does nothing.
	ShaderTypes *own = ShaderTypes::get_singleton() ? nullptr : new ShaderTypes;
	ShaderTypes *types = ShaderTypes::get_singleton();
	ShaderLanguage language;
	const Error err = language.compile(p_code, types->get_stage_functions(p_mode), types->get_render_modes(p_mode), types->get_type_names());
	if (err != OK && r_error) {
		*r_error = itos(language.get_error_line()) + ": " + language.get_error_text();
	}
	delete own;
	return err;
}

int listed_usage(const Object *p_object, const char *p_name) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return int(E->get().usage);
		}
	}
	return -1;
}
