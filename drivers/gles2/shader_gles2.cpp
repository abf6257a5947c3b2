/*
 * Builds, caches and binds GL programs from one shader text, cut at marker lines so that generated
 * code can be spliced in between. After setup() has cut the text, callers change the requested
 * key; bind() copies it to conditional_version, and get_current_version() finds the matching
 * program or has _build() make it. Custom code carries a revision that a build records, and a
 * mismatch at lookup causes a rebuild in place. The uniform setters and use_material() take
 * locations from the current version but upload to the program GL has in use, so they belong after
 * a successful bind().
 */
#include "drivers/gles2/shader_gles2.h"

#include "core/base/error_macros.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/string/print_string.h"
#include "core/variant/array.h"
#include "drivers/gles_common/shader_compiler_common.h"

#include <cstring>

ShaderGLES2 *ShaderGLES2::active = nullptr;

namespace {
// The text of p_src before p_marker (searched from p_from), and where the
// rest begins behind the marker word; -1 when absent.
int _gles2_find_marker(const String &p_src, const char *p_marker, int p_from) {
	return p_src.find(p_marker, p_from);
}
} // namespace

void ShaderGLES2::setup(const char **p_conditional_defines, int p_conditional_count, const char *const *p_uniform_names, int p_uniform_count, const AttributePair *p_attribute_pairs, int p_attribute_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count, const char *p_vertex_code, const char *p_fragment_code) {
	// Refused once a version is held: cached programs and their uniform_locations arrays were
	// sized and filled from the tables replaced below.
	ERR_FAIL_COND(version);
	// Only the pointers are stored, and later builds read the names and defines through them, so
	// the tables must outlive this object.
	conditional_defines = p_conditional_defines;
	conditional_count = p_conditional_count;
	uniform_names = p_uniform_names;
	uniform_count = p_uniform_count;
	attribute_pairs = p_attribute_pairs;
	attribute_pair_count = p_attribute_count;
	texunit_pairs = p_texunit_pairs;
	texunit_pair_count = p_texunit_pair_count;
	vertex_code = p_vertex_code;
	fragment_code = p_fragment_code;
	conditional_version = VersionKey();
	requested_conditional_version = VersionKey();

	const String vertex = p_vertex_code;
	// The leading newline makes the marker match only at the start of a line, and not on the very
	// first line. With "a\nVERTEX_SHADER_GLOBALS\nb", at is 1 and rest is 1 + 22 = 23, so piece 0
	// is "a" and the remainder is "\nb"; the marker word reaches neither.
	static const char *vglobals = "\nVERTEX_SHADER_GLOBALS";
	static const char *vcode = "\nVERTEX_SHADER_CODE";
	int at = _gles2_find_marker(vertex, vglobals, 0);
	if (at == -1) {
		vertex_pieces[0] = vertex.ascii();
	} else {
		vertex_pieces[0] = vertex.substr(0, at).ascii();
		const int rest = at + int(strlen(vglobals));
		// Searching from rest means a code marker counts only behind the globals marker. Without
		// one, piece 2 stays empty.
		const int code = _gles2_find_marker(vertex, vcode, rest);
		if (code == -1) {
			vertex_pieces[1] = vertex.substr(rest, vertex.length()).ascii();
		} else {
			vertex_pieces[1] = vertex.substr(rest, code - rest).ascii();
			const int tail = code + int(strlen(vcode));
			vertex_pieces[2] = vertex.substr(tail, vertex.length()).ascii();
		}
	}

	const String fragment = p_fragment_code;
	static const char *fglobals = "\nFRAGMENT_SHADER_GLOBALS";
	static const char *lcode = "\nLIGHT_SHADER_CODE";
	static const char *fcode = "\nFRAGMENT_SHADER_CODE";
	at = _gles2_find_marker(fragment, fglobals, 0);
	if (at == -1) {
		fragment_pieces[0] = fragment.ascii();
	} else {
		fragment_pieces[0] = fragment.substr(0, at).ascii();
		int rest = at + int(strlen(fglobals));
		const int light = _gles2_find_marker(fragment, lcode, rest);
		// The light marker is optional. When it is absent, piece 1 stays empty, rest does not
		// move, and the text up to the code marker goes to piece 2, so the piece numbers keep
		// their meaning for _compose_stage().
		if (light != -1) {
			fragment_pieces[1] = fragment.substr(rest, light - rest).ascii();
			rest = light + int(strlen(lcode));
		}
		const int code = _gles2_find_marker(fragment, fcode, rest);
		if (code == -1) {
			fragment_pieces[2] = fragment.substr(rest, fragment.length()).ascii();
		} else {
			fragment_pieces[2] = fragment.substr(rest, code - rest).ascii();
			const int tail = code + int(strlen(fcode));
			fragment_pieces[3] = fragment.substr(tail, fragment.length()).ascii();
		}
	}
	// _build() needs this limit to resolve negative sampler units, so setup() must run with the GL
	// context current.
	GLint units = 0;
	GLLoader::gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
	max_texture_units = units;
}

