#include "main/main.h"

#include "core/os/os.h"
#include "core/base/thread.h"
#include "core/string/print_string.h"
#include "core/register_core_types.h"
#include "core/base/version.h"

#include <cstring>

bool Main::force_redraw_requested = false;

const char *Main::get_full_version_string() {
	static const char *full = VERSION_HASH[0] ? VERSION_FULL_BUILD "." VERSION_HASH : VERSION_FULL_BUILD;
	return full;
}

// The error path shared by every failure of set-up one, --help and --version.
static Error _setup_error_path() {
	unregister_core_types();
	OS::get_singleton()->finalize_core();
	return ERR_INVALID_PARAMETER;
}

Error Main::setup(const char *p_execpath, int p_argc, char *p_argv[]) {
	(void)p_execpath;
	OS::get_singleton()->initialize_core();
	register_core_types();
	Thread::_set_main_id(Thread::get_caller_id());

	for (int i = 0; i < p_argc; i++) {
		const char *arg = p_argv[i];
		if (strcmp(arg, "--version") == 0) {
			OS::get_singleton()->print("%s\n", get_full_version_string());
			return _setup_error_path();
		}
	}

	// No project can be loaded yet: report it as a missing pack would be.
	const char *project_path = ".";
	OS::get_singleton()->print("Error: Couldn't load project data at path \"%s\". Is the .pck file missing?\nIf you've renamed the executable, the associated .pck file should also be renamed to match the executable's name (without the extension).\n", project_path);
	return _setup_error_path();
}

void Main::cleanup() {
	unregister_core_types();
	OS::get_singleton()->finalize_core();
}
