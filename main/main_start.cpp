// Start: the main loop object from the main arguments and the settings,
// the scene tree's settings and window title, the window icon, and the
// hand-over to the OS.

#include "main/main.h"

#include "core/classes/image.h"
#include "core/config/project_settings.h"
#include "core/io/dir_access.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/config/translation_server.h"
#include "core/io/crypto.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "main/builtin_images.h"
#include "main/frame_timer.h"
#include "main/main_state.h"
#include "scene/debugger/script_debugger_remote.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"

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
// none to run. r_checked tells that the script was only checked (the exit
// code then says whether it passed).
static bool _script_main_loop(const StartRequests &p_requests, MainLoop *&r_main_loop, bool &r_checked) {
	QV_REPORTS_AS("start");
	Ref<Script> script_res = ResourceLoader::load(p_requests.script);
	ERR_FAIL_COND_V(script_res.is_null(), false);
	if (p_requests.check_only) {
		r_checked = true;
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
	QV_REPORTS_AS("start");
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

// Every script language learns p_name as a global constant.
static void _add_global_constant(const StringName &p_name, const Variant &p_value) {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->add_global_constant(p_name, p_value);
	}
}

// The project's autoloads ("autoload/<name>" settings, in settings order):
// names marked global ("*" before the path) become global constants of
// every language first, all nodes are made, then added under the root in
// the same order, before the main scene.
static void _start_autoloads(SceneTree *p_tree) {
	QV_REPORTS_AS("start");
	// The main tree takes the remote debugger back: every new tree claims
	// it, so a main loop script that made another tree in its _init would
	// leave the tool's commands acting on that one.
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	ScriptDebuggerRemote *remote = debugger && debugger->is_remote() ? dynamic_cast<ScriptDebuggerRemote *>(debugger) : nullptr;
	if (remote) {
		remote->set_scene_tree(p_tree);
	}
	ProjectSettings *ps = ProjectSettings::get_singleton();
	List<PropertyInfo> props;
	ps->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const String s = E->get().name;
		if (s.begins_with("autoload/") && String(ps->get(s)).begins_with("*")) {
			_add_global_constant(s.get_slicec('/', 1), Variant());
		}
	}
	List<Node *> to_add;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const String s = E->get().name;
		if (!s.begins_with("autoload/")) {
			continue;
		}
		const String name = s.get_slicec('/', 1);
		String path = ps->get(s);
		const bool global_var = path.begins_with("*");
		if (global_var) {
			path = path.substr(1, path.length() - 1);
		}
		Ref<Resource> res = ResourceLoader::load(path);
		ERR_CONTINUE(res.is_null());
		// A scene's instance, or an object of a script's base class (a
		// Node) running that script.
		Node *n = nullptr;
		if (res->is_class("PackedScene")) {
			Ref<PackedScene> scene = res;
			n = scene->instance();
		} else if (res->is_class("Script")) {
			Ref<Script> script_res = res;
			const StringName ibt = script_res->get_instance_base_type();
			const bool valid_type = ClassDB::is_parent_class(ibt, "Node");
			ERR_CONTINUE(!valid_type);
			Object *obj = ClassDB::instance(ibt);
			ERR_CONTINUE(obj == NULL);
			n = Object::cast_to<Node>(obj);
			n->set_script(script_res.ptr());
		}
		ERR_CONTINUE(!n);
		n->set_name(name);
		to_add.push_back(n);
		if (global_var) {
			_add_global_constant(name, n);
		}
	}
	for (List<Node *>::Element *E = to_add.front(); E; E = E->next()) {
		p_tree->get_root()->add_child(E->get());
	}
}

// The scene tree's share of start: stretch, the quit flags, the window
// title from the project's name, the root's shadow atlas, usage and
// control snapping, font oversampling.
static void _start_scene_tree(SceneTree *p_tree) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const String stretch_mode = GLOBAL_DEF("display/window/stretch/mode", "disabled");
	const String stretch_aspect = GLOBAL_DEF("display/window/stretch/aspect", "ignore");
	const int height = (real_t)GLOBAL_DEF("display/window/size/height", 0);
	const int width = (real_t)GLOBAL_DEF("display/window/size/width", 0);
	const real_t shrink = GLOBAL_DEF("display/window/stretch/shrink", 1.0);
	SceneTree::StretchMode mode = SceneTree::STRETCH_MODE_DISABLED;
	if (stretch_mode == "2d") {
		mode = SceneTree::STRETCH_MODE_2D;
	} else if (stretch_mode == "viewport") {
		mode = SceneTree::STRETCH_MODE_VIEWPORT;
	}
	static const char *const aspects[] = { "ignore", "keep", "keep_width", "keep_height", "expand" };
	SceneTree::StretchAspect aspect = SceneTree::STRETCH_ASPECT_IGNORE;
	for (int i = 1; i < 5; i++) {
		if (stretch_aspect == aspects[i]) {
			aspect = SceneTree::StretchAspect(i);
		}
	}
	p_tree->set_screen_stretch(mode, aspect, Size2(width, height), shrink);

	p_tree->set_auto_accept_quit(GLOBAL_DEF("application/config/auto_accept_quit", true));
	p_tree->set_quit_on_go_back(GLOBAL_DEF("application/config/quit_on_go_back", true));
	OS::get_singleton()->set_window_title(TranslationServer::get_singleton()->translate(String(ps->get("application/config/name"))));

	Viewport *root = p_tree->get_root();
	root->set_shadow_atlas_size(ps->get("rendering/quality/shadow_atlas/size"));
	for (int q = 0; q < 4; q++) {
		root->set_shadow_atlas_quadrant_subdiv(q, Viewport::ShadowAtlasQuadrantSubdiv(int(ps->get("rendering/quality/shadow_atlas/quadrant_" + itos(q) + "_subdiv"))));
	}
	root->set_usage(Viewport::Usage(int(ps->get("rendering/quality/intended_usage/framebuffer_allocation"))));
	root->set_snap_controls_to_pixels(GLOBAL_DEF("gui/common/snap_controls_to_pixels", true));
	p_tree->set_use_font_oversampling(GLOBAL_DEF("rendering/quality/dynamic_fonts/use_oversampling", true));
}