// Changes only the requested key; nothing is compiled or bound until the next bind(). Index 3 sets
// or clears the bit 1u << 3 = 8, so at most 32 conditionals fit in the key.
void ShaderGLES2::_set_conditional(int p_which, bool p_value) {
	ERR_FAIL_INDEX(p_which, conditional_count);
	if (p_value) {
		requested_conditional_version.conditional_bits |= (1u << p_which);
	} else {
		requested_conditional_version.conditional_bits &= ~(1u << p_which);
	}
}

// ---- composing and building ----

void ShaderGLES2::_compose_head(const VersionKey &p_key, const CustomCode *p_cc, Vector<const char *> &r_strings) const {
	// GLSL accepts only comments and white space before #version, so this string must stay first.
	// The defines follow ahead of any shader piece so that the #if tests in the pieces see them.
	r_strings.push_back("#version 120\n");
	r_strings.push_back("#define USE_GLES_OVER_GL\n");
	for (const List<CharString>::Element *e = custom_defines.front(); e; e = e->next()) {
		// The list borrows this memory rather than copying it, so the defines must not change
		// while r_strings is in use.
		r_strings.push_back(e->get().get_data());
		r_strings.push_back("\n");
	}
	for (int i = 0; i < conditional_count; i++) {
		if (p_key.conditional_bits & (1u << i)) {
			// No newline is added here, unlike for the defines above: each table entry has to
			// bring its own, or it would run into the next string.
			r_strings.push_back(conditional_defines[i]);
		}
	}
	if (p_cc) {
		for (int i = 0; i < p_cc->custom_defines.size(); i++) {
			r_strings.push_back(p_cc->custom_defines[i].get_data());
		}
	}
}

// Appends the pieces of one stage in order, with custom code in the gaps between them. Without
// custom code the pieces simply follow each other. The pointers added stay valid only as long as
// r_keep is alive and unchanged.
void ShaderGLES2::_compose_stage(bool p_fragment, const CustomCode *p_cc, Vector<const char *> &r_strings, Vector<CharString> &r_keep) const {
	// r_keep holds the ASCII copies the pointers refer to; reserved so that
	// growing it moves nothing the list points into.
	r_keep.resize(0);
	// The copies are all pushed before the first get_data() below, so no pointer is taken while
	// the vector can still grow. The push order fixes the indices used later: globals 0, light 1,
	// code 2 for fragments; globals 0, code 1 for vertices.
	if (p_cc) {
		if (p_fragment) {
			r_keep.push_back(p_cc->fragment_globals.ascii());
			r_keep.push_back(p_cc->light_code.ascii());
			r_keep.push_back(p_cc->fragment_code.ascii());
		} else {
			r_keep.push_back(p_cc->vertex_globals.ascii());
			r_keep.push_back(p_cc->vertex_code.ascii());
		}
	}
	if (p_fragment) {
		r_strings.push_back(fragment_pieces[0].get_data());
		if (p_cc) {
			r_strings.push_back(r_keep[0].get_data());
		}
		r_strings.push_back(fragment_pieces[1].get_data());
		if (p_cc) {
			r_strings.push_back(r_keep[1].get_data());
		}
		r_strings.push_back(fragment_pieces[2].get_data());
		if (p_cc) {
			r_strings.push_back(r_keep[2].get_data());
		}
		r_strings.push_back(fragment_pieces[3].get_data());
	} else {
		r_strings.push_back(vertex_pieces[0].get_data());
		if (p_cc) {
			r_strings.push_back(r_keep[0].get_data());
		}
		r_strings.push_back(vertex_pieces[1].get_data());
		if (p_cc) {
			r_strings.push_back(r_keep[1].get_data());
		}
		r_strings.push_back(vertex_pieces[2].get_data());
	}
}

