#ifndef QV_REDORU_REZIZE_RASTER_H
#define QV_REDORU_REZIZE_RASTER_H

// RedoruRezizeRaster: the rendering server proper, drawing through the
// rasterizer of the current GL driver.
//
// STAND-IN until the rendering server is built (see servers/redoru_rezize.h):
// it creates its rasterizer when constructed, initialises it in init and
// draws a frame as a clear to the default clear colour; the boot image
// shows as its background colour. Any change of colour counts as a change
// until the next draw. Every call but the
// constructor runs on the thread that owns the GL context.

#include "servers/redoru_rezize.h"

class Rasterizer;

class RedoruRezizeRaster : public RedoruRezize {
	QVCLASS(RedoruRezizeRaster, RedoruRezize);

	Rasterizer *rasterizer = nullptr; // owned; null without a current driver
	Color clear_color = Color(0.3, 0.3, 0.3); // the default clear colour
	bool changed = true; // something to show that no draw has shown yet

public:
	void init() override;
	void finish() override;
	void set_default_clear_color(const Color &p_color) override;
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) override;
	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;
	bool has_changed() const override { return changed; }
	int get_render_info(RenderInfo p_info) override { return 0; }
	void sync() override {}
	void call_set_use_vsync(bool p_enable) override;

	RedoruRezizeRaster();
	~RedoruRezizeRaster() override;
};

#endif // QV_REDORU_REZIZE_RASTER_H
