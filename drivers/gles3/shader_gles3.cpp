#include "drivers/gles3/shader_gles3.h"

#include "core/base/error_macros.h"
#include "core/string/print_string.h"

ShaderGLES3 *ShaderGLES3::active = nullptr;

void ShaderGLES3::set_fixed_texture_unit(const char *p_sampler, int p_unit) {
	fixed_units.push_back({ p_sampler, p_unit });
}

void ShaderGLES3::setup(const char *const *p_conditional_defines, int p_conditional_count, const char *const *p_uniform_names, int p_uniform_count, const char *p_vertex_code, const char *p_fragment_code, const char *p_name) {
	conditional_defines = p_conditional_defines;
	conditional_count = p_conditional_count;
	uniform_names = p_uniform_names;
	uniform_count = p_uniform_count;
	vertex_code = p_vertex_code;
	fragment_code = p_fragment_code;
	name = p_name;
}

ShaderGLES3::~ShaderGLES3() {
	if (active == this) {
		active = nullptr;
	}
	// Variants left here go with the context (finalize() deletes them while it is current).
}

void ShaderGLES3::finalize() {
	unbind();
	for (Map<uint64_t, Version>::Element *e = version_map.front(); e; e = e->next()) {
		if (e->value().id) {
			GLLoader::gl.DeleteProgram(e->value().id);
		}
	}
	version_map.clear();
	version = nullptr;
}

// A define must be one line "#define NAME" or "#define NAME value": any
// other text would splice arbitrary code into every program.
Error ShaderGLES3::add_custom_define(const String &p_define) {
	const String prefix = "#define ";
	ERR_FAIL_COND_V_MSG(!p_define.begins_with(prefix), ERR_INVALID_PARAMETER, "A custom define must read \"#define NAME [value]\".");
	const String rest = p_define.substr(prefix.length(), p_define.length() - prefix.length());
	ERR_FAIL_COND_V_MSG(rest.empty() || rest.find("\n") != -1 || rest.find("\r") != -1 || rest.find("\\") != -1, ERR_INVALID_PARAMETER, "A custom define must read \"#define NAME [value]\".");
	const int space = rest.find(" ");
	const String define_name = space == -1 ? rest : rest.substr(0, space);
	ERR_FAIL_COND_V_MSG(!define_name.is_valid_identifier(), ERR_INVALID_PARAMETER, "A custom define must read \"#define NAME [value]\".");
	custom_defines.push_back(p_define);
	// Every variant builds again with the new line.
	for (Map<uint64_t, Version>::Element *e = version_map.front(); e; e = e->next()) {
		if (e->value().id) {
			GLLoader::gl.DeleteProgram(e->value().id);
		}
	}
	version_map.clear();
	version = nullptr;
	return OK;
}

// Replaces the line that holds p_marker alone by p_text.
static void _replace_marker(String &r_source, const char *p_marker, const String &p_text) {
	const String marker = String("\n") + p_marker + "\n";
	const int at = r_source.find(marker);
	if (at == -1) {
		return;
	}
	r_source = r_source.substr(0, at + 1) + p_text + "\n" + r_source.substr(at + marker.length(), r_source.length());
}

String ShaderGLES3::_build_source(bool p_fragment, const Custom *p_custom) const {
	String source = "#version 330\n";
	for (int i = 0; i < custom_defines.size(); i++) {
		source += custom_defines[i] + "\n";
	}
	for (int i = 0; i < conditional_count; i++) {
		if (new_conditional_version.conditional & (1u << i)) {
			source += conditional_defines[i];
		}
	}
	if (p_custom) {
		for (int i = 0; i < p_custom->code.custom_defines.size(); i++) {
			source += p_custom->code.custom_defines[i] + "\n";
		}
	}
	source += p_fragment ? "#define FRAGMENT_STAGE\n" : "#define VERTEX_STAGE\n";
	String body = String("\n") + (p_fragment ? fragment_code : vertex_code);
	_replace_marker(body, "MATERIAL_UNIFORMS", p_custom ? p_custom->code.uniforms : String());
	if (p_fragment) {
		_replace_marker(body, "FRAGMENT_SHADER_GLOBALS", p_custom ? p_custom->code.fragment_globals : String());
		_replace_marker(body, "FRAGMENT_SHADER_CODE", p_custom ? p_custom->code.fragment : String());
		_replace_marker(body, "LIGHT_SHADER_CODE", p_custom ? p_custom->code.light : String());
	} else {
		_replace_marker(body, "VERTEX_SHADER_GLOBALS", p_custom ? p_custom->code.vertex_globals : String());
		_replace_marker(body, "VERTEX_SHADER_CODE", p_custom ? p_custom->code.vertex : String());
	}
	return source + body;
}