String ShaderGLES2::compose_source(bool p_fragment) const {
	// Reads the requested key, not the bound one, so the text can be had before any bind() and
	// without GL calls. An id that is not in the map gives the plain source.
	const CustomCode *cc = requested_conditional_version.code_version ? custom_code_map.find_value(requested_conditional_version.code_version) : nullptr;
	Vector<const char *> strings;
	Vector<CharString> keep;
	_compose_head(requested_conditional_version, cc, strings);
	_compose_stage(p_fragment, cc, strings, keep);
	String out;
	for (int i = 0; i < strings.size(); i++) {
		out += String(strings[i]);
	}
	return out;
}

void ShaderGLES2::_display_error_with_code(const String &p_error, const Vector<const char *> &p_code) {
	String total;
	for (int i = 0; i < p_code.size(); i++) {
		total += String(p_code[i]);
	}
	shader_gl_report_with_source(total, p_error);
}

// Releases the GL objects only. The ok flag and the uniform_locations array are left to the
// caller: _build() resets the first, and the array is either reused or freed separately.
void ShaderGLES2::_delete_version_gl(Version &v) {
	shader_gl_delete(v.id, v.vertex_id, v.fragment_id);
}

bool ShaderGLES2::_compile_stage(Version &v, bool p_fragment, const Vector<const char *> &p_strings) {
	QV_REPORTS_AS("get_current_version"); // a step of the build that finding the version makes
	const GLFunctions &gl = GLLoader::gl;
	// A reference into the version, so that the new shader is already recorded there when a
	// failure path calls _delete_version_gl().
	GLuint &shader = p_fragment ? v.fragment_id : v.vertex_id;
	shader = gl.CreateShader(p_fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
	GLint length = 0;
	if (shader_gl_compile(shader, p_strings.ptr(), p_strings.size(), length)) {
		return true;
	}
	// A negative length means that there is no log to fetch, so only a fixed message can be
	// printed.
	if (length < 0) {
		_delete_version_gl(v);
		ERR_PRINT(p_fragment ? "No OpenGL fragment shader compiler log. What the frick?" : "No OpenGL vertex shader compiler log. What the frick?");
		return false;
	}
	// The log has to be read before the version is deleted, since it belongs to the shader object.
	const LocalVector<char, uint32_t> log = shader_gl_log(length, [&](GLint p_length, char *p_buffer) { gl.GetShaderInfoLog(shader, p_length, nullptr, p_buffer); });
	const String message = get_shader_name() + (p_fragment ? ": Fragment shader compilation failed:\n" : ": Vertex shader compilation failed:\n") + String(log.ptr());
	_display_error_with_code(message, p_strings);
	_delete_version_gl(v);
	return false;
}

// The guards below return NULL, not nullptr: their reports quote the
// returned value as the compiler expands it ("Returned: __null").
ShaderGLES2::Version *ShaderGLES2::_build(Version &v, const VersionKey &p_key) {
	QV_REPORTS_AS("get_current_version"); // the build that finding the version makes
	const GLFunctions &gl = GLLoader::gl;
	// Cleared first, so that each early return below leaves an entry that bind() will not use.
	v.ok = false;
	const CustomCode *cc = nullptr;
	if (p_key.code_version != 0) {
		cc = custom_code_map.find_value(p_key.code_version);
		ERR_FAIL_COND_V(!cc, NULL);
		// Recorded before compiling, so that a failed build also counts as done for this revision.
		// get_current_version() then returns the failed entry instead of compiling the same text
		// at every bind; a new revision makes it try again.
		v.built_code_version = cc->revision;
	}
	v.id = gl.CreateProgram();
	ERR_FAIL_COND_V(v.id == 0, NULL);

	Vector<const char *> strings;
	Vector<CharString> keep;
	_compose_head(p_key, cc, strings);
	// Both stages share the head, so its length is remembered and the list is cut back to it for
	// the second stage.
	const int head = strings.size();
	_compose_stage(false, cc, strings, keep);
	if (!_compile_stage(v, false, strings)) {
		// _compile_stage() has already reported the error and deleted the GL objects, so nothing
		// is left to release here.
		ERR_FAIL_V(NULL);
	}
	// The vertex strings must be dropped before the next call, because that call empties keep,
	// which some of them point into.
	strings.resize(head);
	_compose_stage(true, cc, strings, keep);
	if (!_compile_stage(v, true, strings)) {
		ERR_FAIL_V(NULL);
	}
	shader_gl_attach(v.id, v.vertex_id, v.fragment_id, attribute_pairs, attribute_pair_count);
	GLint length = 0;
	if (!shader_gl_link(v.id, length)) {
		if (length < 0) {
			_delete_version_gl(v);
			ERR_PRINT("No OpenGL program link log. What the frick?");
			ERR_FAIL_V(NULL);
		}
		const GLuint id = v.id;
		const LocalVector<char, uint32_t> log = shader_gl_log(length, [&](GLint p_length, char *p_buffer) { gl.GetProgramInfoLog(id, p_length, nullptr, p_buffer); });
		// At this point strings holds the head and the fragment stage, so that is the source shown
		// with a link error.
		_display_error_with_code(get_shader_name() + ": Program linking failed:\n" + String(log.ptr()), strings);
		_delete_version_gl(v);
		ERR_FAIL_V(NULL);
	}

	// Uniform1i writes to the program in use, so the program must be current before the sampler
	// units below are set.
	gl.UseProgram(v.id);
	for (int i = 0; i < uniform_count; i++) {
		v.uniform_locations[i] = gl.GetUniformLocation(v.id, uniform_names[i]);
	}
	for (int i = 0; i < texunit_pair_count; i++) {
		const GLint loc = gl.GetUniformLocation(v.id, texunit_pairs[i].name);
		// GL returns -1 for a name that the linked program does not use, which is normal when a
		// conditional removes a sampler.
		if (loc >= 0) {
			const int unit = texunit_pairs[i].index;
			// A program keeps its sampler values, so setting them once per build is enough. With
			// 32 units, -1 becomes 31 and -2 becomes 30; 0 and above are taken as they are.
			gl.Uniform1i(loc, unit >= 0 ? unit : max_texture_units + unit);
		}
	}
	if (cc) {
		// On a rebuild the map still holds the names of the previous revision, which may no longer
		// exist.
		v.custom_uniform_locations.clear();
		for (int i = 0; i < cc->uniform_names.size(); i++) {
			const StringName &name = cc->uniform_names[i];
			// GL is asked for the name as _mkid() writes it, while the map is keyed by the plain
			// name that use_material() looks up.
			v.custom_uniform_locations[name] = gl.GetUniformLocation(v.id, ShaderCompilerCommon::_mkid(String(name)).ascii().get_data());
		}
		for (int i = 0; i < cc->texture_uniform_names.size(); i++) {
			const StringName &name = cc->texture_uniform_names[i];
			const GLint loc = gl.GetUniformLocation(v.id, ShaderCompilerCommon::_mkid(String(name)).ascii().get_data());
			v.custom_uniform_locations[name] = loc;
			gl.Uniform1i(loc, i);
		}
	}
	gl.UseProgram(0);
	v.ok = true;
	if (cc) {
		// free_custom_shader() finds the versions to delete through this set, so a successful
		// build must be entered here. It is a set, so rebuilding the same bits adds nothing.
		custom_code_map.find_value(p_key.code_version)->built_conditionals.insert(p_key.conditional_bits);
	}
	return &v;
}

ShaderGLES2::Version *ShaderGLES2::get_current_version() {
	// Looks up the bound key, which bind() has just copied from the requested one. An entry is
	// also found when its build failed; callers must check ok.
	Version *found = version_map.find_value(conditional_version);
	if (found) {
		if (conditional_version.code_version == 0) {
			return found;
		}
		const CustomCode *cc = custom_code_map.find_value(conditional_version.code_version);
		Version *_v = found;
		ERR_FAIL_COND_V(!cc, _v);
		// Revisions start at 1 and built_code_version at 0, so an entry that never got as far as
		// recording a revision does not match by accident.
		if (cc->revision == found->built_code_version) {
			return found;
		}
		// A failed build has already deleted its objects. The entry itself is reused, and its
		// uniform_locations array with it, as the length depends only on uniform_count.
		if (found->ok) {
			_delete_version_gl(*found);
		}
		return _build(*found, conditional_version);
	}
	Version &v = version_map[conditional_version];
	// At least one element is allocated even for a shader without uniforms. The -1 values make the
	// setters skip uploads until a build has filled in real locations.
	v.uniform_locations = memnew_arr(GLint, MAX(uniform_count, 1));
	for (int i = 0; i < uniform_count; i++) {
		v.uniform_locations[i] = -1;
	}
	return _build(v, conditional_version);
}

// Returns true only when UseProgram was called for a working program; false means either that
// nothing had to change or that the version cannot be used. is_ready() tells the two apart.
bool ShaderGLES2::bind() {
	if (active == this && version && requested_conditional_version == conditional_version) {
		return false;
	}
	// Must come before the lookup, because get_current_version() works on conditional_version.
	conditional_version = requested_conditional_version;
	version = get_current_version();
	// The first failed build of a key returns null and ends here. A later bind finds the cached
	// entry and takes the branch below, without compiling or reporting again.
	ERR_FAIL_COND_V(!version, false);
	if (!version->ok) {
		GLLoader::gl.UseProgram(0);
		return false;
	}
	GLLoader::gl.UseProgram(version->id);
	active = this;
	return true;
}

GLint ShaderGLES2::_get_uniform(int p_which) const {
	// Both guards return -1, the same value as for an unused uniform, so a setter that tests loc
	// >= 0 skips the upload.
	ERR_FAIL_INDEX_V(p_which, uniform_count, -1);
	ERR_FAIL_COND_V(!version, -1);
	return version->uniform_locations[p_which];
}

// ---- typed uploads ----

void ShaderGLES2::set_uniform(int p_which, int p_x, int p_y) {
	const GLint loc = _get_uniform(p_which);
	if (loc >= 0) {
		// Goes through the integer call because GL rejects float uploads to an ivec2 uniform.
		const GLint v[2] = { p_x, p_y };
		GLLoader::gl.Uniform2iv(loc, 1, v);
	}
}

void ShaderGLES2::set_uniform(int p_which, float p_a, float p_b, float p_c, float p_d) {
	const GLint loc = _get_uniform(p_which);
	if (loc >= 0) {
		GLLoader::gl.Uniform4f(loc, p_a, p_b, p_c, p_d);
	}
}

// ---- material values ----

namespace {
typedef ShaderLanguage SL;

// Components of a value from default cells (bool, signed, unsigned or
// float as the type reads them), zeros past the cells given.
struct GLES2Cells {
	const Vector<SL::ConstantNode::Value> *cells;
	int i(int p_index) const { return p_index < cells->size() ? (*cells)[p_index].sint : 0; }
	int b(int p_index) const { return p_index < cells->size() ? ((*cells)[p_index].boolean ? 1 : 0) : 0; }
	// The bits pass through int because the upload functions below use the signed calls for all
	// integer types.
	int u(int p_index) const { return p_index < cells->size() ? int((*cells)[p_index].uint) : 0; }
	float f(int p_index) const { return p_index < cells->size() ? (*cells)[p_index].real : 0.0f; }
};

void _gles2_upload_ints(GLint p_loc, int p_count, const int *p_v) {
	const GLFunctions &gl = GLLoader::gl;
	switch (p_count) {
		case 1: gl.Uniform1i(p_loc, p_v[0]); break;
		case 2: gl.Uniform2i(p_loc, p_v[0], p_v[1]); break;
		case 3: gl.Uniform3i(p_loc, p_v[0], p_v[1], p_v[2]); break;
		default: gl.Uniform4i(p_loc, p_v[0], p_v[1], p_v[2], p_v[3]); break;
	}
}

void _gles2_upload_floats(GLint p_loc, int p_count, const float *p_v) {
	const GLFunctions &gl = GLLoader::gl;
	switch (p_count) {
		case 1: gl.Uniform1f(p_loc, p_v[0]); break;
		case 2: gl.Uniform2f(p_loc, p_v[0], p_v[1]); break;
		case 3: gl.Uniform3f(p_loc, p_v[0], p_v[1], p_v[2]); break;
		case 4: gl.Uniform4f(p_loc, p_v[0], p_v[1], p_v[2], p_v[3]); break;
		case 9: gl.UniformMatrix3fv(p_loc, 1, GL_FALSE, p_v); break;
		case 16: gl.UniformMatrix4fv(p_loc, 1, GL_FALSE, p_v); break;
		default: gl.UniformMatrix2fv(p_loc, 1, GL_FALSE, p_v); break; // 4 as mat2 is passed as -4
	}
}

// What a type uploads: its components and whether they are int-like.
struct GLES2TypeShape {
	int count = 0; // 0: nothing (void, samplers); -1: unknown type
	bool integer = false;
	bool matrix = false;
};

GLES2TypeShape _gles2_type_shape(SL::DataType p_type) {
	GLES2TypeShape s;
	switch (p_type) {
		case SL::TYPE_VOID: return s;
		case SL::TYPE_BOOL: case SL::TYPE_INT: case SL::TYPE_UINT: s.count = 1; s.integer = true; return s;
		case SL::TYPE_BVEC2: case SL::TYPE_IVEC2: case SL::TYPE_UVEC2: s.count = 2; s.integer = true; return s;
		case SL::TYPE_BVEC3: case SL::TYPE_IVEC3: case SL::TYPE_UVEC3: s.count = 3; s.integer = true; return s;
		case SL::TYPE_BVEC4: case SL::TYPE_IVEC4: case SL::TYPE_UVEC4: s.count = 4; s.integer = true; return s;
		case SL::TYPE_FLOAT: s.count = 1; return s;
		case SL::TYPE_VEC2: s.count = 2; return s;
		case SL::TYPE_VEC3: s.count = 3; return s;
		case SL::TYPE_VEC4: s.count = 4; return s;
		case SL::TYPE_MAT2: s.count = 4; s.matrix = true; return s;
		case SL::TYPE_MAT3: s.count = 9; s.matrix = true; return s;
		case SL::TYPE_MAT4: s.count = 16; s.matrix = true; return s;
		default: break;
	}
	// Samplers keep count 0, so use_material() skips them quietly, while a type unknown here gets
	// -1 and is reported.
	if (SL::is_sampler_type(p_type)) {
		return s;
	}
	s.count = -1;
	return s;
}

void _gles2_upload_shape(GLint p_loc, const GLES2TypeShape &p_shape, const int *p_ints, const float *p_floats) {
	if (p_shape.integer) {
		_gles2_upload_ints(p_loc, p_shape.count, p_ints);
	} else if (p_shape.matrix && p_shape.count == 4) {
		GLLoader::gl.UniformMatrix2fv(p_loc, 1, GL_FALSE, p_floats);
	} else {
		_gles2_upload_floats(p_loc, p_shape.count, p_floats);
	}
}

// A material value; false when the value's form uploads nothing.
bool _gles2_value_components(SL::DataType p_type, const Variant &p_value, int *r_ints, float *r_floats) {
	switch (p_type) {
		case SL::TYPE_BOOL: r_ints[0] = p_value.booleanize() ? 1 : 0; return true;
		case SL::TYPE_BVEC2: case SL::TYPE_BVEC3: case SL::TYPE_BVEC4: {
			// Bool vectors arrive as a bit mask with x in bit 0. The value 5 gives 1, 0, 1, 0, and
			// the upload then takes as many components as the type has.
			const int bits = p_value;
			for (int k = 0; k < 4; k++) {
				r_ints[k] = (bits >> k) & 1;
			}
			return true;
		}
		case SL::TYPE_INT: case SL::TYPE_UINT: r_ints[0] = p_value; return true;
		case SL::TYPE_IVEC2: case SL::TYPE_IVEC3: case SL::TYPE_IVEC4:
		case SL::TYPE_UVEC2: case SL::TYPE_UVEC3: case SL::TYPE_UVEC4: {
			const Array a = p_value;
			const int want = _gles2_type_shape(p_type).count;
			// The array must have exactly as many elements as the type. Otherwise nothing is
			// uploaded, and the uniform keeps the value the program already holds.
			if (a.size() != want) {
				return false;
			}
			for (int k = 0; k < want; k++) {
				r_ints[k] = a[k];
			}
			return true;
		}
		case SL::TYPE_FLOAT: r_floats[0] = p_value; return true;
		case SL::TYPE_VEC2: {
			const Vector2 v = p_value;
			r_floats[0] = v.x;
			r_floats[1] = v.y;
			return true;
		}
		case SL::TYPE_VEC3: {
			const Vector3 v = p_value;
			r_floats[0] = v.x;
			r_floats[1] = v.y;
			r_floats[2] = v.z;
			return true;
		}
		case SL::TYPE_VEC4: {
			// The Variant's own type decides the order of components; whatever is neither colour
			// nor quaternion is converted to a plane.
			if (p_value.get_type() == Variant::COLOR) {
				const Color c = p_value;
				r_floats[0] = c.r, r_floats[1] = c.g, r_floats[2] = c.b, r_floats[3] = c.a;
			} else if (p_value.get_type() == Variant::QUAT) {
				const Quat q = p_value;
				r_floats[0] = q.x, r_floats[1] = q.y, r_floats[2] = q.z, r_floats[3] = q.w;
			} else {
				const Plane p = p_value;
				r_floats[0] = p.normal.x, r_floats[1] = p.normal.y, r_floats[2] = p.normal.z, r_floats[3] = p.d;
			}
			return true;
		}
		case SL::TYPE_MAT2: {
			const Transform2D t = p_value;
			// The two basis columns only; the origin in elements[2] has no place in a mat2.
			r_floats[0] = t.elements[0][0], r_floats[1] = t.elements[0][1], r_floats[2] = t.elements[1][0], r_floats[3] = t.elements[1][1];
			return true;
		}
		case SL::TYPE_MAT3: {
			const Basis b = p_value;
			int n = 0;
			for (int col = 0; col < 3; col++) {
				for (int row = 0; row < 3; row++) {
					// Basis stores rows and GL expects columns, so the loops transpose: the second
					// float written is elements[1][0].
					r_floats[n++] = b.elements[row][col];
				}
			}
			return true;
		}
		case SL::TYPE_MAT4: {
			shader_gl_transform_columns(Transform(p_value), r_floats);
			return true;
		}
		default: return false;
	}
}
} // namespace

// Goes through the declared uniforms rather than the parameters, so a parameter that the shader
// does not declare is ignored.
void ShaderGLES2::use_material(const Map<StringName, ShaderLanguage::ShaderNode::Uniform> &p_uniforms, const Map<StringName, Variant> &p_params) {
	if (p_uniforms.empty()) {
		return;
	}
	const Version *v = version_map.find_value(conditional_version);
	if (!v) {
		return; // nothing was bound for this key
	}
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *E = p_uniforms.front(); E; E = E->next()) {
		const SL::ShaderNode::Uniform &u = E->value();
		// Textures are skipped because _build() has already tied each of these samplers to its
		// unit.
		if (u.texture_order >= 0) {
			continue;
		}
		const Map<StringName, GLint>::Element *L = v->custom_uniform_locations.find(E->key());
		// A uniform that the linked program dropped has location -1, so there is nothing to send.
		if (!L || L->value() < 0) {
			continue;
		}
		const GLint loc = L->value();
		const GLES2TypeShape shape = _gles2_type_shape(u.type);
		if (shape.count < 0) {
			ERR_PRINT("ShaderNode type missing, bug?");
			continue;
		}
		if (shape.count == 0) {
			continue;
		}
		int ints[4] = { 0, 0, 0, 0 };
		float floats[16] = {};
		const Map<StringName, Variant>::Element *V = p_params.find(E->key());
		if (V) {
			if (_gles2_value_components(u.type, V->value(), ints, floats)) {
				_gles2_upload_shape(loc, shape, ints, floats);
			}
			// A value that was set but could not be converted does not fall back to the default.
			continue;
		}
		if (!u.default_value.empty()) {
			const GLES2Cells cells = { &u.default_value };
			const bool is_bool = u.type == SL::TYPE_BOOL || u.type == SL::TYPE_BVEC2 || u.type == SL::TYPE_BVEC3 || u.type == SL::TYPE_BVEC4;
			const bool is_uint = u.type == SL::TYPE_UINT || u.type == SL::TYPE_UVEC2 || u.type == SL::TYPE_UVEC3 || u.type == SL::TYPE_UVEC4;
			for (int k = 0; k < 4; k++) {
				// Cells are read through the member that matches the type. Both arrays are filled,
				// and the shape picks the one that is uploaded.
				ints[k] = is_bool ? cells.b(k) : (is_uint ? cells.u(k) : cells.i(k));
			}
			for (int k = 0; k < 16; k++) {
				floats[k] = cells.f(k);
			}
		}
		// Without value or default this sends the zeros from above. That is needed because a
		// program keeps its uniforms, so the previous material's value would otherwise remain.
		_gles2_upload_shape(loc, shape, ints, floats);
	}
}

