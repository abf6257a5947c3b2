// Process entry of the Linux/X11 run-time.

#include "main/main.h"
#include "platform/x11/os_x11.h"

int main(int argc, char *argv[]) {
	OS_X11 os;

	Error err = Main::setup(argv[0], argc - 1, &argv[1]);
	if (err != OK) {
		return 255;
	}

	Main::cleanup();
	return os.get_exit_code();
}
