// NativeScript files (".qvns") from outside: any bytes through the text
// resource reader with the native classes registered, then what a game asks
// of a script that loaded: whether it can make instances, its lists and
// documentation, an instance on a plain object, and a save through the
// ".qvns" saver. A library the file names is opened only from the game's
// folders. Never a crash or a hang.

#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "modules/qvnative/nativescript/nativescript.h"
#include "modules/qvnative/nativescript/nativescript_format.h"
#include "modules/qvnative/register_types.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

std::string qvns_fuzz_out;

void qvns_fuzz_cleanup() {
	::remove(qvns_fuzz_out.c_str());
}

const std::string &qvns_fuzz_out_path() {
	if (qvns_fuzz_out.empty()) {
		const char *tmp = getenv("TMPDIR");
		std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvns_fuzz_XXXXXX";
		const int fd = mkstemp(&pattern[0]);
		if (fd >= 0) {
			close(fd);
			qvns_fuzz_out = pattern;
			atexit(qvns_fuzz_cleanup);
		}
	}
	return qvns_fuzz_out;
}

void use_script(const Ref<NativeScript> &p_script) {
	List<MethodInfo> methods, signals;
	List<PropertyInfo> properties;
	p_script->get_script_method_list(&methods);
	p_script->get_script_signal_list(&signals);
	p_script->get_script_property_list(&properties);
	(void)p_script->get_class_documentation();
	(void)p_script->get_instance_base_type();
	(void)p_script->get_base_script();
	if (p_script->can_instance()) {
		Object *owner = memnew(Object);
		owner->set_script(p_script.ptr());
		owner->get_property_list(&properties);
		memdelete(owner);
	}
	if (!qvns_fuzz_out_path().empty()) {
		ResourceFormatSaverNativeScript saver;
		saver.save(String(qvns_fuzz_out_path().c_str()), p_script, 0);
	}
}

// The native classes and their language come and go with each input, inside
// the kept scene: a script's load fills the language's library tables,
// which no later input may meet.
void run(const uint8_t *data, size_t size) {
	register_qvnative_types();
	{
		const Ref<Resource> res = resource_fuzz::load(data, size);
		Ref<NativeScript> script = res;
		if (script.is_valid()) {
			use_script(script);
		}
	}
	unregister_qvnative_types();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
