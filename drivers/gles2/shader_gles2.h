#ifndef QV_SHADER_GLES2_H
#define QV_SHADER_GLES2_H

// ShaderGLES2: one GLSL 1.20 program text (vertex and fragment source with
// #define switches) and the GL programs built from it, one per combination
// of switches on and of the generated code spliced in at the five markers
// (VERTEX_SHADER_GLOBALS, VERTEX_SHADER_CODE, FRAGMENT_SHADER_GLOBALS,
// LIGHT_SHADER_CODE, FRAGMENT_SHADER_CODE). A combination is compiled at
// its first bind and kept; a failed one stays failed (reported once).
//
// Derived classes hand their static tables to setup() from init(). Every
// call runs on the thread that owns the GL context.

#include "core/math/camera_matrix.h"
#include "core/math/color.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"
#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles_common/shader_gl_steps.h"
#include "drivers/gles_common/shader_gl_uniforms.h"
#include "servers/visual/shader_language.h"

class ShaderGLES2 {
public:
	// An attribute and its location; a sampler and its unit (negative
	// units count down from the top of the combined range, -1 the last).
	typedef ShaderGLNamedIndex AttributePair;
	typedef ShaderGLNamedIndex TexUnitPair;

	// Conditional bits (low half) and custom code id (high half, 0 = none).
	struct VersionKey {
		uint32_t conditional_bits = 0;
		uint32_t code_version = 0;
		uint64_t key() const { return uint64_t(code_version) << 32 | conditional_bits; }
		bool operator==(const VersionKey &p_other) const { return key() == p_other.key(); }
	};
	struct VersionKeyHash {
		static uint32_t hash(const VersionKey &p_key) { return hash_one_uint64(p_key.key()); }
	};

	struct Version {
		GLuint id = 0; // 0: the build failed, or the version was deleted
		GLuint vertex_id = 0;
		GLuint fragment_id = 0;
		GLint *uniform_locations = nullptr; // uniform_count entries, -1 where unused
		Map<StringName, GLint> custom_uniform_locations; // by shading-language name
		uint32_t built_code_version = 0; // the custom code's revision built
		bool ok = false;
	};

	struct CustomCode {
		String vertex_code;
		String vertex_globals;
		String fragment_code;
		String fragment_globals;
		String light_code;
		uint32_t revision = 1;
		Vector<StringName> texture_uniform_names; // the i-th samples unit i
		Vector<StringName> uniform_names;
		Vector<CharString> custom_defines; // whole lines, newline included
		Set<uint32_t> built_conditionals; // bits of every version built with it
	};

	// The manager whose program the last successful bind made current.
	static ShaderGLES2 *active;

	virtual String get_shader_name() const = 0;
	virtual void init() = 0;

	void _set_conditional(int p_which, bool p_value);
	void set_custom_code(uint32_t p_id) { requested_conditional_version.code_version = p_id; }
	// Makes the requested version current; true when a program was bound
	// anew (its uniforms must be sent again).
	bool bind();
	// Whether this manager's requested version is the current program and
	// linked (after a bind, what drawing needs).
	bool is_ready() const { return active == this && version && version->ok && requested_conditional_version == conditional_version; }
	Version *get_current_version();
	GLint _get_uniform(int p_which) const;

	// One value of a type shader_gl_uniform takes (float, int, bool,
	// vectors, colours, transforms, projections).
	template <class T>
	void set_uniform(int p_which, const T &p_value) { shader_gl_uniform(_get_uniform(p_which), p_value); }
	void set_uniform(int p_which, int p_x, int p_y); // an integer size
	void set_uniform(int p_which, float p_a, float p_b, float p_c, float p_d);

	// Sends a material's values (else the uniforms' defaults, else zeros)
	// to the current version; samplers are left to the renderers.
	void use_material(const Map<StringName, ShaderLanguage::ShaderNode::Uniform> &p_uniforms, const Map<StringName, Variant> &p_params);

	uint32_t create_custom_code();
	void set_custom_shader_code(uint32_t p_id, const String &p_vertex_code, const String &p_vertex_globals, const String &p_fragment_code, const String &p_light_code, const String &p_fragment_globals, const Vector<StringName> &p_texture_uniform_names, const Vector<StringName> &p_uniform_names, const Vector<CharString> &p_custom_defines);
	void free_custom_shader(uint32_t p_id);
	void add_custom_define(const String &p_define) { custom_defines.push_back(p_define.utf8()); }
	// Removes the first define equal to p_define (none: nothing).
	void remove_custom_define(const String &p_define);
	const List<CharString> &get_custom_defines() const { return custom_defines; }

	VersionKey get_conditional_version() const { return conditional_version; }
	int get_version_count() const { return int(version_map.size()); }
	bool has_custom_code(uint32_t p_id) const { return custom_code_map.has(p_id); }
	const CharString &get_piece(bool p_fragment, int p_index) const { return p_fragment ? fragment_pieces[p_index] : vertex_pieces[p_index]; }
	// The whole source of one stage of the requested version, as given to
	// GL (for validation outside the driver).
	String compose_source(bool p_fragment) const;

	virtual ~ShaderGLES2();

protected:
	void setup(const char **p_conditional_defines, int p_conditional_count, const char *const *p_uniform_names, int p_uniform_count, const AttributePair *p_attribute_pairs, int p_attribute_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count, const char *p_vertex_code, const char *p_fragment_code);

private:
	Version *version = nullptr;
	HashMap<VersionKey, Version, VersionKeyHash> version_map;
	HashMap<uint32_t, CustomCode> custom_code_map;
	uint32_t next_custom_code_id = 1;
	VersionKey conditional_version;
	VersionKey requested_conditional_version;

	const char **conditional_defines = nullptr;
	int conditional_count = 0;
	const char *const *uniform_names = nullptr;
	int uniform_count = 0;
	const AttributePair *attribute_pairs = nullptr;
	int attribute_pair_count = 0;
	const TexUnitPair *texunit_pairs = nullptr;
	int texunit_pair_count = 0;
	const char *vertex_code = nullptr;
	const char *fragment_code = nullptr;
	CharString vertex_pieces[3];
	CharString fragment_pieces[4];
	List<CharString> custom_defines;
	int max_texture_units = 0;

	// The common head of both stages: version, defines, conditionals.
	void _compose_head(const VersionKey &p_key, const CustomCode *p_cc, Vector<const char *> &r_strings) const;
	void _compose_stage(bool p_fragment, const CustomCode *p_cc, Vector<const char *> &r_strings, Vector<CharString> &r_keep) const;
	bool _compile_stage(Version &v, bool p_fragment, const Vector<const char *> &p_strings);
	Version *_build(Version &v, const VersionKey &p_key);
	void _delete_version_gl(Version &v);
	static void _display_error_with_code(const String &p_error, const Vector<const char *> &p_code);
};

#endif // QV_SHADER_GLES2_H
