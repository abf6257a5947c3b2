#include "drivers/gles3/shader_gles3.h"

#include "core/base/error_macros.h"
#include "core/math/color.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/string/print_string.h"

#include <cstring>

ShaderGLES3 *ShaderGLES3::active = nullptr;

namespace {

const char *const SHADER_GLES3_VERTEX_MARKERS[] = { "\nMATERIAL_UNIFORMS", "\nVERTEX_SHADER_GLOBALS", "\nVERTEX_SHADER_CODE" };
const char *const SHADER_GLES3_FRAGMENT_MARKERS[] = { "\nMATERIAL_UNIFORMS", "\nFRAGMENT_SHADER_GLOBALS", "\nLIGHT_SHADER_CODE", "\nFRAGMENT_SHADER_CODE" };

String shader_gles3_text(const char *p_utf8) {
	String text;
	text.parse_utf8(p_utf8);
	return text;
}

CharString shader_gles3_chars(const char *p_text, size_t p_length) {
	CharString chars;
	chars.resize(int(p_length) + 1);
	memcpy(chars.ptrw(), p_text, p_length);
	chars.ptrw()[p_length] = 0;
	return chars;
}

// Cuts p_source at each marker in turn (each searched after the previous
// one); the marker's line break and word go, the rest of its line stays. A
// missing marker ends the cutting: the rest is one piece and the later ones
// stay empty.
void shader_gles3_cut(const char *p_source, const char *const *p_markers, int p_count, CharString **r_pieces) {
	const char *rest = p_source ? p_source : "";
	for (int i = 0; i < p_count; i++) {
		const char *at = strstr(rest, p_markers[i]);
		if (!at) {
			*r_pieces[i] = shader_gles3_chars(rest, strlen(rest));
			for (int j = i + 1; j <= p_count; j++) {
				*r_pieces[j] = CharString();
			}
			return;
		}
		*r_pieces[i] = shader_gles3_chars(rest, size_t(at - rest));
		rest = at + strlen(p_markers[i]);
	}
	*r_pieces[p_count] = shader_gles3_chars(rest, strlen(rest));
}

// The reports of a variant that could not be built name the null variant
// they stand for, as every program manager of the driver words them.
const char *const SHADER_GLES3_NO_VARIANT = "Method failed. Returning: __null";

} // namespace

void ShaderGLES3::setup(const char *const *p_conditional_defines, int p_conditional_count, const char *const *p_uniform_names, int p_uniform_count,
		const AttributePair *p_attribute_pairs, int p_attribute_pair_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count,
		const UBOPair *p_ubo_pairs, int p_ubo_pair_count, const Feedback *p_feedbacks, int p_feedback_count,
		const char *p_vertex_code, const char *p_fragment_code) {
	ERR_FAIL_COND(version);
	ERR_FAIL_COND(p_conditional_count > 32);
	conditional_defines = p_conditional_defines;
	conditional_count = p_conditional_count;
	uniform_names = p_uniform_names;
	uniform_count = p_uniform_count;
	attribute_pairs = p_attribute_pairs;
	attribute_pair_count = p_attribute_pair_count;
	texunit_pairs = p_texunit_pairs;
	texunit_pair_count = p_texunit_pair_count;
	ubo_pairs = p_ubo_pairs;
	ubo_pair_count = p_ubo_pair_count;
	feedbacks = p_feedbacks;
	feedback_count = p_feedback_count;
	vertex_code = p_vertex_code;
	fragment_code = p_fragment_code;
	conditional_version = VersionKey();
	requested_version = VersionKey();

	CharString *vertex_pieces[] = { &vertex_code0, &vertex_code1, &vertex_code2, &vertex_code3 };
	shader_gles3_cut(vertex_code, SHADER_GLES3_VERTEX_MARKERS, 3, vertex_pieces);
	CharString *fragment_pieces[] = { &fragment_code0, &fragment_code1, &fragment_code2, &fragment_code3, &fragment_code4 };
	shader_gles3_cut(fragment_code, SHADER_GLES3_FRAGMENT_MARKERS, 4, fragment_pieces);

	GLint units = 0;
	GLLoader::gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	max_texture_units = units;
}

void ShaderGLES3::_delete_gl(Version &r_v) {
	shader_gl_delete(r_v.id, r_v.vert_id, r_v.frag_id);
}

ShaderGLES3::~ShaderGLES3() {
	if (active == this) {
		active = nullptr;
	}
	// finalize() normally ran while the context was current; whatever is
	// left goes here (the owner still holds the context then).
	for (const uint64_t *k = version_map.next(nullptr); k; k = version_map.next(k)) {
		_delete_gl(version_map[*k]);
	}
}

