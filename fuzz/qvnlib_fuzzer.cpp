// Library description files from outside: any bytes through the ".qvnlib"
// loader (a ConfigFile that never loads resources), then what scripts and
// the library object ask of the description: its properties, the chosen
// path and whether that path lies inside the game, and a save that loads
// again to the same choice. Never a crash or a hang.

#include "core/object/class_db.h"
#include "core/register_core_types.h"
#include "fuzz/scene_fuzz_support.h"
#include "modules/qvnative/qvnative.h"
#include "modules/qvnative/qvnative_library_format.h"
#include "tests/support/test_os.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

namespace {

std::string qvnlib_fuzz_dir;

void qvnlib_fuzz_cleanup() {
	::remove((qvnlib_fuzz_dir + "/in.qvnlib").c_str());
	::remove((qvnlib_fuzz_dir + "/out.qvnlib").c_str());
	::rmdir(qvnlib_fuzz_dir.c_str());
}

// A private folder for the input and the saved copy, made once.
const std::string &qvnlib_fuzz_folder() {
	if (qvnlib_fuzz_dir.empty()) {
		const char *tmp = getenv("TMPDIR");
		std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvnlib_fuzz_XXXXXX";
		if (mkdtemp(&pattern[0])) {
			qvnlib_fuzz_dir = pattern;
			atexit(qvnlib_fuzz_cleanup);
		}
	}
	return qvnlib_fuzz_dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536 || qvnlib_fuzz_folder().empty()) {
		return 0;
	}
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<QVNativeLibrary>();
		registered = true;
	}
	// The plain objects Object() values of the description make are the
	// caller's: what the input left alive goes with the sweep, after both loads.
	const scene_fuzz::ObjectValueSweep sweep(data, size);
	const std::string in = qvnlib_fuzz_folder() + "/in.qvnlib";
	FILE *f = fopen(in.c_str(), "wb");
	if (!f) {
		return 0;
	}
	fwrite(data, 1, size, f);
	fclose(f);

	QVNativeLibraryResourceLoader loader;
	Error err = OK;
	Ref<QVNativeLibrary> lib = loader.load(String(in.c_str()), "", &err);
	if (lib.is_null()) {
		abort(); // the loader always hands back a description
	}
	List<PropertyInfo> props;
	lib->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		lib->get(E->get().name);
	}
	QVNative::is_description_trusted(lib);

	const std::string out = qvnlib_fuzz_folder() + "/out.qvnlib";
	QVNativeLibraryResourceSaver saver;
	if (saver.save(String(out.c_str()), lib, 0) == OK && err == OK) {
		Ref<QVNativeLibrary> again = loader.load(String(out.c_str()), "", nullptr);
		if (again->get_current_library_path() != lib->get_current_library_path() || again->get_symbol_prefix() != lib->get_symbol_prefix()) {
			abort(); // a clean file saves to one that chooses the same
		}
	}
	return 0;
}
