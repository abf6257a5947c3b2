// Shutdown: everything set-up made, taken down in roughly the reverse
// order, so that each part still finds what it uses while it stops.

#include "main/main.h"

#include "core/bind/thread_bind.h"
#include "core/config/project_settings.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/message_queue.h"
#include "core/object/script_language.h"
#include "core/os/engine.h"
#include "core/register_core_types.h"
#include "drivers/register_driver_types.h"
#include "main/main_state.h"
#include "main/server_table.h"
#include "modules/register_module_types.h"
#include "platform/android/api/api.h"
#include "platform/javascript/api/api.h"
#include "scene/debugger/script_debugger_remote.h"
#include "scene/register_scene_types.h"
#include "servers/register_server_types.h"

typedef MainState S;

// A script a game attached to an engine singleton (the project settings,
// the translation server, ...) belongs to a language that finishes below,
// while the singleton lives on to the end: it is taken off first, so its
// instance is not freed after its language (which crashed the exit).
static void _detach_singleton_scripts() {
	List<Engine::Singleton> singletons;
	Engine::get_singleton()->get_singletons(&singletons);
	for (const List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		Object *object = E->get().ptr;
		if (object && object->get_script_instance()) {
			object->set_script(nullptr);
		}
	}
}

// Everything of set-up two, up to the OS's own finalisation.
static void _cleanup_servers_and_types() {
	ResourceLoader::drop_translation_remaps();
	ResourceLoader::drop_path_remaps();
	_detach_singleton_scripts();
	ScriptServer::finish_languages();

	// Runs what is still queued for the rendering server.
	server_table_step(STEP_SHUTDOWN);

	server_table_free(FREED_BEFORE_TYPES);
	ImageLoader::cleanup();
	unregister_module_types();
	unregister_android_api();
	unregister_javascript_api();
	unregister_scene_types();
	unregister_server_types();
	ScriptDebuggerRemote::resource_usage_func = nullptr;

	server_table_free(FREED_AFTER_TYPES);
}

void Main::cleanup() {
	const bool _start_success = S::start_success;
	ERR_FAIL_COND(!_start_success);
	OS *os = OS::get_singleton();

	if (S::script_debugger) {
		S::script_debugger->idle_poll(); // sends what is still pending
	}
	ResourceLoader::unregister_script_loaders();
	ResourceSaver::unregister_script_savers();
	MessageQueue::get_singleton()->flush();

	if (S::script_debugger) {
		if (S::use_debug_profiler) {
			S::script_debugger->profiling_end();
		}
		memdelete(S::script_debugger);
	}

	// The main loop's finish waited for the script threads; one started
	// since (by a node freed with the scene) is waited for here, and none
	// runs on once the script languages finish.
	os->delete_main_loop();
	_Thread::finish_all();
	os->set_cmdline("", List<String>());
	os->executable_path = String();
	os->local_clipboard = String();

	_cleanup_servers_and_types();

	os->finalize();

	server_table_free(FREED_AFTER_OS);
	server_table_free(FREED_WITH_PACKS);
	server_table_free(FREED_WITH_CORE);

	if (os->restart_on_exit) {
		OS::ProcessID pid = 0;
		os->execute(os->get_executable_path(), os->restart_command_line, false, &pid);
		os->restart_on_exit = false;
		os->restart_command_line.clear();
	}

	S::message_queue->flush();
	memdelete(S::message_queue);

	unregister_core_driver_types();
	unregister_core_types();

	os->finalize_core();
}
