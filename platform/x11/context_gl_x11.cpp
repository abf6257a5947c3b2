#include "platform/x11/context_gl_x11.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/os/os.h"


#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/extensions/Xrender.h>

#include <cstring>

struct ContextGL_X11_Private {
	::GLXContext glx_context = nullptr;
};

static bool ctxErrorOccurred = false;

static const int visual_attribs[] = {
	GLX_RENDER_TYPE, GLX_RGBA_BIT,
	GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
	GLX_DOUBLEBUFFER, true,
	GLX_RED_SIZE, 1,
	GLX_GREEN_SIZE, 1,
	GLX_BLUE_SIZE, 1,
	GLX_DEPTH_SIZE, 24,
	None
};

static const int visual_attribs_layered[] = {
	GLX_RENDER_TYPE, GLX_RGBA_BIT,
	GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
	GLX_DOUBLEBUFFER, true,
	GLX_RED_SIZE, 8,
	GLX_GREEN_SIZE, 8,
	GLX_BLUE_SIZE, 8,
	GLX_ALPHA_SIZE, 8,
	GLX_DEPTH_SIZE, 24,
	None
};

static const int context_attribs[] = {
	GLX_CONTEXT_MAJOR_VERSION_ARB, 3,
	GLX_CONTEXT_MINOR_VERSION_ARB, 3,
	GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
	GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
	None
};

// The largest side of a window: X carries positions and sizes as signed
// 16-bit numbers, and a larger width wraps around to another one (65536 to 0).
static const int X11_MAX_WINDOW_SIDE = 32767;

// The largest window the current context can draw: the window's frame goes
// through a texture and a renderbuffer of its size and through the viewport
// transform. X takes a wider window, but the drivers' render target for it
// can then never be complete (a framebuffer error at start) and the game
// shows no picture at all.
static Vector2i _largest_drawable() {
	GLint texture = 0, renderbuffer = 0, viewport[2] = { 0, 0 };
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
	glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
	glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
	// A limit an old context does not know leaves an error: none may outlive
	// the query (the driver's start checks that none is pending). Bounded,
	// as a lost context reports errors for ever.
	for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; i++) {
	}
	Vector2i largest(X11_MAX_WINDOW_SIDE, X11_MAX_WINDOW_SIDE);
	for (GLint side : { texture, renderbuffer }) {
		if (side > 0) {
			largest = Vector2i(MIN(largest.x, side), MIN(largest.y, side));
		}
	}
	if (viewport[0] > 0 && viewport[1] > 0) {
		largest = Vector2i(MIN(largest.x, viewport[0]), MIN(largest.y, viewport[1]));
	}
	return largest;
}

int ContextGL_X11::ctxErrorHandler(Display *p_display, XErrorEvent *p_event) {
	ctxErrorOccurred = true;
	return 0;
}

// The first configuration whose visual has an alpha channel, else the last
// one with a picture format; its visual in r_visual.
static GLXFBConfig _choose_layered_config(Display *p_display, GLXFBConfig *p_configs, int p_count, XVisualInfo *&r_visual) {
	GLXFBConfig chosen = nullptr;
	for (int i = 0; i < p_count; i++) {
		XVisualInfo *vi = glXGetVisualFromFBConfig(p_display, p_configs[i]);
		if (!vi) {
			continue;
		}
		XRenderPictFormat *pict_format = XRenderFindVisualFormat(p_display, vi->visual);
		if (!pict_format) {
			XFree(vi);
			continue;
		}
		if (r_visual) {
			XFree(r_visual);
		}
		chosen = p_configs[i];
		r_visual = vi;
		if (pict_format->direct.alphaMask > 0) {
			break;
		}
	}
	return chosen;
}

