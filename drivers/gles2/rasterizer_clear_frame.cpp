/*
 * Fills the window with one colour and presents it. A shared helper does the fill, which
 * begin_frame runs after the recording base class has begun its frame and set_boot_image follows
 * at once with a swap.
 */
#include "drivers/gles2/rasterizer_clear_frame.h"

#include "core/os/os.h"
#include "drivers/gl_loader/gl_loader.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_viewport.h"

// The window size is asked for again on every call, so a resize shows at the next clear.
void RasterizerClearFrame::_clear_window(const Color &p_color) {
	const GLFunctions &gl = GLLoader::gl;
	const Size2 size = OS::get_singleton()->get_window_size();
	gl.Viewport(0, 0, GLsizei(size.width), GLsizei(size.height));
	gl.ClearColor(p_color.r, p_color.g, p_color.b, p_color.a);
	gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RasterizerClearFrame::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	_clear_window(p_color);
	OS::get_singleton()->swap_buffers();
}

void RasterizerClearFrame::begin_frame(double p_frame_step) {
	RasterizerRecording::begin_frame(p_frame_step);
	// With no viewport server object, opaque black is used.
	_clear_window(RSG::viewport ? RSG::viewport->clear_color : Color(0, 0, 0, 1));
}

void RasterizerClearFrame::end_frame(bool p_swap_buffers) {
	RasterizerRecording::end_frame(p_swap_buffers);
	if (p_swap_buffers) {
		OS::get_singleton()->swap_buffers();
	}
}
