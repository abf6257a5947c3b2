// Compiling and running small scripts: arbitrary text is parsed, compiled,
// instanced and every method of the class is called with no arguments under
// a step budget. Never a crash, a hang or a native stack overflow; failures
// are reports. Texts that name the engine's file, process or thread classes
// are skipped: the target must not touch the machine it runs on.

#include "core/object/class_db.h"
#include "core/register_core_types.h"
#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/register_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

// The language comes up on first use (the replay program sets up the core only).
static void _ensure_language() {
	static bool ready = false;
	if (!ready) {
		register_qvscript_types();
		ScriptServer::init_languages();
		ready = true;
	}
}

static bool _names_the_machine(const std::string &p_text) {
	static const char *const words[] = { "File", "Dir", "OS", "load", "save", "Thread", "Mutex", "Semaphore",
		"execute", "kill", "shell", "Engine", "Project", "Input", "Marshalls", "IP", "Stream", "TCP", "UDP",
		"HTTP", "Packet", "Crypto", "Resource", "ClassDB", "Performance", "Geometry", "Time", "JavaScript",
		"JNI", "instance_from_id", "quit", "free" };
	for (const char *w : words) {
		if (p_text.find(w) != std::string::npos) {
			return true;
		}
	}
	return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	_ensure_language();
	const std::string bytes((const char *)data, size);
	if (_names_the_machine(bytes)) {
		return 0;
	}
	String text;
	if (text.parse_utf8(bytes.data(), (int)size)) {
		return 0;
	}
	Ref<QVScript> script;
	script.instance();
	script->set_source_code(text);
	if (script->reload() != OK || !script->can_instance()) {
		return 0;
	}
	if (!ClassDB::is_parent_class(script->get_instance_base_type(), "Reference")) {
		return 0; // an object that must be freed by hand: scripts here make references only
	}
	QVScriptLanguage::step_budget = 20000;
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	Object *o = obj.get_type() == Variant::OBJECT ? (Object *)obj : nullptr;
	if (o) {
		List<MethodInfo> methods;
		script->get_script_method_list(&methods);
		for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			if (QVScriptLanguage::step_budget == 0) {
				break;
			}
			Variant::CallError err;
			o->call(E->get().name, nullptr, 0, err);
		}
	}
	QVScriptLanguage::step_budget = -1;
	return 0;
}
