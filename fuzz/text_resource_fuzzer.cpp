// Text scenes and resources from files: any bytes load to a resource or a
// reported refusal, never a crash or a hang; a loaded scene instances (or
// is refused) and its nodes are freed. Both trust modes are exercised.

#include "core/io/file_access_memory.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

static void run(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return;
	}
	FileAccessMemory f;
	f.open_custom(data, int(size));
	Ref<ResourceInteractiveLoaderText> loader;
	loader.instance();
	// Even sizes read as the game's own file, odd ones in safe mode.
	loader->open_as(&f, size % 2 ? "user://fuzz.tscn" : "res://fuzz.tscn");
	// Each poll takes at least one tag, so the loop ends with the bytes.
	Error err = OK;
	for (size_t i = 0; i <= size + 1 && err == OK; i++) {
		err = loader->poll();
	}
	Ref<PackedScene> scene = loader->get_resource();
	if (err == ERR_FILE_EOF && scene.is_valid()) {
		Node *n = scene->instance();
		if (n) {
			memdelete(n);
		}
	}
	return;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_scene(run, data, size);
	return 0;
}