void ShaderGLES3::finalize() {
	unbind();
	for (const uint64_t *k = version_map.next(nullptr); k; k = version_map.next(k)) {
		_delete_gl(version_map[*k]);
	}
	version_map.clear();
	for (const uint32_t *k = custom_code_map.next(nullptr); k; k = custom_code_map.next(k)) {
		custom_code_map[*k].built_conditionals.clear();
	}
	version = nullptr;
}

Error ShaderGLES3::append_define(const String &p_define) {
	// Any text: a macro with parameters, a continued line or a directive
	// serve as well as a plain define. A text GL cannot compile fails
	// the programs built with it, each with its numbered listing.
	// Kept as given: each entry goes out followed by a line break of its
	// own, so one that ends in a break adds an empty line to the stage.
	custom_defines.push_back(p_define.utf8());
	return OK;
}

void ShaderGLES3::remove_define(const String &p_define) {
	// Only the very text that was added names a define: the same line with
	// or without its break are two entries, as they read in the listing.
	const CharString text = p_define.utf8();
	for (int i = 0; i < custom_defines.size(); i++) {
		if (strcmp(custom_defines[i].get_data(), text.get_data()) == 0) {
			custom_defines.remove(i);
			return;
		}
	}
}

// ---- variants ----

bool ShaderGLES3::_is_stale(const Version *p_v) const {
	if (!conditional_version.code_version) {
		return false;
	}
	const CustomCode *cc = custom_code_map.find_value(conditional_version.code_version);
	return cc && cc->revision != p_v->code_version;
}

bool ShaderGLES3::bind() {
	// The program in use with an unchanged key needs no GL call, except
	// when its block got new code since the variant was built: skipping
	// then would keep drawing with the old code.
	if (active == this && version && requested_version.key() == conditional_version.key() && !_is_stale(version)) {
		return false;
	}
	conditional_version = requested_version;
	version = get_current_version();
	if (!version || !version->ok) {
		// No program rather than the one before: a draw after a failed bind
		// must not use another variant's program. And no manager stays
		// active: the one that was would take its next bind of an unchanged
		// key as already in use, skip its glUseProgram and draw with no
		// program at all (nothing appears).
		GLLoader::gl.UseProgram(0);
		active = nullptr;
	}
	ERR_FAIL_COND_V(!version, false);
	if (!version->ok) {
		return false;
	}
	GLLoader::gl.UseProgram(version->id);
	active = this;
	return true;
}

void ShaderGLES3::unbind() {
	version = nullptr;
	if (active == this) {
		GLLoader::gl.UseProgram(0);
		active = nullptr;
	}
}

ShaderGLES3::Version *ShaderGLES3::get_current_version() {
	const uint64_t key = conditional_version.key();
	Version *found = version_map.find_value(key);
	const CustomCode *cc = nullptr;
	if (found) {
		if (!conditional_version.code_version) {
			return found;
		}
		cc = custom_code_map.find_value(conditional_version.code_version);
		Version *_v = found;
		ERR_FAIL_COND_V(!cc, _v);
		if (cc->revision == found->code_version) {
			return found;
		}
		// Built from an older revision: rebuilt in place.
		_delete_gl(*found);
	} else {
		found = &version_map[key];
		found->uniform_locations.resize(uint32_t(uniform_count));
	}
	found->ok = false;
	if (conditional_version.code_version) {
		if (!custom_code_map.has(conditional_version.code_version)) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!custom_code_map.has(conditional_version.code_version)\" is true. Returned: __null");
			return nullptr;
		}
		cc = custom_code_map.find_value(conditional_version.code_version);
		found->code_version = cc->revision;
	}
	if (!_build(*found, cc)) {
		return nullptr;
	}
	found->ok = true;
	if (cc) {
		custom_code_map.find_value(conditional_version.code_version)->built_conditionals.insert(conditional_version.conditionals);
	}
	return found;
}

GLuint ShaderGLES3::_compile_stage(GLenum p_stage, LocalVector<const char *, uint32_t> &r_pieces, const char *p_failure) {
	QV_REPORTS_AS("get_current_version"); // a step of the build that finding the version makes
	const GLFunctions &gl = GLLoader::gl;
	const GLuint id = gl.CreateShader(p_stage);
	GLint length = 0;
	if (shader_gl_compile(id, r_pieces.ptr(), GLsizei(r_pieces.size()), length)) {
		return id;
	}
	if (length < 0) {
		gl.DeleteShader(id);
		ERR_PRINT(String(p_stage == GL_VERTEX_SHADER ? "Vertex" : "Fragment") + " shader compilation failed with empty log");
		return 0;
	}
	const String log = shader_gles3_text(shader_gl_log(length, [&](GLint p_len, char *p_buffer) { gl.GetShaderInfoLog(id, p_len, nullptr, p_buffer); }).ptr());
	gl.DeleteShader(id);
	const String message = get_shader_name() + p_failure + log;
	_display_error_with_code(message, r_pieces);
	if (p_stage == GL_FRAGMENT_SHADER) {
		ERR_PRINT(message); // the fragment stage's failure is reported once more
	}
	return 0;
}