// The source with line numbers, "N: line", for a compile error report.
static String _numbered(const String &p_source) {
	Vector<String> lines = p_source.split("\n");
	String out;
	for (int i = 0; i < lines.size(); i++) {
		out += itos(i + 1) + ": " + lines[i] + "\n";
	}
	return out;
}

GLuint ShaderGLES3::_compile_stage(GLenum p_stage, const String &p_source, const char *p_name) {
	const GLFunctions &gl = GLLoader::gl;
	const CharString utf8 = p_source.utf8();
	const char *text = utf8.get_data();
	GLuint id = gl.CreateShader(p_stage);
	gl.ShaderSource(id, 1, &text, nullptr);
	gl.CompileShader(id);
	GLint status = 0;
	gl.GetShaderiv(id, GL_COMPILE_STATUS, &status);
	if (status) {
		return id;
	}
	GLint length = 0;
	gl.GetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
	Vector<char> log;
	log.resize(MAX(length, 1) + 1);
	gl.GetShaderInfoLog(id, length, nullptr, log.ptrw());
	log.write[MAX(length, 1)] = 0;
	gl.DeleteShader(id);
	ERR_PRINT(String(p_name) + ": " + (p_stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader compilation failed:\n" + String(log.ptr()) + "\n" + _numbered(p_source));
	return 0;
}

ShaderGLES3::Version *ShaderGLES3::_get_current_version() {
	const uint64_t key = new_conditional_version.key();
	Map<uint64_t, Version>::Element *found = version_map.find(key);
	const Custom *custom = nullptr;
	if (new_conditional_version.code_version) {
		Map<uint32_t, Custom>::Element *c = custom_code_map.find(new_conditional_version.code_version);
		ERR_FAIL_COND_V(!c, nullptr);
		custom = &c->value();
	}
	if (found && (!custom || found->value().code_version == custom->version)) {
		return &found->value();
	}
	if (found) {
		// The code changed since this variant was built.
		if (found->value().id) {
			GLLoader::gl.DeleteProgram(found->value().id);
		}
		version_map.erase(found);
	}

	const GLFunctions &gl = GLLoader::gl;
	Version &v = version_map[key];
	v.code_version = custom ? custom->version : 0;
	const GLuint vs = _compile_stage(GL_VERTEX_SHADER, _build_source(false, custom), name);
	const GLuint fs = vs ? _compile_stage(GL_FRAGMENT_SHADER, _build_source(true, custom), name) : 0;
	if (!vs || !fs) {
		if (vs) {
			gl.DeleteShader(vs);
		}
		return &v;
	}
	v.id = gl.CreateProgram();
	gl.AttachShader(v.id, vs);
	gl.AttachShader(v.id, fs);
	gl.LinkProgram(v.id);
	gl.DeleteShader(vs);
	gl.DeleteShader(fs);
	GLint status = 0;
	gl.GetProgramiv(v.id, GL_LINK_STATUS, &status);
	if (!status) {
		GLint length = 0;
		gl.GetProgramiv(v.id, GL_INFO_LOG_LENGTH, &length);
		Vector<char> log;
		log.resize(MAX(length, 1) + 1);
		gl.GetProgramInfoLog(v.id, length, nullptr, log.ptrw());
		log.write[MAX(length, 1)] = 0;
		ERR_PRINT(String(name) + ": program link failed:\n" + String(log.ptr()));
		gl.DeleteProgram(v.id);
		v.id = 0;
		return &v;
	}
	v.uniform_location.resize(uniform_count);
	for (int i = 0; i < uniform_count; i++) {
		v.uniform_location[i] = gl.GetUniformLocation(v.id, uniform_names[i]);
	}
	gl.UseProgram(v.id);
	const GLuint block = gl.GetUniformBlockIndex(v.id, "MaterialUniforms");
	if (block != GL_INVALID_INDEX) {
		gl.UniformBlockBinding(v.id, block, MATERIAL_UNIFORM_BLOCK_BINDING);
	}
	const GLuint light_block = gl.GetUniformBlockIndex(v.id, "LightData");
	if (light_block != GL_INVALID_INDEX) {
		gl.UniformBlockBinding(v.id, light_block, LIGHT_UNIFORM_BLOCK_BINDING);
	}
	for (uint32_t i = 0; i < fixed_units.size(); i++) {
		const GLint location = gl.GetUniformLocation(v.id, fixed_units[i].sampler);
		if (location != -1) {
			gl.Uniform1i(location, fixed_units[i].unit);
		}
	}
	if (custom) {
		v.custom_uniform_location.resize(custom->uniform_names.size());
		for (int i = 0; i < custom->uniform_names.size(); i++) {
			v.custom_uniform_location[i] = gl.GetUniformLocation(v.id, custom->uniform_names[i].utf8().get_data());
		}
		v.texture_uniform_location.resize(custom->code.texture_uniforms.size());
		for (int i = 0; i < custom->code.texture_uniforms.size(); i++) {
			v.texture_uniform_location[i] = gl.GetUniformLocation(v.id, custom->code.texture_uniforms[i].utf8().get_data());
			// Material textures sit after the built-in unit 0.
			gl.Uniform1i(v.texture_uniform_location[i], i + 1);
		}
	}
	v.ok = true;
	return &v;
}

bool ShaderGLES3::bind() {
	if (active == this && version && conditional_version.key() == new_conditional_version.key()) {
		const Custom *custom = nullptr;
		if (conditional_version.code_version) {
			Map<uint32_t, Custom>::Element *c = custom_code_map.find(conditional_version.code_version);
			custom = c ? &c->value() : nullptr;
		}
		if (!custom || custom->version == version->code_version) {
			return version->ok;
		}
	}
	conditional_version = new_conditional_version;
	version = _get_current_version();
	active = this;
	if (!version || !version->ok) {
		GLLoader::gl.UseProgram(0);
		return false;
	}
	GLLoader::gl.UseProgram(version->id);
	return true;
}

void ShaderGLES3::unbind() {
	version = nullptr;
	if (active == this) {
		GLLoader::gl.UseProgram(0);
		active = nullptr;
	}
}

uint32_t ShaderGLES3::create_custom_shader() {
	custom_code_map[last_custom_code] = Custom();
	return last_custom_code++;
}

void ShaderGLES3::set_custom_shader_code(uint32_t p_code_id, const CustomCode &p_code, const Vector<String> &p_uniform_names) {
	Map<uint32_t, Custom>::Element *c = custom_code_map.find(p_code_id);
	ERR_FAIL_COND(!c);
	c->value().code = p_code;
	c->value().uniform_names = p_uniform_names;
	c->value().version++;
}

void ShaderGLES3::_clear_versions_of(uint32_t p_code_id) {
	for (Map<uint64_t, Version>::Element *e = version_map.front(); e;) {
		Map<uint64_t, Version>::Element *next = e->next();
		if ((e->key() >> 32) == p_code_id) {
			if (&e->value() == version) {
				version = nullptr;
			}
			if (e->value().id) {
				GLLoader::gl.DeleteProgram(e->value().id);
			}
			version_map.erase(e);
		}
		e = next;
	}
}

void ShaderGLES3::free_custom_shader(uint32_t p_code_id) {
	ERR_FAIL_COND(!custom_code_map.has(p_code_id));
	_clear_versions_of(p_code_id);
	if (conditional_version.code_version == p_code_id) {
		conditional_version.code_version = 0;
		version = nullptr;
	}
	if (new_conditional_version.code_version == p_code_id) {
		new_conditional_version.code_version = 0;
	}
	custom_code_map.erase(p_code_id);
}
