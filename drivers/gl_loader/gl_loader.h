#ifndef QV_GL_LOADER_H
#define QV_GL_LOADER_H

// GLLoader: finds the OpenGL entry points the renderers call (the table in
// gl_functions.inc), through glXGetProcAddressARB of the system's libGL
// ("libGL.so.1", else "libGL.so"), and reads the version and extensions of
// the current context.
//
// load() needs a current context. The library stays open for the life of
// the process: the pointers point into it, and closing the last handle
// would leave them dangling. Mesa hands out a stub for any name, so support
// is decided by version and extension, never by a null pointer.
//
// Called on the thread that holds the context; the pointers are written by
// load() and only read afterwards.

#include "core/base/typedefs.h"

#include <GL/glcorearb.h>

struct GLFunctions {
#define X(T, N) T N = nullptr;
#include "drivers/gl_loader/gl_functions.inc"
#undef X
};

class GLLoader {
public:
	// The entry points of the last successful load.
	static GLFunctions gl;

	// Opens libGL (once) and resolves every entry point of the table; false
	// when the library, glXGetProcAddressARB, any entry point or
	// glGetString(GL_VERSION) fails.
	static bool load();
	// An entry point by its full name ("glBindFramebufferEXT"), null
	// before the library opened.
	static void *get_proc_address(const char *p_name);
	// The context's version as major * 10 + minor (33 for 3.3); 0 unknown.
	static int get_version();
	// Whether the context lists the extension (whole names only).
	static bool has_extension(const char *p_name);
	// "4.5 (Core Profile) Mesa ..." → 45; 0 when the text has no version.
	static int parse_version(const char *p_text);
};

#endif // QV_GL_LOADER_H
