#ifndef QV_FUZZ_SETTINGS_READER_H
#define QV_FUZZ_SETTINGS_READER_H

// Feeds fuzz input to the settings readers: a store whose file readers are
// reachable, over an in-memory file.

#include "core/config/project_settings.h"
#include "core/io/file_access_memory.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

class FuzzSettings : public ProjectSettings {
public:
	Error read(const uint8_t *p_data, size_t p_size, bool p_binary) {
		FileAccessMemory f;
		f.open_custom(p_data, (int)p_size);
		return p_binary ? _read_settings_binary(&f, "fuzz") : _read_settings_text(&f, "fuzz");
	}
};

// Reads the input into a fresh store and lists what it holds.
inline int fuzz_settings_reader(const uint8_t *p_data, size_t p_size, bool p_binary) {
	if (p_size > 1 << 20) {
		return 0;
	}
	FuzzSettings settings;
	settings.read(p_data, p_size, p_binary);
	// Whatever was read answers queries.
	List<PropertyInfo> list;
	settings.get_property_list(&list);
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
