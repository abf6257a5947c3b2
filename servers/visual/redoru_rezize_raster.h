#ifndef QV_REDORU_REZIZE_RASTER_H
#define QV_REDORU_REZIZE_RASTER_H

// RedoruRezizeRaster: the rendering server proper, drawing through the
// rasterizer of the current GL driver.
//
// STAND-IN until the rendering server is built (see servers/redoru_rezize.h):
// it creates its rasterizer when constructed, initialises it in init and
// draws a frame as a clear to the default clear colour. Every call but the
// constructor runs on the thread that owns the GL context.

#include "servers/redoru_rezize.h"

class Rasterizer;

class RedoruRezizeRaster : public RedoruRezize {
	Rasterizer *rasterizer = nullptr; // owned; null without a current driver
	Color clear_color = Color(0.3, 0.3, 0.3); // the default clear colour

public:
	void init() override;
	void finish() override;
	void set_default_clear_color(const Color &p_color) override { clear_color = p_color; }
	void draw(bool p_swap_buffers = true) override;
	void sync() override {}
	void call_set_use_vsync(bool p_enable) override;

	RedoruRezizeRaster();
	~RedoruRezizeRaster() override;
};

#endif // QV_REDORU_REZIZE_RASTER_H
