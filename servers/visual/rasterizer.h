#ifndef QV_RASTERIZER_H
#define QV_RASTERIZER_H

// Rasterizer: what the raster server draws through; the GL driver that the
// platform made current supplies it through _create_func.
//
// STAND-IN until the rasterizers are built: a frame is a clear to one
// colour, then the present. Used on the thread that owns the GL context.

#include "core/math/color.h"

class Rasterizer {
public:
	// The current driver's factory; null until a driver is made current.
	static Rasterizer *(*_create_func)();
	// A new rasterizer of the current driver, or null (reported) without one.
	static Rasterizer *create();

	virtual void initialize() = 0;
	virtual void begin_frame(const Color &p_clear_color) = 0;
	// Ends the frame; presents it through the OS when asked.
	virtual void end_frame(bool p_swap_buffers) = 0;
	virtual void finalize() = 0;

	virtual ~Rasterizer() {}
};

#endif // QV_RASTERIZER_H
