// Process entry of the Linux/X11 run-time: set-up, the run loop, shutdown,
// and the working directory put back as it was found.

#include "main/main.h"
#include "platform/x11/os_x11.h"

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char *argv[]) {
	// Past a file size limit a write fails with an error the writer reports,
	// as on a full disk, instead of the signal ending the process.
	signal(SIGXFSZ, SIG_IGN);
	OS_X11 os;
	setlocale(LC_CTYPE, "");

	// The game and the options may change the working directory.
	const size_t cwd_size = 4096;
	char *cwd = (char *)malloc(cwd_size);
	ERR_FAIL_COND_V(!cwd, ERR_OUT_OF_MEMORY);
	const bool cwd_known = getcwd(cwd, cwd_size) != nullptr;

	if (Main::setup(argv[0], argc - 1, &argv[1]) != OK) {
		free(cwd);
		return 255;
	}
	if (Main::start()) {
		os.run();
	}
	Main::cleanup();

	if (cwd_known && chdir(cwd) != 0) {
		ERR_PRINT("Couldn't return to previous working directory.");
	}
	free(cwd);
	return os.get_exit_code();
}
