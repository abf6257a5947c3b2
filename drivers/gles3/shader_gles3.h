#ifndef QV_SHADER_GLES3_H
#define QV_SHADER_GLES3_H

// ShaderGLES3: one built-in GLSL 330 program family and its variants. A
// variant is the program built with a set of conditional defines on and,
// for material shaders, one custom code block spliced in at the markers of
// the sources; each is compiled and linked the first time bind() asks for
// its key and kept until its custom code changes or goes. A variant that
// fails to build stays as failed: binding it again reports nothing new and
// leaves no program in use.
//
// The sources are cut once, in setup(), at marker words that start a line:
// MATERIAL_UNIFORMS, VERTEX_SHADER_GLOBALS and VERTEX_SHADER_CODE in the
// vertex source; MATERIAL_UNIFORMS, FRAGMENT_SHADER_GLOBALS,
// LIGHT_SHADER_CODE and FRAGMENT_SHADER_CODE in the fragment source, each
// searched after the previous one. Every stage is sent as: "#version 330",
// the GL flag define, the owner's defines, one piece per conditional (its
// define line or nothing), the block's defines, two precision lines and
// the source pieces with the block's texts between them.
//
// Derived classes (program_classes_gles3.h) hand their tables to setup()
// from init(); their enum order is the numbering used here. All calls on
// the thread that holds the GL context.

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"
#include "drivers/gles_common/shader_gl_steps.h"
#include "drivers/gles_common/shader_gl_uniforms.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "drivers/gl_loader/gl_loader.h"

struct Color;
struct Transform;
struct Transform2D;
struct Vector2;
struct Vector3;

class ShaderGLES3 {
public:
	// Table records handed to setup(); the tables are not copied.
	// An attribute and its location; a sampler with a fixed unit (a
	// negative unit counts down from the end of the GL range, -1 the last).
	typedef ShaderGLNamedIndex AttributePair;
	typedef ShaderGLNamedIndex TexUnitPair;
	struct UBOPair {
		const char *name;
		int index;
	};
	// A transform-feedback output, captured when the conditional is on
	// (-1: always).
	struct Feedback {
		const char *name;
		int conditional;
	};

	// One block of user shader code, as the shader compiler produced it.
	// set_custom_shader_code() takes the eight texts; revision and
	// built_conditionals are the block's own bookkeeping.
	struct CustomCode {
		String vertex; // at VERTEX_SHADER_CODE
		String vertex_globals; // at VERTEX_SHADER_GLOBALS
		String fragment; // at FRAGMENT_SHADER_CODE
		String fragment_globals; // at FRAGMENT_SHADER_GLOBALS
		String light; // at LIGHT_SHADER_CODE
		String uniforms; // at MATERIAL_UNIFORMS, in both stages
		Vector<StringName> texture_uniforms; // sampler names, from material_texture_base on
		Vector<CharString> defines; // define lines, each with its own line end
		uint32_t revision = 1; // raised by every set_custom_shader_code
		Set<uint32_t> built_conditionals; // conditional masks of the variants built from it
	};

	// The blocks of the canvas program's material values and light, by
	// the binding points its table gives them.
	enum {
		MATERIAL_UNIFORM_BLOCK_BINDING = 2,
		LIGHT_UNIFORM_BLOCK_BINDING = 1,
	};

	struct Version {
		GLuint id = 0; // program; 0 when not usable
		GLuint vert_id = 0;
		GLuint frag_id = 0;
		LocalVector<GLint, uint32_t> uniform_locations; // by uniform number, -1 where absent
		LocalVector<GLint, uint32_t> texture_uniform_locations; // the block's samplers, in its order
		uint32_t code_version = 0; // revision of the block it was built from; 0 without one
		bool ok = false;
	};

	virtual String get_shader_name() const = 0;
	virtual void init() = 0;

	// Makes the variant of the requested key the GL program, building it
	// first when new. True when it put a usable variant in use; false when
	// that variant was in use already (no GL call is made then) or when it
	// is unusable (no program is left in use). Whether a usable variant is
	// in use after it: is_bound().
	bool bind();
	// True when this manager's variant is the GL program in use and usable.
	bool is_bound() const { return active == this && version && version->ok; }
	// Leaves no program of this manager in use; the next bind binds again.
	void unbind();

