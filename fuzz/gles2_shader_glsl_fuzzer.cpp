// Canvas item and spatial shader text from a project, turned into the GLSL
// ES 1.00 pieces of the OpenGL 2.1 driver (no GL involved): the parser and
// the generator never crash, hang or recurse without bound, and accepted
// code gives every uniform its place. Each text compiles in both modes on
// one compiler, so state one compile leaves behind is exercised too.
//
// Input bytes become characters 0..255 of the text.

#include "core/register_core_types.h"
#include "drivers/gles2/shader_compiler_gles2.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	const String text = fuzz_units_of(data, size);
	static ShaderCompilerGLES2 compiler;
	const RedoruRezize::ShaderMode modes[] = { RedoruRezize::SHADER_CANVAS_ITEM, RedoruRezize::SHADER_SPATIAL };
	for (RedoruRezize::ShaderMode mode : modes) {
		int blend = 0;
		bool flag = false;
		ShaderCompilerGLES2::IdentifierActions actions;
		actions.mode_int_targets["blend_add"] = Pair<int *, int>(&blend, 1);
		actions.mode_bool_targets["unshaded"] = &flag;
		actions.use_flag_targets["TIME"] = &flag;
		actions.use_flag_targets["DISCARD"] = &flag;
		actions.write_flag_targets["VERTEX"] = &flag;
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
		actions.uniforms = &uniforms;
		ShaderCompilerGLES2::GeneratedCode gen;
		if (compiler.compile(mode, text, &actions, String(), gen) != OK) {
			continue;
		}
		// One name slot per uniform, and every sampler named at its unit.
		if (gen.uniform_names.size() != uniforms.size() || gen.texture_names.size() != gen.texture_hints.size()) {
			__builtin_trap();
		}
		for (int i = 0; i < gen.texture_names.size(); i++) {
			if (!uniforms.has(gen.texture_names[i])) {
				__builtin_trap();
			}
		}
		if (blend != 0 && blend != 1) {
			__builtin_trap();
		}
	}
	return 0;
}
