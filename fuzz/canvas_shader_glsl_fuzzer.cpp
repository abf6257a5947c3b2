// Canvas-item shader text from a project, turned into the GLSL pieces the
// canvas program splices in (no GL involved): the parser and the generator
// never crash, hang or recurse without bound, and accepted code always
// yields the stage bodies. Each text compiles twice on one compiler, so
// state one compile leaves behind is exercised too.
//
// Input bytes become characters 0..255 of the text.

#include "core/register_core_types.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"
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
	static ShaderCompilerGLES3 compiler;
	for (int pass = 0; pass < 2; pass++) {
		RasterizerStorageGLES3::Shader::CanvasItem usage;
		ShaderCompilerGLES3::IdentifierActions actions;
		RasterizerStorageGLES3::canvas_identifier_actions(actions, &usage);
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
		actions.uniforms = &uniforms;
		ShaderCompilerGLES3::GeneratedCode gen;
		if (compiler.compile(RedoruRezize::SHADER_CANVAS_ITEM, text, &actions, String(), gen) == OK) {
			// Every uniform has its place: a sampler unit or a block offset.
			if (gen.texture_uniform_names.size() + gen.uniform_offsets.size() != uniforms.size()) {
				__builtin_trap();
			}
			if (usage.blend_mode < 0 || usage.blend_mode > 5 || usage.light_mode < 0 || usage.light_mode > 2) {
				__builtin_trap();
			}
		}
	}
	return 0;
}