	void _set_conditional(int p_which, bool p_value);
	// Location of uniform p_which in the bound variant; -1 when out of
	// range, absent from the variant or with no variant bound.
	GLint _get_uniform(int p_which) const;
	GLint get_uniform_location(int p_index) const;
	GLint get_texture_uniform(int p_index) const;
	// The bound variant's GL program; 0 when none.
	GLuint get_program() const { return version ? version->id : 0; }

	// One value of a type shader_gl_uniform takes (int, uint32_t, bool,
	// float, vectors, colours, transforms).
	template <class T>
	void set_uniform(int p_which, const T &p_value) const { shader_gl_uniform(_get_uniform(p_which), p_value); }

	// Custom code blocks; ids start at 1 and are never reused.
	uint32_t add_custom_code();
	void set_custom_shader_code(uint32_t p_code_id, const CustomCode &p_code);
	void select_custom_code(uint32_t p_code_id) { requested_version.code_version = p_code_id; }
	void free_custom_shader(uint32_t p_code_id);

	// A define text the owner adds to every variant built from now on,
	// taken as written (OK).
	Error append_define(const String &p_define);
	// Takes away the first define line equal to p_define (nothing when none is).
	void remove_define(const String &p_define);
	const Vector<CharString> &get_custom_defines() const { return custom_defines; }
	bool has_custom_code(uint32_t p_code_id) const { return custom_code_map.has(p_code_id); }
	const CustomCode *get_custom_code(uint32_t p_code_id) const { return custom_code_map.find_value(p_code_id); }
	void set_material_texture_base(int p_base) { material_texture_base = p_base; }
	int get_max_texture_units() const { return max_texture_units; }
	// Variants built so far, failed ones included.
	int variant_count() const { return int(version_map.size()); }

	// Deletes every variant while the context is current; the next bind
	// builds again.
	void finalize();

	virtual ~ShaderGLES3();

protected:
	void setup(const char *const *p_conditional_defines, int p_conditional_count, const char *const *p_uniform_names, int p_uniform_count,
			const AttributePair *p_attribute_pairs, int p_attribute_pair_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count,
			const UBOPair *p_ubo_pairs, int p_ubo_pair_count, const Feedback *p_feedbacks, int p_feedback_count,
			const char *p_vertex_code, const char *p_fragment_code);

private:
	struct VersionKey {
		uint32_t conditionals = 0; // bit n: conditional n on
		uint32_t code_version = 0; // custom code id, 0 for none
		uint64_t key() const { return uint64_t(code_version) << 32 | conditionals; }
	};

	int uniform_count = 0;
	int texunit_pair_count = 0;
	int conditional_count = 0;
	int ubo_pair_count = 0;
	int feedback_count = 0;
	int attribute_pair_count = 0;

	Version *version = nullptr; // of the last bind; null when it got none
	HashMap<uint64_t, Version> version_map;
	HashMap<uint32_t, CustomCode> custom_code_map;
	uint32_t next_custom_code_id = 1;
	VersionKey conditional_version; // key of `version`
	VersionKey requested_version; // key the next bind makes current

	const char *const *conditional_defines = nullptr;
	const char *const *uniform_names = nullptr;
	const AttributePair *attribute_pairs = nullptr;
	const TexUnitPair *texunit_pairs = nullptr;
	const UBOPair *ubo_pairs = nullptr;
	const Feedback *feedbacks = nullptr;
	const char *vertex_code = nullptr;
	const char *fragment_code = nullptr;

	CharString fragment_code0, fragment_code1, fragment_code2, fragment_code3, fragment_code4;
	CharString vertex_code0, vertex_code1, vertex_code2, vertex_code3;
	Vector<CharString> custom_defines;
	int material_texture_base = 0;
	int max_texture_units = 0;

	static ShaderGLES3 *active; // the manager whose program the last successful bind made current

	Version *get_current_version();
	bool _build(Version &r_v, const CustomCode *p_cc);
	GLuint _compile_stage(GLenum p_stage, LocalVector<const char *, uint32_t> &r_pieces, const char *p_failure);
	void _fill_locations(Version &r_v, const CustomCode *p_cc);
	bool _is_stale(const Version *p_v) const;
	static void _delete_gl(Version &r_v);
	void _display_error_with_code(const String &p_error, const LocalVector<const char *, uint32_t> &p_pieces) const;
};

#endif // QV_SHADER_GLES3_H
