#include "platform/x11/detect_prime_x11.h"

#include "core/base/os_core.h"
#include "core/io/file_access.h"
#include "core/string/print_string.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct vendor {
	const char *glxvendor;
	int priority;
};

// GL vendor texts by rank; a vendor missing here ranks 0.
const vendor vendormap[] = {
	{ "Advanced Micro Devices, Inc.", 30 },
	{ "NVIDIA Corporation", 30 },
	{ "X.Org", 30 },
	{ "Intel Open Source Technology Center", 20 },
	{ "Intel", 20 },
	{ "nouveau", 10 },
	{ "Mesa Project", 0 },
	{ nullptr, 0 }
};

// The same configuration and context the game window asks for.
const int visual_attribs[] = {
	GLX_RENDER_TYPE, GLX_RGBA_BIT,
	GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
	GLX_DOUBLEBUFFER, true,
	GLX_RED_SIZE, 1,
	GLX_GREEN_SIZE, 1,
	GLX_BLUE_SIZE, 1,
	GLX_DEPTH_SIZE, 24,
	None
};

const int context_attribs[] = {
	GLX_CONTEXT_MAJOR_VERSION_ARB, 3,
	GLX_CONTEXT_MINOR_VERSION_ARB, 3,
	GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
	GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
	None
};

typedef GLXContext (*GLXCREATECONTEXTATTRIBSARBPROC)(Display *, GLXFBConfig, GLXContext, Bool, const int *);

// Makes an OpenGL 3.3 core context current on a small window that is
// never mapped. Nothing is released: the child ends right after.
bool create_context() {
	Display *x11_display = XOpenDisplay(nullptr);
	if (!x11_display) {
		return false;
	}
	GLXCREATECONTEXTATTRIBSARBPROC glXCreateContextAttribsARB = (GLXCREATECONTEXTATTRIBSARBPROC)glXGetProcAddress((const GLubyte *)"glXCreateContextAttribsARB");
	if (!glXCreateContextAttribsARB) {
		return false;
	}
	int fbcount = 0;
	GLXFBConfig *fbc = glXChooseFBConfig(x11_display, DefaultScreen(x11_display), visual_attribs, &fbcount);
	if (!fbc || fbcount < 1) {
		return false;
	}
	XVisualInfo *vi = glXGetVisualFromFBConfig(x11_display, fbc[0]);
	if (!vi) {
		return false;
	}
	GLXContext glx_context = glXCreateContextAttribsARB(x11_display, fbc[0], nullptr, True, context_attribs);
	if (!glx_context) {
		return false;
	}
	XSetWindowAttributes swa = {};
	swa.colormap = XCreateColormap(x11_display, RootWindow(x11_display, vi->screen), vi->visual, AllocNone);
	swa.border_pixel = 0;
	swa.event_mask = StructureNotifyMask;
	Window x11_window = XCreateWindow(x11_display, RootWindow(x11_display, vi->screen), 0, 0, 10, 10, 0, vi->depth, InputOutput, vi->visual, CWBorderPixel | CWColormap | CWEventMask, &swa);
	if (!x11_window) {
		return false;
	}
	glXMakeCurrent(x11_display, x11_window, glx_context);
	XFree(vi);
	return true;
}

GPUProbeFunc probe_func = gl_probe;

const size_t MESSAGE_MAX = 200;

// Copies at most p_room bytes of p_text with its terminator; the bytes taken.
size_t put_text(char *r_dst, size_t p_room, const char *p_text) {
	const size_t n = strlen(p_text) + 1;
	const size_t taken = n < p_room ? n : p_room;
	memcpy(r_dst, p_text, taken);
	return taken;
}

// The child's side: only async-signal-safe calls of our own around the
// probe, and _exit at the end.
[[noreturn]] void run_probe_child(int p_write_fd, bool p_verbose) {
	const char *vendor = nullptr;
	const char *renderer = nullptr;
	if (!probe_func(&vendor, &renderer)) {
		_exit(1);
	}
	// Vendor and renderer, each with its terminator; the renderer is cut
	// (and loses its terminator) when both do not fit.
	char message[MESSAGE_MAX];
	size_t length = put_text(message, MESSAGE_MAX, vendor);
	length += put_text(message + length, MESSAGE_MAX - length, renderer);
	if (write(p_write_fd, message, length) < 0 && p_verbose) {
		static const char failure[] = "Couldn't write vendor/renderer string.\n";
		ssize_t unused = write(STDOUT_FILENO, failure, sizeof(failure) - 1);
		(void)unused;
	}
	close(p_write_fd);
	_exit(0);
}

// Sets DRI_PRIME for the next child only: the parent's value comes back after the fork.
class ScopedPrime {
	bool had_value;
	String old_value;

public:
	explicit ScopedPrime(bool p_set) {
		const char *old = getenv("DRI_PRIME");
		had_value = old != nullptr;
		old_value = old ? String(old) : String();
		if (p_set) {
			setenv("DRI_PRIME", "1", 1);
		}
	}
	~ScopedPrime() {
		if (had_value) {
			setenv("DRI_PRIME", old_value.utf8().get_data(), 1);
		} else {
			unsetenv("DRI_PRIME");
		}
	}
};

int probe_time_limit_msec = 30000;

int64_t monotonic_msec() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Whether the child wrote its answer or ended (its end of the pipe closed)
// within p_msec.
bool wait_for_probe(int p_read_fd, int p_msec) {
	const int64_t deadline = monotonic_msec() + p_msec;
	for (;;) {
		const int64_t left = deadline - monotonic_msec();
		struct pollfd pfd = { p_read_fd, POLLIN, 0 };
		const int r = poll(&pfd, 1, left > 0 ? int(left) : 0);
		if (r > 0) {
			return true;
		}
		if (r == 0 || errno != EINTR) {
			return false;
		}
	}
}