// Compiles and links r_v (its GL names are free); false after reporting.
bool ShaderGLES3::_build(Version &r_v, const CustomCode *p_cc) {
	QV_REPORTS_AS("get_current_version"); // the build that finding the version makes
	const GLFunctions &gl = GLLoader::gl;
	LocalVector<const char *, uint32_t> pieces;
	pieces.push_back("#version 330\n");
	pieces.push_back("#define GLES_OVER_GL\n");
	for (int i = 0; i < custom_defines.size(); i++) {
		pieces.push_back(custom_defines[i].get_data());
		pieces.push_back("\n");
	}
	for (int j = 0; j < conditional_count; j++) {
		pieces.push_back((conditional_version.conditionals & (1u << j)) ? conditional_defines[j] : "");
	}
	r_v.id = gl.CreateProgram();
	if (r_v.id == 0) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"v.id == 0\" is true. Returned: __null");
		return false;
	}
	if (p_cc) {
		for (int i = 0; i < p_cc->defines.size(); i++) {
			pieces.push_back(p_cc->defines[i].get_data());
		}
	}
	const uint32_t prefix = pieces.size();

	// The block's texts in 8-bit form, alive until both stages are sent.
	CharString code[6];
	if (p_cc) {
		const String *texts[] = { &p_cc->uniforms, &p_cc->vertex_globals, &p_cc->vertex, &p_cc->fragment_globals, &p_cc->light, &p_cc->fragment };
		for (int i = 0; i < 6; i++) {
			code[i] = texts[i]->utf8();
		}
	}
	const char *uniforms = code[0].get_data();

	pieces.push_back("precision highp float;\n");
	pieces.push_back("precision highp int;\n");
	const char *vertex[] = { vertex_code0.get_data(), uniforms, vertex_code1.get_data(), code[1].get_data(), vertex_code2.get_data(), code[2].get_data(), vertex_code3.get_data() };
	for (const char *piece : vertex) {
		pieces.push_back(piece);
	}
	r_v.vert_id = _compile_stage(GL_VERTEX_SHADER, pieces, ": Vertex Program Compilation Failed:\n");
	if (!r_v.vert_id) {
		_delete_gl(r_v);
		ERR_PRINT(SHADER_GLES3_NO_VARIANT);
		return false;
	}

	pieces.resize(prefix);
	pieces.push_back("precision highp float;\n");
	pieces.push_back("precision highp int;\n");
	const char *fragment[] = { fragment_code0.get_data(), uniforms, fragment_code1.get_data(), code[3].get_data(), fragment_code2.get_data(), code[4].get_data(), fragment_code3.get_data(), code[5].get_data(), fragment_code4.get_data() };
	for (const char *piece : fragment) {
		pieces.push_back(piece);
	}
	r_v.frag_id = _compile_stage(GL_FRAGMENT_SHADER, pieces, ": Fragment Program Compilation Failed:\n");
	if (!r_v.frag_id) {
		_delete_gl(r_v);
		ERR_PRINT(SHADER_GLES3_NO_VARIANT);
		return false;
	}

	shader_gl_attach(r_v.id, r_v.vert_id, r_v.frag_id, attribute_pairs, attribute_pair_count);
	if (feedback_count) {
		LocalVector<const char *, uint32_t> captured;
		for (int i = 0; i < feedback_count; i++) {
			const int c = feedbacks[i].conditional;
			if (c == -1 || (c >= 0 && c < 32 && (conditional_version.conditionals & (1u << c)))) {
				captured.push_back(feedbacks[i].name);
			}
		}
		if (captured.size()) {
			gl.TransformFeedbackVaryings(r_v.id, GLsizei(captured.size()), captured.ptr(), GL_INTERLEAVED_ATTRIBS);
		}
	}
	GLint length = 0;
	if (!shader_gl_link(r_v.id, length)) {
		if (length < 0) {
			_delete_gl(r_v);
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"iloglen < 0\" is true. Returned: __null");
			return false;
		}
		const GLuint id = r_v.id;
		const String message = get_shader_name() + ": Program LINK FAILED:\n" + shader_gles3_text(shader_gl_log(length, [&](GLint p_len, char *p_buffer) { gl.GetProgramInfoLog(id, p_len, nullptr, p_buffer); }).ptr());
		_display_error_with_code(message, pieces);
		ERR_PRINT(message);
		_delete_gl(r_v);
		ERR_PRINT(SHADER_GLES3_NO_VARIANT);
		return false;
	}
	_fill_locations(r_v, p_cc);
	return true;
}

