#ifndef QV_REDORU_REZIZE_H
#define QV_REDORU_REZIZE_H

// RedoruRezize: the rendering server interface.
//
// STAND-IN until the rendering server is built: only start, stop, the
// clear colour, drawing one frame (clear, then present) and the vsync
// switch. The platform creates the raster server (servers/visual), wrapped
// in the threaded proxy when the render-thread mode asks for one, and drives
// it through this interface only, so the real server replaces these classes
// without a change to start-up.
//
// The object that is constructed last is the singleton; it is cleared when
// that object dies.

#include "core/math/color.h"

class RedoruRezize {
	static RedoruRezize *singleton;

public:
	static RedoruRezize *get_singleton() { return singleton; }

	// Starts the server (on its render thread for a threaded proxy).
	virtual void init() = 0;
	// Stops the server before it is deleted.
	virtual void finish() = 0;
	// The colour every frame starts from.
	virtual void set_default_clear_color(const Color &p_color) = 0;
	// Draws one frame and, when asked, presents it.
	virtual void draw(bool p_swap_buffers = true) = 0;
	// Returns once every call queued before it has run.
	virtual void sync() = 0;
	// Passes a vsync change to the OS on the thread that owns the context.
	virtual void call_set_use_vsync(bool p_enable) = 0;

	RedoruRezize();
	virtual ~RedoruRezize();
};

#endif // QV_REDORU_REZIZE_H
