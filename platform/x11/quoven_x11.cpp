// Process entry of the Linux/X11 run-time.

#include "drivers/unix/os_unix.h"
#include "main/main.h"

int main(int argc, char *argv[]) {
	OS_Unix os;

	Error err = Main::setup(argv[0], argc - 1, &argv[1]);
	if (err != OK) {
		return 255;
	}

	Main::cleanup();
	return os.get_exit_code();
}
