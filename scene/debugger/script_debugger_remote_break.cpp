// The remote debugger's break loop: the game stays inside the stopped
// script and serves the tool until it says to go on.

#include "scene/debugger/script_debugger_remote.h"

#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/os/input.h"
#include "core/os/os.h"
#include "servers/redoru_rezize.h"

void ScriptDebuggerRemote::_send_stack_dump(ScriptLanguage *p_lang) {
	const int levels = p_lang->debug_get_stack_level_count();
	Array frames;
	for (int i = 0; i < levels; i++) {
		Dictionary frame;
		frame["file"] = p_lang->debug_get_stack_level_source(i);
		frame["line"] = p_lang->debug_get_stack_level_line(i);
		frame["function"] = p_lang->debug_get_stack_level_function(i);
		frame["id"] = 0;
		frames.push_back(frame);
	}
	_put_message("stack_dump", frames);
}

// The frame-variable request's guards report in the loop's name: that is
// where the tool's log should point, and the loop goes on.
static bool _refuse_in_break(bool p_cond, const char *p_text) {
	if (p_cond) {
		_err_print_error("debug", __FILE__, __LINE__, p_text);
	}
	return p_cond;
}


void ScriptDebuggerRemote::_send_stack_frame_vars(ScriptLanguage *p_lang, Array &p_cmd) {
	p_cmd.remove(0);
	if (_refuse_in_break(p_cmd.size() != 1, "Condition \"cmd.size() != 1\" is true. Continuing.")) {
		return;
	}
	const int level = p_cmd[0];

	List<String> members;
	List<Variant> member_vals;
	if (ScriptInstance *inst = p_lang->debug_get_stack_level_instance(level)) {
		members.push_back("self");
		member_vals.push_back(inst->get_owner());
	}
	p_lang->debug_get_stack_level_members(level, &members, &member_vals);
	if (_refuse_in_break(members.size() != member_vals.size(), "Condition \"members.size() != member_vals.size()\" is true. Continuing.")) {
		return;
	}
	List<String> locals;
	List<Variant> local_vals;
	p_lang->debug_get_stack_level_locals(level, &locals, &local_vals);
	if (_refuse_in_break(locals.size() != local_vals.size(), "Condition \"locals.size() != local_vals.size()\" is true. Continuing.")) {
		return;
	}
	List<String> globals;
	List<Variant> globals_vals;
	p_lang->debug_get_globals(&globals, &globals_vals);
	if (_refuse_in_break(globals.size() != globals_vals.size(), "Condition \"globals.size() != globals_vals.size()\" is true. Continuing.")) {
		return;
	}

	_put_value("stack_frame_vars");
	_put_value(3 + 2 * (locals.size() + members.size() + globals.size()));
	const List<String> *names[] = { &locals, &members, &globals };
	const List<Variant> *vals[] = { &local_vals, &member_vals, &globals_vals };
	for (int i = 0; i < 3; i++) {
		_put_value(names[i]->size());
		const List<Variant>::Element *V = vals[i]->front();
		for (const List<String>::Element *E = names[i]->front(); E; E = E->next(), V = V->next()) {
			_put_variable(E->get(), V->get());
		}
	}
}

ScriptDebuggerRemote::CameraOverrideHooks ScriptDebuggerRemote::camera_override_hooks;

bool ScriptDebuggerRemote::_serve_camera_override(const String &p_name, const Array &p_cmd) {
	const CameraOverrideHooks &hooks = camera_override_hooks;
	// The arguments each command needs, then whether a tree and the hook
	// are there to take it.
	if (p_name == "override_camera_2D:set") {
		ERR_FAIL_COND_V(p_cmd.size() < 2, true);
		if (scene_tree && hooks.enable_2d) {
			hooks.enable_2d(scene_tree, p_cmd[1]);
		}
	} else if (p_name == "override_camera_2D:transform") {
		ERR_FAIL_COND_V(p_cmd.size() < 2, true);
		if (scene_tree && hooks.set_2d) {
			hooks.set_2d(scene_tree, p_cmd[1]);
		}
	} else if (p_name == "override_camera_3D:set") {
		ERR_FAIL_COND_V(p_cmd.size() < 2, true);
		if (scene_tree && hooks.enable_3d) {
			hooks.enable_3d(scene_tree, p_cmd[1]);
		}
	} else if (p_name == "override_camera_3D:transform") {
		ERR_FAIL_COND_V(p_cmd.size() < 6, true);
		if (scene_tree && hooks.set_3d) {
			hooks.set_3d(scene_tree, p_cmd[1], p_cmd[2], p_cmd[3], p_cmd[4], p_cmd[5]);
		}
	} else {
		return false;
	}
	return true;
}

