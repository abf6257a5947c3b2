// Start: the main loop object from the main arguments and the settings,
// the window icon, and the hand-over to the OS.

#include "main/main.h"

#include "core/classes/image.h"
#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/main_loop.h"
#include "main/builtin_images.h"
#include "main/frame_timer.h"
#include "main/main_state.h"

typedef MainState S;

// What the main arguments ask of start.
struct StartRequests {
	bool check_only = false;
	String positional; // the first argument that is not empty and no option
	String scene; // that argument when it names a scene file
	String script; // "-s" / "--script"
	String test; // "--test"
};

static bool _is_scene_file(const String &p_path) {
	static const char *const extensions[] = { ".scn", ".tscn", ".escn", ".res", ".tres" };
	for (const char *extension : extensions) {
		if (p_path.ends_with(extension)) {
			return true;
		}
	}
	return false;
}

static StartRequests _scan_arguments(const List<String> &p_args) {
	StartRequests r;
	for (const List<String>::Element *E = p_args.front(); E; E = E->next()) {
		const String &arg = E->get();
		if (arg == "--check-only") {
			r.check_only = true;
		} else if (arg.length() && arg[0] != '-' && r.positional == "") {
			r.positional = arg;
			if (_is_scene_file(arg)) {
				r.scene = arg;
			}
		} else if (E->next() && (arg == "-s" || arg == "--script")) {
			E = E->next();
			r.script = E->get();
		} else if (E->next() && arg == "--test") {
			E = E->next();
			r.test = E->get();
		}
	}
	return r;
}

// The main loop of a script given on the command line; false when there is
// none to run (for a failed check the exit code is set).
static bool _script_main_loop(const StartRequests &p_requests, MainLoop *&r_main_loop) {
	Ref<Script> script_res = ResourceLoader::load(p_requests.script);
	ERR_FAIL_COND_V(script_res.is_null(), false);
	if (p_requests.check_only) {
		if (!script_res->is_valid()) {
			OS::get_singleton()->set_exit_code(1);
		}
		return false;
	}
	if (!script_res->can_instance()) {
		return false;
	}
	Object *obj = ClassDB::instance(script_res->get_instance_base_type());
	r_main_loop = Object::cast_to<MainLoop>(obj);
	if (!r_main_loop) {
		if (obj) {
			memdelete(obj);
		}
		ERR_FAIL_V(false);
	}
	r_main_loop->set_startup_script(script_res);
	return true;
}

// The main loop of the class "application/run/main_loop_type" names (an
// empty name: a scene tree); false when there is none.
static bool _main_loop_of_type(String p_type, MainLoop *&r_main_loop) {
	if (p_type == "") {
		p_type = "SceneTree";
	}
	if (!ClassDB::class_exists(p_type)) {
		OS::get_singleton()->alert("Error: MainLoop type doesn't exist: " + p_type);
		return false;
	}
	Object *ml = ClassDB::instance(p_type);
	ERR_FAIL_COND_V(!ml, false);
	r_main_loop = Object::cast_to<MainLoop>(ml);
	if (!r_main_loop) {
		memdelete(ml);
		ERR_FAIL_V(false);
	}
	return true;
}

bool Main::start() {
	const bool _start_success = S::start_success;
	ERR_FAIL_COND_V(!_start_success, false);

	S::main_timer_sync.init(OS::get_singleton()->get_ticks_usec());

	StartRequests requests = _scan_arguments(OS::get_singleton()->get_cmdline_args());
	if (requests.script == "" && requests.scene == "") {
		requests.scene = String(GLOBAL_DEF("application/run/main_scene", ""));
	}

	MainLoop *main_loop = nullptr;
	bool made = false;
	if (requests.test != "") {
		made = _main_loop_of_type("", main_loop);
	} else if (requests.script != "") {
		made = _script_main_loop(requests, main_loop);
	} else {
		made = _main_loop_of_type(GLOBAL_DEF("application/run/main_loop_type", ""), main_loop);
	}
	if (!made) {
		return false;
	}

	// A main loop that is no scene tree gets no autoloads, scene, title or
	// certificates: the scene tree's part of start comes with the scene tree.

	OS::get_singleton()->set_icon(memnew(Image(app_icon_png, app_icon_png_size)));
	OS::get_singleton()->set_main_loop(main_loop);
	return true;
}
