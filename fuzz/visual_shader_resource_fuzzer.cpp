// Visual shader resources from files in either resource format ("RSRC"/
// "RSCC" bytes go to the binary reader, anything else to the text reader):
// any bytes load to a graph or a refusal, never a crash or a hang. The graph
// setter takes mode, render-mode keys, nodes and connections in any order
// and any values a file holds; what loads is used as a game would: its
// property list is read, its code generated and compiled by the shading
// language, and the queued regeneration runs.
// Seeds: the format test's own saves (QV_VISUAL_SHADER_SEEDS_WRITE), a chain
// of nodes and hand-written damaged graphs.

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/resource_format_text.h"
#include "scene/visual_shader/visual_shader.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

void run_visual_shader(const uint8_t *data, size_t size) {
	// The shading language's tables are the same for every input and only
	// read: made once for the run, after the kept scene, and put away first.
	if (!ShaderTypes::get_singleton()) {
		fuzz_exit::kept<ShaderTypes>();
	}
	Ref<VisualShader> shader = resource_fuzz::load(data, size);
	if (shader.is_valid()) {
		List<PropertyInfo> props;
		shader->get_property_list(&props);
		const String code = shader->get_code();
		const RedoruRezize::ShaderMode mode = RedoruRezize::ShaderMode(shader->get_mode());
		ShaderTypes *types = ShaderTypes::get_singleton();
		ShaderLanguage language;
		language.compile(code, types->get_stage_functions(mode), types->get_render_modes(mode), types->get_type_names());
		MessageQueue::get_singleton()->flush();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run_visual_shader, data, size);
	return 0;
}
