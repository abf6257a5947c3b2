#include "drivers/gl_loader/gl_loader.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

GLFunctions GLLoader::gl;

typedef void *(*GetProcAddress)(const GLubyte *);

template <class F>
static bool _resolve(GetProcAddress p_get, const char *p_name, F &r_func) {
	r_func = (F)p_get((const GLubyte *)p_name);
	return r_func != nullptr;
}

// The library handle: opened once, never closed (the entry points live in it).
static void *_gl_library = nullptr;

// Takes a reference on every Mesa driver module the context loaded, so it
// stays loaded until the process ends: the driver keeps compiled programs
// in caches of its own, and unloading it when the last context goes (at
// shutdown) would drop them unreachable, never freed.
static int _pin_driver_module(struct dl_phdr_info *p_info, size_t p_size, void *p_data) {
	const char *name = p_info->dlpi_name;
	if (name && strstr(name, "_dri.so")) {
		dlopen(name, RTLD_NOW | RTLD_NOLOAD);
	}
	return 0;
}

bool GLLoader::load() {
	if (!_gl_library) {
		_gl_library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
	}
	if (!_gl_library) {
		_gl_library = dlopen("libGL.so", RTLD_NOW | RTLD_GLOBAL);
	}
	if (!_gl_library) {
		return false;
	}
	GetProcAddress get = (GetProcAddress)dlsym(_gl_library, "glXGetProcAddressARB");
	if (!get) {
		return false;
	}
	GLFunctions f;
	bool ok = true;
#define X(T, N) ok = _resolve(get, "gl" #N, f.N) && ok;
#include "drivers/gl_loader/gl_functions.inc"
#undef X
	// Without a current context there is no version, and the loader fails.
	ok = ok && f.GetString(GL_VERSION) != nullptr;
	if (ok) {
		gl = f;
		static bool pinned = false;
		if (!pinned) {
			pinned = true;
			dl_iterate_phdr(_pin_driver_module, nullptr);
		}
	}
	return ok;
}

void *GLLoader::get_proc_address(const char *p_name) {
	GetProcAddress get = _gl_library ? (GetProcAddress)dlsym(_gl_library, "glXGetProcAddressARB") : nullptr;
	return get ? get((const GLubyte *)p_name) : nullptr;
}

int GLLoader::parse_version(const char *p_text) {
	if (!p_text) {
		return 0;
	}
	// OpenGL ES contexts prefix their version ("OpenGL ES 3.2 Mesa").
	while (*p_text && (*p_text < '0' || *p_text > '9')) {
		p_text++;
	}
	int major = 0;
	while (*p_text >= '0' && *p_text <= '9') {
		major = major * 10 + (*p_text++ - '0');
	}
	if (*p_text++ != '.' || *p_text < '0' || *p_text > '9') {
		return 0;
	}
	return major * 10 + (*p_text - '0');
}

int GLLoader::get_version() {
	return gl.GetString ? parse_version((const char *)gl.GetString(GL_VERSION)) : 0;
}

bool GLLoader::has_extension(const char *p_name) {
	if (gl.GetStringi && get_version() >= 30) {
		GLint count = 0;
		gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
		for (GLint i = 0; i < count; i++) {
			const char *ext = (const char *)gl.GetStringi(GL_EXTENSIONS, i);
			if (ext && strcmp(ext, p_name) == 0) {
				return true;
			}
		}
		return false;
	}
	const char *list = gl.GetString ? (const char *)gl.GetString(GL_EXTENSIONS) : nullptr;
	const size_t len = strlen(p_name);
	for (const char *at = list; at && (at = strstr(at, p_name)); at += len) {
		const bool starts = at == list || at[-1] == ' ';
		if (starts && (at[len] == ' ' || at[len] == '\0')) {
			return true;
		}
	}
	return false;
}
