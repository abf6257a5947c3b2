// The store's constructor: the core settings every store holds before any
// settings file is read, and the default user-interface input actions.

#include "core/config/project_settings.h"
#include "core/config/settings_read_cache.h"

#include "core/os/input_map.h"
#include "core/io/compression.h"
#include "core/io/file_access.h"
#include "core/os/engine.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"

// One event of a default action: a key (shift optional) or a joypad button.
struct DefaultActionEvent {
	int key; // scancode, 0 for a joypad button
	// Read for keys only; for a joypad button it is ignored.
	bool shift;
	// Button 0 is a real value here: the last event of ui_accept is { 0, false, 0 } and becomes
	// button 0.
	int joy_button; // used when key is 0
};

// A default action as plain constant data, turned into input event objects by _make_action when a
// store is constructed.
struct DefaultAction {
	// The full setting name. The "input/" prefix matters: it becomes the section when the settings
	// are saved, and _convert_to_last_version picks out old actions by it.
	const char *name;
	// Four slots, all taken by ui_accept; an action with a fifth event needs a larger array.
	DefaultActionEvent events[4];
	// Must match the events listed. Unused slots are zero-filled and look just like joypad button
	// 0, so the end of the list cannot be found from the data.
	int event_count;
};

static const DefaultAction default_actions[] = {
	{ "input/ui_accept", { { KEY_ENTER, false, 0 }, { KEY_KP_ENTER, false, 0 }, { KEY_SPACE, false, 0 }, { 0, false, 0 } }, 4 },
	{ "input/ui_select", { { KEY_SPACE, false, 0 }, { 0, false, 3 } }, 2 },
	{ "input/ui_cancel", { { KEY_ESCAPE, false, 0 }, { 0, false, 1 } }, 2 },
	{ "input/ui_focus_next", { { KEY_TAB, false, 0 } }, 1 },
	{ "input/ui_focus_prev", { { KEY_TAB, true, 0 } }, 1 },
	{ "input/ui_left", { { KEY_LEFT, false, 0 }, { 0, false, JOY_DPAD_LEFT } }, 2 },
	{ "input/ui_right", { { KEY_RIGHT, false, 0 }, { 0, false, JOY_DPAD_RIGHT } }, 2 },
	{ "input/ui_up", { { KEY_UP, false, 0 }, { 0, false, JOY_DPAD_UP } }, 2 },
	{ "input/ui_down", { { KEY_DOWN, false, 0 }, { 0, false, JOY_DPAD_DOWN } }, 2 },
	{ "input/ui_page_up", { { KEY_PAGEUP, false, 0 } }, 1 },
	{ "input/ui_page_down", { { KEY_PAGEDOWN, false, 0 } }, 1 },
	{ "input/ui_home", { { KEY_HOME, false, 0 } }, 1 },
	{ "input/ui_end", { { KEY_END, false, 0 } }, 1 },
};

// A fresh dictionary, event array and events for every action: no two share any.
static Dictionary _make_action(const DefaultAction &p_action) {
	Dictionary action;
	// The same shape and deadzone that _convert_to_last_version gives to an action read as a bare
	// event array.
	action["deadzone"] = 0.5f;
	Array events;
	for (int i = 0; i < p_action.event_count; i++) {
		const DefaultActionEvent &e = p_action.events[i];
		// A nonzero scancode decides the kind: ui_select's { KEY_SPACE, false, 0 } gives a key
		// event, its { 0, false, 3 } an event for joypad button 3.
		if (e.key) {
			Ref<InputEventKey> key;
			key.instance();
			key->set_scancode(e.key);
			key->set_shift(e.shift);
			events.push_back(key);
		} else {
			Ref<InputEventJoypadButton> button;
			button.instance();
			button->set_button_index(e.joy_button);
			events.push_back(button);
		}
	}
	action["events"] = events;
	return action;
}

// The store's settings in listing order, for the input map.
static void _settings_in_order(List<Pair<String, Variant>> *r_settings) {
	// Looked up at each call; without a store the caller's list is left as it was.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return;
	}
	List<PropertyInfo> plist;
	ps->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		// Category entries are headings of the listing and have no value to pass on.
		if (!(E->get().usage & PROPERTY_USAGE_CATEGORY)) {
			// Read through get() by name, so a feature variant that applies answers for its base
			// setting.
			r_settings->push_back(Pair<String, Variant>(E->get().name, ps->get(E->get().name)));
		}
	}
}

// Uses the singleton unchecked, so it may be installed only while a store is registered; the
// constructor and destructor keep to that.
static String _resource_path_hook() {
	return ProjectSettings::get_singleton()->get_resource_path();
}

static bool _custom_feature_hook(const String &p_feature) {
	return ProjectSettings::get_singleton()->has_custom_feature(p_feature);
}