// The scene path of the arguments or settings as a project path: a relative
// path is taken inside the packs when one was loaded, else from the working
// folder (also when the project is on a remote file system).
static String _local_scene_path(const String &p_path) {
	String path = p_path.replace("\\", "/");
	const bool absolute = path.begins_with("res://") || path.begins_with("/") || (path.length() > 1 && path[1] == ':');
	if (!absolute) {
		if (ProjectSettings::get_singleton()->is_using_pack()) {
			path = "res://" + path;
		} else if (path.find("/") == -1) {
			DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
			path = da->get_current_dir().plus_file(path);
		} else {
			const int slash = path.find_last("/");
			Error err = OK;
			DirAccessRef da(DirAccess::open(path.substr(0, slash), &err));
			if (err == OK && da) {
				path = da->get_current_dir().plus_file(path.substr(slash + 1, path.length()));
			}
		}
	}
	return ProjectSettings::get_singleton()->localize_path(path);
}

// Loads the main scene (a project path) into the tree, then the project's
// icon; false when the scene does not load. r_has_icon tells whether the
// project's icon was set.
static bool _start_main_scene(SceneTree *p_tree, const String &p_local_path, bool &r_has_icon) {
	QV_REPORTS_AS("start");
	Ref<PackedScene> ps = ResourceLoader::load(p_local_path);
	Node *scene = ps.is_valid() ? ps->instance() : nullptr;
	ERR_FAIL_COND_V(!scene, false);
	// The tree takes as current scene only a child of its root.
	p_tree->get_root()->add_child(scene);
	p_tree->set_current_scene(scene);

	const String icon = GLOBAL_DEF("application/config/icon", String());
	if (icon != "") {
		Ref<Image> image;
		image.instance();
		if (ImageLoader::load_image(icon, image) == OK) {
			OS::get_singleton()->set_icon(image);
			r_has_icon = true;
		}
	}
	return true;
}

// A start that runs nothing (no script, a script or class that gives no
// main loop, no main scene) ends the process with exit code 1: ending with 0
// would report a failed run as a success to whoever started it. Only a
// script given with "--check-only" ends otherwise, as its check says.
static void _fail_run() {
	OS::get_singleton()->set_exit_code(1);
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
	bool checked = false;
	if (requests.test != "") {
		made = _main_loop_of_type("", main_loop);
	} else if (requests.script != "") {
		made = _script_main_loop(requests, main_loop, checked);
	} else {
		made = _main_loop_of_type(GLOBAL_DEF("application/run/main_loop_type", ""), main_loop);
	}
	if (!made) {
		if (!checked) {
			_fail_run();
		}
		return false;
	}

	// A main loop that is no scene tree gets no tree settings, title nor
	// certificates.
	SceneTree *tree = Object::cast_to<SceneTree>(main_loop);
	bool has_icon = false;
	if (tree) {
		// The resource formats the project's global script classes define,
		// before any autoload or scene may load such a file.
		ResourceLoader::register_script_loaders();
		ResourceSaver::register_script_savers();
		if (requests.scene != "" || requests.script != "") {
			_start_autoloads(tree);
		}
		_start_scene_tree(tree);
		String local_game_path;
		if (requests.scene != "") {
			local_game_path = _local_scene_path(requests.scene);
			const int context_game = 2; // the OS context of a running game
			OS::get_singleton()->set_context(context_game);
		}
		// The trusted CAs, before the main scene's scripts may open a TLS
		// connection.
		Crypto::load_default_certificates(GLOBAL_DEF("network/ssl/certificates", ""));
		if (requests.scene != "" && !_start_main_scene(tree, local_game_path, has_icon)) {
			// Nothing will run or free the tree: it goes now, with the
			// autoloads already under its root.
			memdelete(main_loop);
			_fail_run();
			return false;
		}
	}

	if (!has_icon) {
		OS::get_singleton()->set_icon(memnew(Image(app_icon_png, app_icon_png_size)));
	}
	OS::get_singleton()->set_main_loop(main_loop);
	return true;
}
