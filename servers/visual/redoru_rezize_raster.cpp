#include "servers/visual/redoru_rezize_raster.h"

#include "core/base/memory.h"
#include "core/classes/image.h"
#include "core/os/os.h"
#include "servers/visual/rasterizer.h"

void RedoruRezizeRaster::init() {
	if (rasterizer) {
		rasterizer->initialize();
	}
}

void RedoruRezizeRaster::finish() {
	if (rasterizer) {
		rasterizer->finalize();
	}
}

void RedoruRezizeRaster::set_default_clear_color(const Color &p_color) {
	clear_color = p_color;
	changed = true;
}

void RedoruRezizeRaster::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	changed = true;
	if (!rasterizer) {
		return;
	}
	rasterizer->begin_frame(p_color);
	rasterizer->end_frame(true);
}

void RedoruRezizeRaster::draw(bool p_swap_buffers, double p_frame_step) {
	changed = false;
	if (!rasterizer) {
		return;
	}
	rasterizer->begin_frame(clear_color);
	rasterizer->end_frame(p_swap_buffers);
}

void RedoruRezizeRaster::call_set_use_vsync(bool p_enable) {
	OS::get_singleton()->_set_use_vsync(p_enable);
}

RedoruRezizeRaster::RedoruRezizeRaster() {
	rasterizer = Rasterizer::create();
}

RedoruRezizeRaster::~RedoruRezizeRaster() {
	if (rasterizer) {
		memdelete(rasterizer);
	}
}