// ---- custom code ----

void ShaderGLES2::remove_custom_define(const String &p_define) {
	// Custom defines are not part of VersionKey, so adding or removing one affects only versions
	// built afterwards; cached programs keep the text they were compiled from.
	const CharString text = p_define.utf8();
	for (List<CharString>::Element *e = custom_defines.front(); e; e = e->next()) {
		if (strcmp(e->get().get_data(), text.get_data()) == 0) {
			custom_defines.erase(e);
			return;
		}
	}
}

uint32_t ShaderGLES2::create_custom_code() {
	// Ids start at 1 because 0 in a key means no custom code.
	const uint32_t id = next_custom_code_id++;
	custom_code_map[id] = CustomCode();
	return id;
}

void ShaderGLES2::set_custom_shader_code(uint32_t p_id, const String &p_vertex_code, const String &p_vertex_globals, const String &p_fragment_code, const String &p_light_code, const String &p_fragment_globals, const Vector<StringName> &p_texture_uniform_names, const Vector<StringName> &p_uniform_names, const Vector<CharString> &p_custom_defines) {
	CustomCode *cc = custom_code_map.find_value(p_id);
	ERR_FAIL_COND(!cc);
	cc->vertex_code = p_vertex_code;
	cc->vertex_globals = p_vertex_globals;
	cc->fragment_code = p_fragment_code;
	cc->light_code = p_light_code;
	cc->fragment_globals = p_fragment_globals;
	cc->texture_uniform_names = p_texture_uniform_names;
	cc->uniform_names = p_uniform_names;
	cc->custom_defines = p_custom_defines;
	// No GL work happens here. Programs built from the old text no longer match the revision and
	// are rebuilt when get_current_version() next looks them up.
	cc->revision++;
}