void ScriptDebuggerRemote::_save_node(ObjectID p_id, const String &p_path) {
	Object *node = ObjectDB::get_instance(p_id);
	if (!node || !node->is_class("Node")) {
		_err_print_error("_save_node", __FILE__, __LINE__, "Condition \"!node\" is true.");
		return;
	}
	// The tool names the file: only the project's folders, never a path
	// anywhere else on the player's machine.
	ERR_FAIL_COND_MSG(!p_path.begins_with("res://") && !p_path.begins_with("user://"), "Refusing to save a node outside res:// and user://: '" + p_path + "'.");
	// Packed scenes live above this layer: made and filled by name.
	Ref<Resource> scene = Object::cast_to<Resource>(ClassDB::instance("PackedScene"));
	ERR_FAIL_COND(scene.is_null());
	const Variant arg = node;
	const Variant *args[] = { &arg };
	VariantCallError ce;
	scene->call("pack", args, 1, ce);
	ResourceSaver::save(p_path, scene);
}

void ScriptDebuggerRemote::_redraw_in_break(uint64_t p_pass_start_usec) {
	RedoruRezize *server = RedoruRezize::get_singleton();
	if (!server) {
		return;
	}
	server->sync();
	if (server->has_changed()) {
		// Whole seconds only: a pass of less than a second steps nothing,
		// so animations stand still with the game.
		const uint64_t pass_usec = OS::get_singleton()->get_ticks_usec() - p_pass_start_usec;
		const Engine *engine = Engine::get_singleton();
		const float step = Math::floor(float(pass_usec) / 1000000.0f) * (engine ? engine->get_time_scale() : 1.0f);
		server->draw(true, step);
	}
}

bool ScriptDebuggerRemote::_serve_broken(ScriptLanguage *p_lang, const String &p_name, Array &p_cmd) {
	if (p_name == "get_stack_dump") {
		_send_stack_dump(p_lang);
	} else if (p_name == "get_stack_frame_vars") {
		_send_stack_frame_vars(p_lang, p_cmd);
	} else if (p_name == "step" || p_name == "next") {
		set_depth(p_name == "step" ? -1 : 0);
		set_lines_left(1);
		return true;
	} else if (p_name == "continue") {
		set_depth(-1);
		set_lines_left(-1);
		OS::get_singleton()->move_window_to_foreground();
		return true;
	} else if (p_name == "break") {
		_err_print_error("debug", __FILE__, __LINE__, "Got break when already broke!");
		return true;
	} else if (p_name == "save_node") {
		if (!_refuse_in_break(p_cmd.size() < 3, "Condition \"cmd.size() < 3\" is true. Continuing.")) {
			_save_node(uint64_t(p_cmd[1]), p_cmd[2]);
		}
	} else {
		_serve_common(p_name, p_cmd);
	}
	return false;
}

void ScriptDebuggerRemote::debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) {
	if (skip_breakpoints && !p_is_error_breakpoint) {
		return;
	}
	ERR_FAIL_COND(!tcp_client->is_connected_to_host());
	if (allow_focus_steal_pid) {
		OS::get_singleton()->enable_for_stealing_focus(allow_focus_steal_pid);
	}
	Array enter;
	enter.push_back(p_can_continue);
	enter.push_back(p_script->debug_get_error());
	_put_message("debug_enter", enter);
	skip_next_profile_frame = true;

	// The user needs the pointer to work the tool while the game stands.
	Input *input = Input::get_singleton();
	const Input::MouseMode mouse_mode = input ? input->get_mouse_mode() : Input::MOUSE_MODE_VISIBLE;
	if (mouse_mode != Input::MOUSE_MODE_VISIBLE) {
		input->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
	}

	bool broken = true;
	while (broken) {
		const uint64_t pass_start = OS::get_singleton()->get_ticks_usec();
		_get_output();
		if (packet_stream->get_available_packet_count() > 0) {
			Array cmd;
			if (!_read_command(cmd, "debug")) {
				continue;
			}
			broken = !_serve_broken(p_script, cmd[0], cmd);
		} else {
			// A tool that went away can never let the game go on: end the
			// break rather than stand for good.
			if (tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
				break;
			}
			// Nothing came: wait a little rather than spin while the game stands.
			OS::get_singleton()->delay_usec(IDLE_PASS_USEC);
			OS::get_singleton()->process_and_drop_events();
		}
		if (broken) {
			_redraw_in_break(pass_start);
		}
	}

	_put_message("debug_exit", Array());
	if (mouse_mode != Input::MOUSE_MODE_VISIBLE) {
		input->set_mouse_mode(mouse_mode);
	}
}
