// Shader source from anyone (a resource file, a script's string): compile
// under each shader type and get_shader_type never crash, hang or recurse
// without bound; an accepted shader's uniform defaults convert to values.
//
// The first byte picks the shader type; the rest become characters 0..255
// of the source.

#include "core/register_core_types.h"
#include "fuzz_support.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 65536) {
		return 0;
	}
	static ShaderTypes *types = memnew(ShaderTypes);
	const RedoruRezize::ShaderMode mode = RedoruRezize::ShaderMode(data[0] % RedoruRezize::SHADER_MAX);
	const String code = fuzz_units_of(data + 1, size - 1);

	ShaderLanguage::get_shader_type(code);
	ShaderLanguage language;
	if (language.compile(code, types->get_stage_functions(mode), types->get_render_modes(mode), types->get_type_names()) == OK) {
		const ShaderLanguage::ShaderNode *shader = language.get_shader();
		for (const auto *E = shader->uniforms.front(); E; E = E->next()) {
			ShaderLanguage::constant_value_to_variant(E->value().default_value, E->value().type, E->value().hint);
		}
	}
	return 0;
}
