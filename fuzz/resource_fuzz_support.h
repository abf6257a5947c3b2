#ifndef QV_RESOURCE_FUZZ_SUPPORT_H
#define QV_RESOURCE_FUZZ_SUPPORT_H

// One resource from fuzz bytes in either resource format: "RSRC"/"RSCC"
// bytes go to the binary reader, anything else to the text reader. Null
// unless the whole file loaded. With r_scene, text that opens as a scene
// ("[qv_scene") is read as a ".tscn" and r_scene says so.

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "scene/resources/resource_format_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace resource_fuzz {

inline Ref<Resource> load(const uint8_t *p_data, size_t p_size, bool *r_scene = nullptr) {
	const bool binary = p_size >= 4 && (!memcmp(p_data, "RSRC", 4) || !memcmp(p_data, "RSCC", 4));
	Error err = OK;
	Ref<Resource> result;
	if (binary) {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(p_data, int(p_size));
		Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
		loader->open(f, "res://fuzz.res", "res://fuzz.res"); // owns the file from here
		while ((err = loader->poll()) == OK) {
		}
		result = loader->get_resource();
	} else {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(p_data, int(p_size));
		Ref<ResourceInteractiveLoaderText> loader;
		loader.instance();
		const bool scene = r_scene && p_size > 9 && !memcmp(p_data, "[qv_scene", 9);
		if (r_scene) {
			*r_scene = scene;
		}
		loader->open_as(f, scene ? "res://fuzz.tscn" : "res://fuzz.tres"); // owns the file from here
		// Each poll takes at least one tag, so the loop ends with the bytes.
		for (size_t i = 0; i <= p_size + 1 && err == OK; i++) {
			err = loader->poll();
		}
		result = loader->get_resource();
	}
	return err == ERR_FILE_EOF ? result : Ref<Resource>();
}

} // namespace resource_fuzz

#endif // QV_RESOURCE_FUZZ_SUPPORT_H
