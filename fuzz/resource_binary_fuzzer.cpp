// The binary resource reader on arbitrary files ("RSRC" and "RSCC"), read
// from memory as the game's own file and as one from outside the game: it
// never crashes, overreads, hangs or allocates by a count the bytes cannot
// hold, and makes only resources. The dependency rename, which copies the
// same bytes from a file without loading them, keeps the same rules. Seeds
// are files the engine's own saver writes at test time
// (tools/gen_resource_seeds.cpp).

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "core/register_core_types.h"
#include "fuzz/fuzz_temp_file.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	for (const char *path : { "res://fuzz/in.res", "user://fuzz/in.res" }) {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(data, (int)size);
		Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
		loader->open(f, path, path); // the loader owns the file from here
		while (loader->poll() == OK) {
		}
		if (loader->get_error() == ERR_FILE_EOF && loader->get_resource().is_null()) {
			__builtin_trap(); // a finished load always has its resource
		}
	}
	static FuzzTempFile file("in.res");
	const String path = file.write(data, size);
	if (!path.empty()) {
		Map<String, String> map;
		map["res://a.res"] = "res://b.res";
		ResourceFormatLoaderBinary().rename_dependencies(path, map);
		std::remove((path + ".depren").utf8().get_data());
	}
	return 0;
}