Error ContextGL_X11::initialize() {
	PFNGLXCREATECONTEXTATTRIBSARBPROC glXCreateContextAttribsARB = (PFNGLXCREATECONTEXTATTRIBSARBPROC)glXGetProcAddress((const GLubyte *)"glXCreateContextAttribsARB");
	ERR_FAIL_COND_V(!glXCreateContextAttribsARB, ERR_UNCONFIGURED);

	XSetWindowAttributes swa = {};
	swa.event_mask = StructureNotifyMask;
	swa.border_pixel = 0;
	unsigned long valuemask = CWBorderPixel | CWColormap | CWEventMask;

	const int screen = DefaultScreen(x11_display);
	int fbcount = 0;
	GLXFBConfig fbconfig = nullptr;
	XVisualInfo *vi = nullptr;
	// The visual's description goes at every return, the failed ones too:
	// a refused context (the 3.3 one before a fall-back to 2.1) leaked it.
	struct VisualFree {
		XVisualInfo *&vi;
		~VisualFree() {
			if (vi) {
				XFree(vi);
			}
		}
	} visual_free{ vi };
	if (OS::get_singleton()->is_layered_allowed()) {
		GLXFBConfig *fbc = glXChooseFBConfig(x11_display, screen, visual_attribs_layered, &fbcount);
		ERR_FAIL_COND_V(!fbc, ERR_UNCONFIGURED);
		fbconfig = _choose_layered_config(x11_display, fbc, fbcount, vi);
		XFree(fbc);
		ERR_FAIL_COND_V(!fbconfig, ERR_UNCONFIGURED);
		swa.background_pixmap = None;
		swa.background_pixel = 0;
		swa.border_pixmap = None;
		valuemask |= CWBackPixel;
	} else {
		GLXFBConfig *fbc = glXChooseFBConfig(x11_display, screen, visual_attribs, &fbcount);
		ERR_FAIL_COND_V(!fbc, ERR_UNCONFIGURED);
		fbconfig = fbc[0];
		vi = glXGetVisualFromFBConfig(x11_display, fbconfig);
		XFree(fbc);
	}

	int (*old_handler)(Display *, XErrorEvent *) = XSetErrorHandler(&ctxErrorHandler);

	switch (context_type) {
		case CONTEXT_GLES2_COMPATIBLE: {
			p->glx_context = glXCreateNewContext(x11_display, fbconfig, GLX_RGBA_TYPE, nullptr, true);
			ERR_FAIL_COND_V(!p->glx_context, ERR_UNCONFIGURED);
		} break;
		case CONTEXT_GLES3_COMPATIBLE: {
			p->glx_context = glXCreateContextAttribsARB(x11_display, fbconfig, nullptr, true, context_attribs);
			ERR_FAIL_COND_V(ctxErrorOccurred || !p->glx_context, ERR_UNCONFIGURED);
		} break;
		case CONTEXT_LEGACY: {
			p->glx_context = glXCreateContext(x11_display, vi, nullptr, true);
			ERR_FAIL_COND_V(!p->glx_context, ERR_UNCONFIGURED);
		} break;
	}

	swa.colormap = XCreateColormap(x11_display, RootWindow(x11_display, vi->screen), vi->visual, AllocNone);
	// How large a window the context can draw is known once it is current:
	// it is asked on a throwaway window of one pixel (selecting no events),
	// so the game window is made at its final size. (The software rasteriser
	// kept the first size of a drawable resized after the context met it.)
	XSetWindowAttributes probe_swa = {};
	probe_swa.colormap = swa.colormap;
	const ::Window probe = XCreateWindow(x11_display, RootWindow(x11_display, vi->screen), 0, 0, 1, 1, 0, vi->depth, InputOutput, vi->visual, CWBorderPixel | CWColormap, &probe_swa);
	glXMakeCurrent(x11_display, probe, p->glx_context);
	max_window_size = _largest_drawable();
	glXMakeCurrent(x11_display, None, nullptr);
	XDestroyWindow(x11_display, probe);
	const OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	window_size = Vector2i(CLAMP(mode.width, 1, max_window_size.x), CLAMP(mode.height, 1, max_window_size.y));

	x11_window = XCreateWindow(x11_display, RootWindow(x11_display, vi->screen), 0, 0, window_size.x, window_size.y, 0, vi->depth, InputOutput, vi->visual, valuemask, &swa);
	ERR_FAIL_COND_V(!x11_window, ERR_UNCONFIGURED);

	XStoreName(x11_display, x11_window, "Quoven Engine");
	XClassHint *class_hint = XAllocClassHint();
	if (class_hint) {
		class_hint->res_name = (char *)"Quoven_Engine";
		class_hint->res_class = (char *)"Quoven";
		XSetClassHint(x11_display, x11_window, class_hint);
		XFree(class_hint);
	}

	XMapWindow(x11_display, x11_window);
	// Errors of the requests above reach ctxErrorHandler before it goes.
	XSync(x11_display, False);
	XSetErrorHandler(old_handler);

	make_current();
	return OK;
}

void ContextGL_X11::make_current() {
	glXMakeCurrent(x11_display, x11_window, p->glx_context);
}

void ContextGL_X11::release_current() {
	glXMakeCurrent(x11_display, None, nullptr);
}

void ContextGL_X11::swap_buffers() {
	glXSwapBuffers(x11_display, x11_window);
}

void *ContextGL_X11::get_glx_context() {
	return p ? p->glx_context : nullptr;
}

// The swap-control entry points, looked up once per process.
static bool setup = false;
static PFNGLXSWAPINTERVALEXTPROC glXSwapIntervalEXT = nullptr;
static PFNGLXSWAPINTERVALSGIPROC glXSwapIntervalSGI = nullptr;
static PFNGLXSWAPINTERVALMESAPROC glXSwapIntervalMESA = nullptr;

void ContextGL_X11::set_use_vsync(bool p_use) {
	if (!setup) {
		setup = true;
		const char *extensions = glXQueryExtensionsString(x11_display, DefaultScreen(x11_display));
		if (strstr(extensions, "GLX_EXT_swap_control")) {
			glXSwapIntervalEXT = (PFNGLXSWAPINTERVALEXTPROC)glXGetProcAddressARB((const GLubyte *)"glXSwapIntervalEXT");
		}
		if (strstr(extensions, "GLX_MESA_swap_control")) {
			glXSwapIntervalMESA = (PFNGLXSWAPINTERVALMESAPROC)glXGetProcAddressARB((const GLubyte *)"glXSwapIntervalMESA");
		}
		if (strstr(extensions, "GLX_SGI_swap_control")) {
			glXSwapIntervalSGI = (PFNGLXSWAPINTERVALSGIPROC)glXGetProcAddressARB((const GLubyte *)"glXSwapIntervalSGI");
		}
	}
	const int interval = p_use ? 1 : 0;
	if (glXSwapIntervalMESA) {
		glXSwapIntervalMESA(interval);
	} else if (glXSwapIntervalSGI) {
		glXSwapIntervalSGI(interval);
	} else if (glXSwapIntervalEXT) {
		glXSwapIntervalEXT(x11_display, glXGetCurrentDrawable(), interval);
	} else {
		return;
	}
	use_vsync = p_use;
}

ContextGL_X11::ContextGL_X11(Display *p_x11_display, ::Window &p_x11_window, ContextType p_context_type) :
		x11_display(p_x11_display),
		x11_window(p_x11_window),
		context_type(p_context_type) {
	p = memnew(ContextGL_X11_Private);
}

ContextGL_X11::~ContextGL_X11() {
	release_current();
	if (p->glx_context) {
		glXDestroyContext(x11_display, p->glx_context);
	}
	memdelete(p);
}
