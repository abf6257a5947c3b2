// Set-up phase two: the window and GL context, the servers, the class
// registrations in their fixed order, the boot splash, the script
// languages, translations and remaps.

#include "main/main.h"

#include "core/base/version.h"
#include "core/classes/image.h"
#include "core/config/project_settings.h"
#include "core/config/translation_server.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/register_core_types.h"
#include "core/string/print_string.h"
#include "main/builtin_images.h"
#include "core/os/input_default.h"
#include "main/main_state.h"
#include "main/server_table.h"
#include "modules/register_module_types.h"
#include "platform/android/api/api.h"
#include "platform/javascript/api/api.h"
#include "scene/debugger/script_debugger_remote.h"
#include "scene/register_scene_types.h"
#include "scene/resources/texture.h"
#include "servers/audio_server.h"
#include "servers/redoru_rezize.h"
#include "servers/register_server_types.h"

// Turns the requests held in MainState and the project's settings into a running window, servers,
// input and scripting. Main::setup2 drives everything in one straight line, and the static helpers
// above it each define the defaults of their settings before acting on them. The order matters,
// because later steps use singletons and types that earlier ones made or registered. Only a
// failure of the OS to initialize stops it early, and start_success is then not set here, which
// Main::start checks before it runs anything.
typedef MainState S;

// The background of the default boot splash.
static const Color boot_splash_bg_color(0.14, 0.14, 0.14, 1.0);

// Defines the default first, then attaches a file hint whose p_filter is a comma-separated pattern
// list such as "*.png,*.webp".
static void _def_file(const String &p_name, const Variant &p_default, const char *p_filter) {
	GLOBAL_DEF(p_name, p_default);
	S::globals->set_custom_property_info(p_name, PropertyInfo(Variant::STRING, p_name, PROPERTY_HINT_FILE, p_filter));
}

static void _apply_window_requests() {
	OS *os = OS::get_singleton();
	// A windowed request overrides the other two, and maximized wins over fullscreen: with both
	// set, only set_window_maximized is called. Always-on-top is independent of all three.
	if (!S::init_windowed) {
		if (S::init_maximized) {
			os->set_window_maximized(true);
		} else if (S::init_fullscreen) {
			os->set_window_fullscreen(true);
		}
	}
	if (S::init_always_on_top) {
		os->set_window_always_on_top(true);
	}
}

static void _set_default_clear_color() {
	RedoruRezize::get_singleton()->set_default_clear_color(GLOBAL_DEF("rendering/environment/default_clear_color", Color(0.3, 0.3, 0.3)));
}

static void _setup_input_emulation() {
	InputDefault *input = Object::cast_to<InputDefault>(Input::get_singleton());
	if (!input) {
		return;
	}
	// The setting is read before the touchscreen test, so its default gets defined on touch
	// devices too, where the emulation is not turned on.
	if (bool(GLOBAL_DEF("input_devices/pointing/emulate_touch_from_mouse", false)) && !OS::get_singleton()->has_touchscreen_ui_hint()) {
		input->set_emulate_touch_from_mouse(true);
	}
	input->set_emulate_mouse_from_touch(GLOBAL_DEF("input_devices/pointing/emulate_mouse_from_touch", true));
}

static void _setup_mouse_cursor() {
	_def_file("display/mouse_cursor/custom_image", String(), "*.png,*.webp");
	GLOBAL_DEF("display/mouse_cursor/custom_image_hotspot", Vector2());
	GLOBAL_DEF("display/mouse_cursor/tooltip_position_offset", Point2(10, 10));
	const String cursor_path = S::globals->get_setting("display/mouse_cursor/custom_image");
	// Without an image the cursor stays as it is; the hotspot and tooltip settings are defined
	// above this return so that they exist either way.
	if (cursor_path == "") {
		return;
	}
	Ref<Texture> cursor = ResourceLoader::load(cursor_path);
	if (cursor.is_valid()) {
		const Vector2 hotspot = S::globals->get_setting("display/mouse_cursor/custom_image_hotspot");
		Input::get_singleton()->set_custom_mouse_cursor(cursor, Input::CURSOR_ARROW, hotspot);
	}
}

static void _load_global_script_classes() {
	// Clearing comes before the settings check, so a project without the list ends up with no
	// global classes.
	ScriptServer::clear_global_classes();
	if (!S::globals->has_setting("_global_script_classes")) {
		return;
	}
	const Array script_classes = S::globals->get_setting("_global_script_classes");
	for (int i = 0; i < script_classes.size(); i++) {
		const Dictionary c = script_classes[i];
		// An entry lacking one of the four keys is skipped alone; the rest of the list still
		// registers.
		if (!c.has("class") || !c.has("language") || !c.has("path") || !c.has("base")) {
			continue;
		}
		ScriptServer::add_global_class(c["class"], c["base"], c["language"], c["path"]);
	}
}