enum ProbeResult {
	PROBE_DONE, // the entries are filled, or stay "Unknown" for a failed probe
	PROBE_NO_PIPE,
	PROBE_NO_FORK,
};

ProbeResult run_probe(int p_index, String &r_vendor, String &r_renderer) {
	int fdset[2];
	if (pipe2(fdset, O_CLOEXEC) == -1) {
		return PROBE_NO_PIPE;
	}
	const bool verbose = OSCore::get_singleton() && OSCore::get_singleton()->is_stdout_verbose();
	pid_t p;
	{
		ScopedPrime prime(p_index == 1);
		// What the engine printed and the C library still holds would be
		// written again by a child that ends through exit (the sanitizers'
		// exit path does): it goes out now, once.
		fflush(stdout);
		fflush(stderr);
		p = fork();
		if (p == 0) {
			close(fdset[0]);
			run_probe_child(fdset[1], verbose);
		}
	}
	close(fdset[1]);
	if (p < 0) {
		close(fdset[0]);
		return PROBE_NO_FORK;
	}

	// A probe child that hangs (a GL library stuck on a lock the fork left
	// held) would hold the start for good: it gets a time limit, after
	// which it is killed and its GPU counts as unknown. The limit is wide:
	// a software renderer on a busy machine takes seconds to answer.
	const bool answered = wait_for_probe(fdset[0], probe_time_limit_msec);
	if (!answered) {
		kill(p, SIGKILL);
	}
	int status = 0;
	while (waitpid(p, &status, 0) < 0 && errno == EINTR) {
	}
	if (answered && status == 0) {
		char string[MESSAGE_MAX + 1] = {}; // the last byte stays 0
		const ssize_t n = read(fdset[0], string, MESSAGE_MAX);
		if (n > 0) {
			r_vendor = String(string);
			const size_t vendor_bytes = strlen(string) + 1;
			r_renderer = vendor_bytes < size_t(n) ? String(string + vendor_bytes) : String();
		}
	}
	close(fdset[0]);
	return PROBE_DONE;
}

} // namespace

bool gl_probe(const char **r_vendor, const char **r_renderer) {
	if (!create_context()) {
		return false;
	}
	*r_vendor = (const char *)glGetString(GL_VENDOR);
	*r_renderer = (const char *)glGetString(GL_RENDERER);
	return *r_vendor && *r_renderer;
}

void set_gpu_probe_func(GPUProbeFunc p_func) {
	probe_func = p_func ? p_func : gl_probe;
}

void set_gpu_probe_time_limit(int p_msec) {
	probe_time_limit_msec = p_msec > 0 ? p_msec : 30000;
}

int detect_prime() {
	String vendors[2] = { "Unknown", "Unknown" };
	String renderers[2] = { "Unknown", "Unknown" };
	int priorities[2] = { 0, 0 };

	for (int i = 0; i < 2; ++i) {
		const ProbeResult result = run_probe(i, vendors[i], renderers[i]);
		if (result == PROBE_NO_PIPE) {
			print_verbose("Failed to pipe(), using default GPU");
			return 0;
		}
		if (result == PROBE_NO_FORK) {
			print_verbose("Failed to fork(), using default GPU");
			return 0;
		}
	}

	if (vendors[0] == vendors[1]) {
		print_verbose("Only one GPU found, using default.");
		return 0;
	}

	// The default GPU is scored last and wins ties.
	int preferred = 0;
	int best = 0;
	for (int i = 1; i >= 0; --i) {
		for (const vendor *v = vendormap; v->glxvendor; v++) {
			if (vendors[i] == v->glxvendor) {
				priorities[i] = v->priority;
				if (v->priority >= best) {
					best = v->priority;
					preferred = i;
				}
			}
		}
	}

	print_verbose("Found renderers:");
	for (int i = 0; i < 2; ++i) {
		print_verbose("Renderer " + itos(i) + ": " + renderers[i] + " with priority: " + itos(priorities[i]));
	}
	print_verbose("Using renderer: " + renderers[preferred]);
	return preferred;
}

void detect_prime_from_environment() {
	if (getenv("DRI_PRIME")) {
		return; // chosen already
	}
	bool use_prime_detect = true;
	static const char *wrapper_variables[] = { "PRIMUS_DISPLAY", "PRIMUS_libGLd", "PRIMUS_libGLa", "PRIMUS_libGL", "PRIMUS_LOAD_GLOBAL", "BUMBLEBEE_SOCKET" };
	for (const char *variable : wrapper_variables) {
		if (getenv(variable)) {
			print_verbose("Optirun/primusrun detected. Skipping GPU detection");
			use_prime_detect = false;
			break;
		}
	}
	if (const char *library_path = getenv("LD_LIBRARY_PATH")) {
		const Vector<String> libraries = String(library_path).split(":");
		for (int i = 0; i < libraries.size(); ++i) {
			if (FileAccess::exists(libraries[i] + "/libGL.so.1") || FileAccess::exists(libraries[i] + "/libGL.so")) {
				print_verbose("Custom libGL override detected. Skipping GPU detection");
				use_prime_detect = false;
			}
		}
	}
	if (!use_prime_detect) {
		return;
	}
	print_verbose("Detecting GPUs, set DRI_PRIME in the environment to override GPU detection logic.");
	if (detect_prime()) {
		print_line("Found discrete GPU, setting DRI_PRIME=1 to use it.");
		print_line("Note: Set DRI_PRIME=0 in the environment to disable Quoven from using the discrete GPU.");
		setenv("DRI_PRIME", "1", 1);
	}
}