// The version comes from one counter shared by all stores, so values a thread cached from another
// store do not match this one's, even under the same key.
ProjectSettings::ProjectSettings() :
		version(SettingsReadCache::new_version()) {
	// Declarations go through the singleton: a later store borrows the
	// pointer while it fills itself and hands it back.
	ProjectSettings *previous = singleton;
	singleton = this;

	_GLOBAL_DEF("application/config/name", "");
	_GLOBAL_DEF("application/config/description", "");
	// The description is kept apart from the value under the same full name; a rename has to
	// change the declaration, this key and the PropertyInfo together.
	custom_property_infos["application/config/description"] = PropertyInfo(Variant::STRING, "application/config/description", PROPERTY_HINT_MULTILINE_TEXT);
	_GLOBAL_DEF("application/run/main_scene", "");
	custom_property_infos["application/run/main_scene"] = PropertyInfo(Variant::STRING, "application/run/main_scene", PROPERTY_HINT_FILE, "*.tscn,*.scn,*.res");
	_GLOBAL_DEF("application/run/disable_stdout", false);
	_GLOBAL_DEF("application/run/disable_stderr", false);
	_GLOBAL_DEF("application/config/use_custom_user_dir", false);
	_GLOBAL_DEF("application/config/custom_user_dir_name", "");
	_GLOBAL_DEF("application/config/project_settings_override", "");
	_GLOBAL_DEF("audio/default_bus_layout", "res://default_bus_layout.tres");
	custom_property_infos["audio/default_bus_layout"] = PropertyInfo(Variant::STRING, "audio/default_bus_layout", PROPERTY_HINT_FILE, "*.tres");

	PoolStringArray extensions;
	extensions.push_back("qv");
	// The pointer is tested first, so a store can be built without an Engine and then just lacks
	// "cs". The singleton is looked for once, here: with it the list is qv, cs, shader, otherwise
	// qv, shader.
	if (Engine::get_singleton() && Engine::get_singleton()->has_singleton("QuovenSharp")) {
		extensions.push_back("cs");
	}
	extensions.push_back("shader");
	_GLOBAL_DEF("editor/search_in_file_extensions", extensions);
	custom_property_infos["editor/search_in_file_extensions"] = PropertyInfo(Variant::POOL_STRING_ARRAY, "editor/search_in_file_extensions");
	_GLOBAL_DEF("editor/script_templates_search_path", "res://script_templates");
	custom_property_infos["editor/script_templates_search_path"] = PropertyInfo(Variant::STRING, "editor/script_templates_search_path", PROPERTY_HINT_DIR);

	for (const DefaultAction &action : default_actions) {
		_GLOBAL_DEF(action.name, _make_action(action));
	}

	// Descriptions of settings that other parts of the engine declare later.
	custom_property_infos["display/window/handheld/orientation"] = PropertyInfo(Variant::STRING, "display/window/handheld/orientation", PROPERTY_HINT_ENUM, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
	// Typed INT, unlike the orientation above: the setting holds a number, not one of the listed
	// names.
	custom_property_infos["rendering/threads/thread_model"] = PropertyInfo(Variant::INT, "rendering/threads/thread_model", PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	custom_property_infos["physics/2d/thread_model"] = PropertyInfo(Variant::INT, "physics/2d/thread_model", PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	custom_property_infos["rendering/quality/intended_usage/framebuffer_allocation"] = PropertyInfo(Variant::INT, "rendering/quality/intended_usage/framebuffer_allocation", PROPERTY_HINT_ENUM, "2D,2D Without Sampling,3D,3D Without Effects");

	// A save skips this while it still equals the default in both type and value: an integer 16384
	// is left out, a real 16384.0 is written.
	_GLOBAL_DEF("debug/settings/profiler/max_functions", 16384);
	custom_property_infos["debug/settings/profiler/max_functions"] = PropertyInfo(Variant::INT, "debug/settings/profiler/max_functions", PROPERTY_HINT_RANGE, "128,65535,1");

	// The compression module's tuning values as they stand now.
	_GLOBAL_DEF("compression/formats/zstd/long_distance_matching", Compression::zstd_long_distance_matching);
	custom_property_infos["compression/formats/zstd/long_distance_matching"] = PropertyInfo(Variant::BOOL, "compression/formats/zstd/long_distance_matching");
	_GLOBAL_DEF("compression/formats/zstd/compression_level", Compression::zstd_level);
	custom_property_infos["compression/formats/zstd/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/zstd/compression_level", PROPERTY_HINT_RANGE, "1,22,1");
	_GLOBAL_DEF("compression/formats/zstd/window_log_size", Compression::zstd_window_log_size);
	// The window is two to this power in bytes: 10 means 1 KiB, 30 means 1 GiB.
	custom_property_infos["compression/formats/zstd/window_log_size"] = PropertyInfo(Variant::INT, "compression/formats/zstd/window_log_size", PROPERTY_HINT_RANGE, "10,30,1");
	_GLOBAL_DEF("compression/formats/zlib/compression_level", Compression::zlib_level);
	// In zlib, -1 selects the library's default level, 0 stores without compressing and 9
	// compresses hardest.
	custom_property_infos["compression/formats/zlib/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/zlib/compression_level", PROPERTY_HINT_RANGE, "-1,9,1");
	_GLOBAL_DEF("compression/formats/gzip/compression_level", Compression::gzip_level);
	custom_property_infos["compression/formats/gzip/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/gzip/compression_level", PROPERTY_HINT_RANGE, "-1,9,1");

	_GLOBAL_DEF("android/modules", "");

	// With an earlier store, the hooks are already set and find it again through the restored
	// pointer. With none, this store stays the singleton and installs them, after its defaults are
	// complete.
	if (previous) {
		singleton = previous;
	} else {
		// The lower layers reach the store through their hooks.
		FileAccess::set_resource_path_func(&_resource_path_hook);
		OS::set_custom_feature_hook(&_custom_feature_hook);
		InputMap::settings_source = &_settings_in_order;
	}
	// Set for either kind of store; _load_resource_pack turns it on once a pack has been added.
	pack_in_use = false;
}

ProjectSettings::~ProjectSettings() {
	// A later store handed the singleton back, so destroying it must leave the pointer and hooks
	// of the registered store alone.
	if (singleton == this) {
		singleton = nullptr;
		// The hooks go together with the pointer, since the path and feature hooks would otherwise
		// dereference null on their next call.
		FileAccess::set_resource_path_func(nullptr);
		OS::set_custom_feature_hook(nullptr);
		InputMap::settings_source = nullptr;
	}
}
