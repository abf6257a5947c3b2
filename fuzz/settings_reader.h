#ifndef QV_FUZZ_SETTINGS_READER_H
#define QV_FUZZ_SETTINGS_READER_H

// Feeds fuzz input to the settings readers: a store whose file readers are
// reachable, over an in-memory file.

#include "core/config/project_settings.h"
#include "core/io/file_access_memory.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <algorithm>
#include <vector>

class FuzzSettings : public ProjectSettings {
public:
	Error read(const uint8_t *p_data, size_t p_size, bool p_binary) {
		FileAccessMemory f;
		f.open_custom(p_data, (int)p_size);
		return p_binary ? _read_settings_binary(&f, "fuzz") : _read_settings_text(&f, "fuzz");
	}
};

inline void fuzz_settings_collect_id(Object *p_object, void *p_ids) {
	static_cast<std::vector<ObjectID> *>(p_ids)->push_back(p_object->get_instance_id());
}

inline std::vector<ObjectID> fuzz_settings_live_objects() {
	std::vector<ObjectID> ids;
	ObjectDB::for_each_object(fuzz_settings_collect_id, &ids);
	std::sort(ids.begin(), ids.end());
	return ids;
}

// Reads the input into a fresh store and lists what it holds. The store
// keeps objects as read, and the plain ones among them (or replaced by a
// later line) have no owner: what the read left alive is freed here.
inline int fuzz_settings_reader(const uint8_t *p_data, size_t p_size, bool p_binary) {
	if (p_size > 1 << 20) {
		return 0;
	}
	const std::vector<ObjectID> before = fuzz_settings_live_objects();
	{
		FuzzSettings settings;
		settings.read(p_data, p_size, p_binary);
		// Whatever was read answers queries.
		List<PropertyInfo> list;
		settings.get_property_list(&list);
	}
	for (ObjectID id : fuzz_settings_live_objects()) {
		Object *obj = std::binary_search(before.begin(), before.end(), id) ? nullptr : ObjectDB::get_instance(id);
		if (obj && !Object::cast_to<Reference>(obj)) {
			memdelete(obj);
		}
	}
	return 0;
}

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

#endif // QV_FUZZ_SETTINGS_READER_H
