#ifndef QV_GL_LOADER_H
#define QV_GL_LOADER_H

// GLLoader: finds the OpenGL entry points the renderers call, through
// glXGetProcAddressARB of the system's libGL ("libGL.so.1", else
// "libGL.so"), and reads the version and extensions of the current context.
//
// STAND-IN for the full generated loader: it resolves only the entry points
// the stand-in rasterizers use. load() needs a current context; the pointers
// stay valid while libGL is loaded (the X11 platform links it).
//
// Called on the thread that holds the context; the pointers are written by
// load() and only read afterwards.

#include "core/base/typedefs.h"

#include <GL/gl.h>

struct GLFunctions {
	const GLubyte *(*GetString)(GLenum) = nullptr;
	const GLubyte *(*GetStringi)(GLenum, GLuint) = nullptr; // null before OpenGL 3.0
	void (*GetIntegerv)(GLenum, GLint *) = nullptr;
	void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
	void (*Clear)(GLbitfield) = nullptr;
	void (*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
	void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *) = nullptr;
	void (*Finish)() = nullptr;
};

class GLLoader {
public:
	// The entry points of the last successful load.
	static GLFunctions gl;

	// Opens libGL, resolves the entry points and closes it again; false when
	// the library, glXGetProcAddressARB or glGetString(GL_VERSION) fails.
	static bool load();
	// The context's version as major * 10 + minor (33 for 3.3); 0 unknown.
	static int get_version();
	// Whether the context lists the extension (whole names only).
	static bool has_extension(const char *p_name);
	// "4.5 (Core Profile) Mesa ..." → 45; 0 when the text has no version.
	static int parse_version(const char *p_text);
};

#endif // QV_GL_LOADER_H
