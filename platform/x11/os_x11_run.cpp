// The run loop of the X11 platform.

#include "core/os/main_loop.h"
#include "main/main.h"
#include "platform/x11/joypad_linux.h"
#include "platform/x11/os_x11.h"

void OS_X11::run() {
	if (!main_loop) {
		return;
	}
	main_loop->init();
	while (true) {
		process_xevents();
		joypad->process_joypads();
		if (Main::iteration()) {
			break;
		}
	}
	main_loop->finish();
}
