#include "scene/debugger/script_debugger_local.h"

#include "core/os/os.h"

ScriptDebuggerLocal::ScriptDebuggerLocal() {
	idle_accum = OS::get_singleton()->get_ticks_usec();
	options["variable_prefix"] = "";
}