// Shows the project's boot splash, or the built-in one when there is none
// or it does not load.
void Main::_show_boot_splash() {
	QV_REPORTS_AS("setup2");
	RedoruRezize *rendering = RedoruRezize::get_singleton();
	_def_file("application/boot_splash/image", String(), "*.png");
	const String path = String(S::globals->get_setting("application/boot_splash/image")).strip_edges();
	// These two settings affect only the project's own image; the built-in splash below ignores
	// them.
	const bool fullsize = GLOBAL_DEF("application/boot_splash/fullsize", true);
	const bool use_filter = GLOBAL_DEF("application/boot_splash/use_filter", true);

	Ref<Image> image;
	if (path != "") {
		image.instance();
		if (ImageLoader::load_image(path, image) != OK) {
			ERR_PRINT("Non-existing or invalid boot splash at '" + path + "'. Loading default splash.");
			// instance() already made the reference valid, so it must be dropped after a failed
			// load for the is_valid() test below to choose the built-in splash.
			image = Ref<Image>();
		}
	}

	const Color background = GLOBAL_DEF("application/boot_splash/bg_color", boot_splash_bg_color);
	if (image.is_valid()) {
		OS::get_singleton()->splash_tick_msec = OS::get_singleton()->get_ticks_msec();
		rendering->set_boot_image(image, background, fullsize, use_filter);
	} else {
		Ref<Image> splash = memnew(Image(boot_splash_png, boot_splash_png_size));
		// This overwrites the project's clear color, which is why setup2 sets that color again
		// after the splash.
		rendering->set_default_clear_color(background);
		rendering->set_boot_image(splash, background, false);
	}
}

Error Main::setup2() {
	OS *os = OS::get_singleton();
	print_line(String(VERSION_NAME) + " v" + get_full_version_string() + " - " + VERSION_WEBSITE);

	const Error err = os->initialize(S::video_mode, S::video_driver_idx, S::audio_driver_idx);
	if (err != OK) {
		return err;
	}
	print_line(" ");

	if (S::init_use_custom_pos) {
		os->set_window_position(S::init_custom_pos);
	}

	// The rendering singleton used on the next line must exist once this call returns.
	server_table_make(MADE_AFTER_WINDOW);
	RedoruRezize::get_singleton()->set_render_loop_enabled(!S::disable_render_loop);

	register_core_singletons();
	_apply_window_requests();
	register_server_types();
	ScriptDebuggerRemote::resource_usage_func = _debugger_get_resource_usage;

	_set_default_clear_color();
	_show_boot_splash();
	// Without this second call, the built-in splash would leave its background, 0.14 grey by
	// default, as the clear color instead of the project's, 0.3 grey by default.
	_set_default_clear_color();

	_def_file("application/config/icon", String(), "*.png,*.webp");
	_def_file("application/config/macos_native_icon", String(), "*.icns");
	_def_file("application/config/windows_native_icon", String(), "*.ico");

	_setup_input_emulation();
	register_scene_types();
	// Loading the cursor needs the texture types, so it follows the scene type registration.
	_setup_mouse_cursor();

	register_android_api();
	register_javascript_api();
	register_module_types();

	server_table_make(MADE_AFTER_MODULES);
	register_server_singletons();

	// The class list is filled before the languages start, so they find it complete when they
	// initialize.
	_load_global_script_classes();
	ScriptServer::init_languages();

	S::translation_server->init_locale_from_settings();
	// A requested locale replaces the one from the settings, and does so before translations and
	// remaps are read.
	if (S::locale != "") {
		S::translation_server->set_locale(S::locale);
	}
	S::translation_server->load_project_translations();
	ResourceLoader::read_translation_remaps();
	ResourceLoader::load_path_remaps();

	S::audio_server->load_default_bus_layout();

	if (S::use_debug_profiler && S::script_debugger) {
		S::script_debugger->profiling_start();
	}

	S::start_success = true;
	S::locale = String();

	// Classes registered from here on carry no API tag and so stay out of the core and editor
	// hashes printed below.
	ClassDB::set_current_api(ClassDB::API_NONE);
	print_verbose("CORE API HASH: " + String::num_uint64(ClassDB::get_api_hash(ClassDB::API_CORE)));
	print_verbose("EDITOR API HASH: " + String::num_uint64(ClassDB::get_api_hash(ClassDB::API_EDITOR)));
	return OK;
}
