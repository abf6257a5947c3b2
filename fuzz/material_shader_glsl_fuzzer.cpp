// Material shader text of any mode (spatial, canvas item, particles: the
// first byte chooses) turned into the GLSL pieces of the mode's program (no
// GL involved): the translation never crashes, hangs or recurses without
// bound, and accepted code always yields a consistent result: one place per
// uniform, a std140 layout that grows and aligns, define lines only, and no
// double underscore reaching the GLSL (reserved there). Each text compiles
// twice on one compiler, so what one compile leaves behind is exercised.
//
// Input bytes after the first become characters 0..255 of the text.

#include "core/register_core_types.h"
#include "drivers/gles3/shader_compiler_gles3.h"
#include "servers/visual/shader_types.h"
#include "tests/support/test_os.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	static ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	(void)types;
	return 0;
}

namespace {

void material_fuzz_check(const ShaderCompilerGLES3::GeneratedCode &p_gen, const Map<StringName, ShaderLanguage::ShaderNode::Uniform> &p_uniforms) {
	if (p_gen.texture_uniform_names.size() + p_gen.uniform_offsets.size() != p_uniforms.size() ||
			p_gen.texture_types.size() != p_gen.texture_uniform_names.size() || p_gen.texture_hints.size() != p_gen.texture_uniform_names.size()) {
		__builtin_trap();
	}
	uint32_t last = 0;
	for (int i = 0; i < p_gen.uniform_offsets.size(); i++) {
		if (p_gen.uniform_offsets[i] < last || p_gen.uniform_offsets[i] >= p_gen.uniform_block_size) {
			__builtin_trap();
		}
		last = p_gen.uniform_offsets[i];
	}
	if (p_gen.uniform_block_size % 16) {
		__builtin_trap();
	}
	for (int i = 0; i < p_gen.defines.size(); i++) {
		const String line = String(p_gen.defines[i].get_data());
		if (!line.begins_with("#define ") || !line.ends_with("\n") || line.find("\n") != line.length() - 1) {
			__builtin_trap();
		}
	}
	const String *texts[] = { &p_gen.uniform_block_code, &p_gen.vertex_globals, &p_gen.vertex_code, &p_gen.fragment_globals, &p_gen.fragment_code, &p_gen.light_code };
	for (const String *text : texts) {
		if (text->find("__") != -1) {
			__builtin_trap();
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 65536) {
		return 0;
	}
	const RedoruRezize::ShaderMode mode = RedoruRezize::ShaderMode(data[0] % 3);
	const String text = fuzz_units_of(data + 1, size - 1);
	static ShaderCompilerGLES3 compiler;
	for (int pass = 0; pass < 2; pass++) {
		// Targets for every flag and mode a storage would register.
		bool flags[8] = {};
		int modes[2] = {};
		ShaderCompilerGLES3::IdentifierActions actions;
		static const char *const USES[] = { "VERTEX", "TIME", "SCREEN_TEXTURE", "DEPTH_TEXTURE", "ALPHA", "DISCARD" };
		for (int i = 0; i < 6; i++) {
			actions.use_flag_targets[USES[i]] = &flags[i];
		}
		actions.write_flag_targets["VERTEX"] = &flags[6];
		actions.mode_bool_targets["unshaded"] = &flags[7];
		actions.mode_int_targets["blend_add"] = Pair<int *, int>(&modes[0], 1);
		actions.mode_int_targets["cull_front"] = Pair<int *, int>(&modes[1], 0);
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
		actions.uniforms = &uniforms;
		ShaderCompilerGLES3::GeneratedCode gen;
		if (compiler.compile(mode, text, &actions, String(), gen) == OK) {
			material_fuzz_check(gen, uniforms);
		}
	}
	return 0;
}
