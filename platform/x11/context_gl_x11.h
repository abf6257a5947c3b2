#ifndef QV_CONTEXT_GL_X11_H
#define QV_CONTEXT_GL_X11_H

// ContextGL_X11: the GLX context of the game, and the game window made with
// it (the window must use the visual of the context's framebuffer
// configuration).
//
// Life: constructed without X calls; initialize creates the context, learns
// the largest window it can draw, then creates the window at the asked size
// held to that (written through the reference to OS_X11's member), maps it
// and makes the context current on the calling thread. The destructor releases
// and destroys the context; the window is destroyed by the OS before that.
// make_current, release_current, swap_buffers and set_use_vsync run on the
// thread that owns the context at the time: a GLX context is current on at
// most one thread.

#include "core/base/error_list.h"
#include "core/math/vector2.h"

#include <X11/Xlib.h>
#undef CursorShape // X.h's query constant; the engine names a type so

struct ContextGL_X11_Private;

class ContextGL_X11 {
public:
	enum ContextType {
		CONTEXT_LEGACY, // glXCreateContext on the visual
		CONTEXT_GLES2_COMPATIBLE, // glXCreateNewContext on the configuration
		CONTEXT_GLES3_COMPATIBLE, // glXCreateContextAttribsARB: OpenGL 3.3 core, forward compatible
	};

private:
	ContextGL_X11_Private *p; // owned
	Display *x11_display;
	::Window &x11_window; // the OS's member, written by initialize
	bool use_vsync = false; // the state last applied
	ContextType context_type;
	Vector2i max_window_size; // the largest window X and the context allow; known after initialize
	Vector2i window_size; // the size the window was made at: the asked one, held to max_window_size

public:
	// Sets ctxErrorOccurred; installed only while the context is made.
	static int ctxErrorHandler(Display *p_display, XErrorEvent *p_event);

	// OK, or ERR_UNCONFIGURED (reported) when no context or window could be made.
	Error initialize();
	void make_current();
	void release_current();
	void swap_buffers();
	// The GLXContext, or null without the private part.
	void *get_glx_context();
	// Swap interval 1 or 0 through the first swap-control extension found.
	void set_use_vsync(bool p_use);
	bool is_using_vsync() const { return use_vsync; }
	Vector2i get_max_window_size() const { return max_window_size; }
	Vector2i get_window_size() const { return window_size; }

	ContextGL_X11(Display *p_x11_display, ::Window &p_x11_window, ContextType p_context_type);
	~ContextGL_X11();
	ContextGL_X11(const ContextGL_X11 &) = delete;
	ContextGL_X11 &operator=(const ContextGL_X11 &) = delete;
};

#endif // QV_CONTEXT_GL_X11_H
