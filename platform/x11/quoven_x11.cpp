// Process entry of the Linux/X11 run-time: set-up, the run loop, shutdown,
// and the working directory put back as it was found.

#include "main/main.h"
#include "platform/x11/malloc_arenas.h"
#include "platform/x11/os_x11.h"

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <new>
#include <unistd.h>

// Allocations of the C++ library during set-up (the GL driver's shader
// compiler among them) end the process as the engine's own do.
static void _out_of_memory_in_set_up() {
	Memory::out_of_memory();
	std::set_new_handler(nullptr); // past set-up: the failure as the library gives it
}

int main(int argc, char *argv[]) {
	limit_malloc_arenas();
	// Past a file size limit a write fails with an error the writer reports,
	// as on a full disk, instead of the signal ending the process.
	signal(SIGXFSZ, SIG_IGN);
	// Set-up cannot go on without the memory it asks for: a refusal ends the
	// process with its reason and set-up's failure code (core/base/memory.cpp).
	Memory::set_out_of_memory_ends_process(true);
	std::set_new_handler(&_out_of_memory_in_set_up);
	OS_X11 os;
	setlocale(LC_CTYPE, "");

	// The game and the options may change the working directory.
	const size_t cwd_size = 4096;
	char *cwd = (char *)malloc(cwd_size);
	ERR_FAIL_COND_V(!cwd, ERR_OUT_OF_MEMORY);
	const bool cwd_known = getcwd(cwd, cwd_size) != nullptr;

	const Error setup_error = Main::setup(argv[0], argc - 1, &argv[1]);
	std::set_new_handler(nullptr);
	Memory::set_out_of_memory_ends_process(false);
	if (setup_error != OK) {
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
