// Environment, sky and world resources from files in either resource format
// ("RSRC"/"RSCC" bytes go to the binary reader, anything else to the text
// reader): any bytes load to a resource or a refusal, never a crash or a
// hang. What loads is used as a game would: an environment lists its
// properties (its hiding rule reads its settings) and lights a world, a
// world hands its environments to its scenario, and a procedural sky makes
// its panorama (kept small: the size is the one setting not fuzzed here)
// from whatever colours, curves, energies and angles the file gave.
// Seeds: the test's own saves of each kind (tools/gen_environment_seeds.cpp).

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/procedural_sky.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/world.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

void use_sky(const Ref<Sky> &p_sky) {
	Ref<ProceduralSky> procedural = p_sky;
	if (procedural.is_valid()) {
		procedural->set_texture_size(ProceduralSky::TEXTURE_SIZE_256);
		procedural->_update_sky(); // the first panorama, on this thread
		procedural->set_radiance_size(Sky::RADIANCE_SIZE_32);
	}
}

void use_environment(const Ref<Environment> &p_env) {
	List<PropertyInfo> props;
	p_env->get_property_list(&props);
	(void)p_env->get_sky_rotation_degrees();
	use_sky(p_env->get_sky());
	Ref<World> world;
	world.instance();
	world->set_environment(p_env);
	world->set_fallback_environment(p_env);
}

void run(const uint8_t *data, size_t size) {
	const Ref<Resource> res = resource_fuzz::load(data, size);
	if (res.is_null()) {
		return;
	}
	if (Ref<Environment> env = res; env.is_valid()) {
		use_environment(env);
	}
	if (Ref<Sky> sky = res; sky.is_valid()) {
		use_sky(sky);
	}
	if (Ref<World> world = res; world.is_valid()) {
		for (const Ref<Environment> &env : { world->get_environment(), world->get_fallback_environment() }) {
			if (env.is_valid()) {
				use_environment(env);
			}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