void ShaderGLES3::_fill_locations(Version &r_v, const CustomCode *p_cc) {
	const GLFunctions &gl = GLLoader::gl;
	gl.UseProgram(r_v.id);
	for (int i = 0; i < uniform_count; i++) {
		r_v.uniform_locations[uint32_t(i)] = gl.GetUniformLocation(r_v.id, uniform_names[i]);
	}
	for (int i = 0; i < texunit_pair_count; i++) {
		const GLint location = gl.GetUniformLocation(r_v.id, texunit_pairs[i].name);
		if (location < 0) {
			continue;
		}
		const int unit = texunit_pairs[i].index;
		gl.Uniform1i(location, unit < 0 ? max_texture_units + unit : unit);
	}
	for (int i = 0; i < ubo_pair_count; i++) {
		const GLuint index = gl.GetUniformBlockIndex(r_v.id, ubo_pairs[i].name);
		if (int32_t(index) < 0) {
			continue;
		}
		gl.UniformBlockBinding(r_v.id, index, GLuint(ubo_pairs[i].index));
	}
	if (p_cc) {
		r_v.texture_uniform_locations.resize(uint32_t(p_cc->texture_uniforms.size()));
		for (int i = 0; i < p_cc->texture_uniforms.size(); i++) {
			const GLint location = gl.GetUniformLocation(r_v.id, String(p_cc->texture_uniforms[i]).utf8().get_data());
			r_v.texture_uniform_locations[uint32_t(i)] = location;
			gl.Uniform1i(location, i + material_texture_base);
		}
	}
	gl.UseProgram(0);
}

// Prints the stage as numbered lines ("N: line", the prefix included) and
// reports p_error.
void ShaderGLES3::_display_error_with_code(const String &p_error, const LocalVector<const char *, uint32_t> &p_pieces) const {
	String text;
	for (uint32_t i = 0; i < p_pieces.size(); i++) {
		text += shader_gles3_text(p_pieces[i]);
	}
	shader_gl_report_with_source(text, p_error);
}

// ---- conditionals and uniforms ----

void ShaderGLES3::_set_conditional(int p_which, bool p_value) {
	ERR_FAIL_INDEX(p_which, conditional_count);
	if (p_value) {
		requested_version.conditionals |= (1u << p_which);
	} else {
		requested_version.conditionals &= ~(1u << p_which);
	}
}

GLint ShaderGLES3::_get_uniform(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, uniform_count, -1);
	ERR_FAIL_COND_V(!version, -1);
	return version->uniform_locations.size() ? version->uniform_locations[uint32_t(p_which)] : -1;
}

GLint ShaderGLES3::get_uniform_location(int p_index) const {
	ERR_FAIL_COND_V(!version, -1);
	// An index outside the table gives -1 (no uniform): read unchecked it
	// would read past the end of the location array.
	return uint32_t(p_index) < version->uniform_locations.size() ? version->uniform_locations[uint32_t(p_index)] : -1;
}

GLint ShaderGLES3::get_texture_uniform(int p_index) const {
	return version && uint32_t(p_index) < version->texture_uniform_locations.size() ? version->texture_uniform_locations[uint32_t(p_index)] : -1;
}

// ---- custom code ----

uint32_t ShaderGLES3::add_custom_code() {
	const uint32_t id = next_custom_code_id++;
	custom_code_map[id] = CustomCode();
	return id;
}

void ShaderGLES3::set_custom_shader_code(uint32_t p_code_id, const CustomCode &p_code) {
	CustomCode *cc = custom_code_map.find_value(p_code_id);
	ERR_FAIL_COND(!custom_code_map.has(p_code_id));
	cc->vertex = p_code.vertex;
	cc->vertex_globals = p_code.vertex_globals;
	cc->fragment = p_code.fragment;
	cc->fragment_globals = p_code.fragment_globals;
	cc->light = p_code.light;
	cc->uniforms = p_code.uniforms;
	cc->texture_uniforms = p_code.texture_uniforms;
	cc->defines = p_code.defines;
	cc->revision++;
}

void ShaderGLES3::free_custom_shader(uint32_t p_code_id) {
	ERR_FAIL_COND(!custom_code_map.has(p_code_id));
	if (conditional_version.code_version == p_code_id) {
		conditional_version.code_version = 0;
		version = nullptr;
		GLLoader::gl.UseProgram(0);
		active = nullptr;
	}
	const CustomCode &cc = custom_code_map[p_code_id];
	for (const Set<uint32_t>::Element *e = cc.built_conditionals.front(); e; e = e->next()) {
		VersionKey built;
		built.conditionals = e->get();
		built.code_version = p_code_id;
		const uint64_t key = built.key();
		ERR_CONTINUE(!version_map.has(key));
		Version *v = version_map.find_value(key);
		if (v == version) {
			version = nullptr;
		}
		_delete_gl(*v);
		version_map.erase(key);
	}
	custom_code_map.erase(p_code_id);
}
