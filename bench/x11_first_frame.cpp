// Starts the X11 platform the way the run-time does, presents one frame and
// shuts down: what "start to first frame" costs, for timing the whole
// process beside other engines (scripts/bench_x11_startup.sh) and for the
// start-up tests. Exit code 255 when start-up fails, as the run-time's.
//
// Usage: x11_first_frame [width height]  (default 1024 x 600)

#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "core/register_core_types.h"
#include "platform/x11/os_x11.h"
#include "servers/audio_server.h"
#include "servers/redoru_rezize.h"

#include <cstdlib>

int main(int argc, char **argv) {
	OS_X11 os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	Thread::_set_main_id(Thread::get_caller_id());
	int exit_code = 0;
	{
		ProjectSettings settings;
		OS::VideoMode mode;
		if (argc >= 3) {
			mode.width = atoi(argv[1]);
			mode.height = atoi(argv[2]);
		}
		if (os.initialize(mode, OS::VIDEO_DRIVER_GLES3, -1) != OK) {
			exit_code = 255;
		} else {
			RedoruRezize *server = RedoruRezize::get_singleton();
			server->set_default_clear_color(Color(0.2, 0.4, 0.6));
			server->draw(true);
			server->sync();
			// Presented once the server has taken the swapped image.
			XSync((Display *)os.get_native_handle(OS::DISPLAY_HANDLE), False);
			os.finalize();
			// The run-time's audio server stops the drivers start-up began;
			// without one, a mixing thread would outlive the OS object it
			// calls into.
			for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
				AudioDriverManager::get_driver(i)->finish();
			}
		}
	}
	unregister_core_types();
	os.finalize_core();
	return exit_code;
}
