#ifndef QV_BENCH_GL_CONTEXT_H
#define QV_BENCH_GL_CONTEXT_H

// One X window and, per GL version asked for, one context on it, made the
// first time and made current on every later call: the GL driver benchmarks
// switch between a 3.3 core and a 2.1 compatibility context row by row.
// Everything they draw goes to render targets of their own, so the window's
// size (fixed by the first call) only has to be a legal drawable.
// Include it after the engine's driver headers: GL/glx.h must come after the
// engine's GL loader, whose declarations it would otherwise clash with.

#include <GL/glx.h>

#include <map>
#include <utility>

struct BenchGLContext {
	Display *display = nullptr;
	Window window = 0;
	GLXFBConfig config = nullptr;
	std::map<std::pair<int, int>, GLXContext> contexts; // by (major, minor); null where refused

	static BenchGLContext &get() {
		static BenchGLContext one;
		return one;
	}

	// False without an X display, a suitable visual or the version.
	bool make_current(int p_major, int p_minor, int p_width, int p_height) {
		if (!open(p_width, p_height)) {
			return false;
		}
		const std::pair<int, int> key(p_major, p_minor);
		if (!contexts.count(key)) {
			contexts[key] = create(p_major, p_minor);
		}
		return contexts[key] && glXMakeCurrent(display, window, contexts[key]);
	}

private:
	static int ignore_x_error(Display *, XErrorEvent *) { return 0; }
	bool open(int p_width, int p_height) {
		static bool tried = false;
		if (tried) {
			return window != 0;
		}
		tried = true;
		if (!(display = XOpenDisplay(nullptr))) {
			return false;
		}
		static const int attribs[] = { GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, True, None };
		int count = 0;
		GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attribs, &count);
		if (!configs || !count) {
			return false;
		}
		config = configs[0];
		XFree(configs);
		XVisualInfo *vi = glXGetVisualFromFBConfig(display, config);
		if (!vi) {
			return false;
		}
		XSetWindowAttributes swa = {};
		swa.colormap = XCreateColormap(display, RootWindow(display, vi->screen), vi->visual, AllocNone);
		window = XCreateWindow(display, RootWindow(display, vi->screen), 0, 0, p_width, p_height, 0, vi->depth, InputOutput, vi->visual, CWColormap, &swa);
		XFree(vi);
		return true;
	}
	// Core profile from 3.2 on, compatibility below.
	GLXContext create(int p_major, int p_minor) {
		typedef GLXContext (*Create)(Display *, GLXFBConfig, GLXContext, Bool, const int *);
		Create make = (Create)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
		const int profile = p_major >= 3 ? GLX_CONTEXT_CORE_PROFILE_BIT_ARB : GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB;
		const int ca[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, p_major, GLX_CONTEXT_MINOR_VERSION_ARB, p_minor, GLX_CONTEXT_PROFILE_MASK_ARB, profile, None };
		if (!make) {
			return nullptr;
		}
		// A refused version is an X error, which would end the process:
		// caught here, it only makes the rows skip.
		XSync(display, False);
		int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(ignore_x_error);
		GLXContext context = make(display, config, nullptr, True, ca);
		XSync(display, False);
		XSetErrorHandler(previous);
		return context;
	}
};

#endif // QV_BENCH_GL_CONTEXT_H