void ShaderGLES2::free_custom_shader(uint32_t p_code_id) {
	ERR_FAIL_COND(!custom_code_map.has(p_code_id));
	// The bound version is about to be erased from version_map, so the pointer to it must go
	// first.
	if (conditional_version.code_version == p_code_id) {
		conditional_version.code_version = 0;
		version = nullptr;
		GLLoader::gl.UseProgram(0);
		active = nullptr;
	}
	CustomCode *cc = custom_code_map.find_value(p_code_id);
	// One program may exist for each set of conditional bits used with this code, so the map keys
	// are put together again from the recorded bits.
	for (Set<uint32_t>::Element *E = cc->built_conditionals.front(); E; E = E->next()) {
		VersionKey key;
		key.conditional_bits = E->get();
		key.code_version = p_code_id;
		Version *v = version_map.find_value(key);
		ERR_CONTINUE(!version_map.has(key));
		_delete_version_gl(*v);
		// Version has no destructor that frees the array, so it must be released before the entry
		// is erased.
		memdelete_arr(v->uniform_locations);
		v->uniform_locations = nullptr;
		version_map.erase(key);
	}
	// Comes last, because the loop walks a set stored inside this entry.
	custom_code_map.erase(p_code_id);
}

ShaderGLES2::~ShaderGLES2() {
	if (active == this) {
		active = nullptr;
	}
	const VersionKey *k = nullptr;
	// Entries are emptied but not erased inside the loop, as next() continues from the key it is
	// given. The GL context must still be current for the deletions.
	while ((k = version_map.next(k))) {
		Version &v = version_map[*k];
		_delete_version_gl(v);
		if (v.uniform_locations) {
			memdelete_arr(v.uniform_locations);
			v.uniform_locations = nullptr;
		}
	}
}
