#ifndef QV_SHADER_GLES3_H
#define QV_SHADER_GLES3_H

// ShaderGLES3: one built-in GLSL 330 program with its variants. A variant
// is the program compiled with a set of conditional defines on and, for
// material shaders, one custom code block spliced in at the markers; each
// is compiled the first time it is bound and kept until its custom code
// changes. A variant that fails to build is kept as failed: binding it
// again reports nothing new and binds no program (bind() answers false).
//
// Derived classes give the sources, the conditional names and the uniform
// names (their enum order is the index here). All calls on the GL thread.

#include "core/string/ustring.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"
#include "drivers/gl_loader/gl_loader.h"

class ShaderGLES3 {
public:
	// The pieces of a material shader, named so that no two can be swapped
	// by position.
	struct CustomCode {
		String uniforms; // the material's uniform declarations
		String vertex_globals;
		String vertex;
		String fragment_globals;
		String fragment;
		String light;
		Vector<String> texture_uniforms; // sampler names, bound from unit 1 on
		Vector<String> custom_defines; // "#define NAME" lines for this code
	};

	// The uniform block of a material's values ("MaterialUniforms"), bound
	// to this binding point in every variant that declares it.
	enum {
		MATERIAL_UNIFORM_BLOCK_BINDING = 0,
		LIGHT_UNIFORM_BLOCK_BINDING = 1, // "LightData" of the canvas program's light passes
	};

	struct Version {
		GLuint id = 0; // 0: failed to build
		LocalVector<GLint, uint32_t> uniform_location; // by uniform index
		LocalVector<GLint, uint32_t> texture_uniform_location;
		LocalVector<GLint, uint32_t> custom_uniform_location; // by the code's own list
		uint32_t code_version = 0;
		bool ok = false;
	};

	// Custom GL lines for every variant ("#define NAME [value]" only).
	Error add_custom_define(const String &p_define);

	void set_conditional(int p_conditional, bool p_enable) {
		if (p_enable) {
			new_conditional_version.conditional |= (1u << p_conditional);
		} else {
			new_conditional_version.conditional &= ~(1u << p_conditional);
		}
	}
	bool is_conditional(int p_conditional) const { return new_conditional_version.conditional & (1u << p_conditional); }

	// Compiles (when new) and makes the current variant the GL program.
	// False when it did not build; then no program is bound.
	bool bind();
	void unbind();
	// The location of a built-in uniform in the bound variant, -1 if unused.
	GLint get_uniform(int p_index) const { return version && p_index < int(version->uniform_location.size()) ? version->uniform_location[p_index] : -1; }
	// The location of a custom code's uniform, by its position in the names
	// given to set_custom_uniform_names.
	GLint get_custom_uniform(int p_index) const { return version && p_index < int(version->custom_uniform_location.size()) ? version->custom_uniform_location[p_index] : -1; }
	GLint get_texture_uniform(int p_index) const { return version && p_index < int(version->texture_uniform_location.size()) ? version->texture_uniform_location[p_index] : -1; }
	GLuint get_program() const { return version ? version->id : 0; }
	int variant_count() const { return int(version_map.size()); }

	// Deletes every built variant while the context is still current; the
	// next bind builds again.
	void finalize();

	uint32_t create_custom_shader();
	void set_custom_shader_code(uint32_t p_code_id, const CustomCode &p_code, const Vector<String> &p_uniform_names);
	void set_custom_shader(uint32_t p_code_id) { new_conditional_version.code_version = p_code_id; }
	void free_custom_shader(uint32_t p_code_id);

	virtual ~ShaderGLES3();

protected:
	// A built-in sampler that always reads this unit, set in every variant.
	void set_fixed_texture_unit(const char *p_sampler, int p_unit);
	void setup(const char *const *p_conditional_defines, int p_conditional_count, const char *const *p_uniform_names, int p_uniform_count, const char *p_vertex_code, const char *p_fragment_code, const char *p_name);

private:
	struct VersionKey {
		uint32_t conditional = 0;
		uint32_t code_version = 0;
		uint64_t key() const { return uint64_t(code_version) << 32 | conditional; }
	};
	struct Custom {
		CustomCode code;
		Vector<String> uniform_names;
		uint32_t version = 1;
	};

	const char *const *conditional_defines = nullptr;
	int conditional_count = 0;
	const char *const *uniform_names = nullptr;
	int uniform_count = 0;
	const char *vertex_code = nullptr;
	const char *fragment_code = nullptr;
	const char *name = "";
	Vector<String> custom_defines;
	struct FixedUnit {
		const char *sampler;
		int unit;
	};
	LocalVector<FixedUnit, uint32_t> fixed_units;

	VersionKey conditional_version; // of the bound variant
	VersionKey new_conditional_version; // asked for by the next bind
	Map<uint64_t, Version> version_map;
	Map<uint32_t, Custom> custom_code_map;
	uint32_t last_custom_code = 1;
	Version *version = nullptr;
	static ShaderGLES3 *active; // the manager whose program GL has bound

	Version *_get_current_version();
	void _clear_versions_of(uint32_t p_code_id);
	String _build_source(bool p_fragment, const Custom *p_custom) const;
	static GLuint _compile_stage(GLenum p_stage, const String &p_source, const char *p_name);
};

#endif // QV_SHADER_GLES3_H
