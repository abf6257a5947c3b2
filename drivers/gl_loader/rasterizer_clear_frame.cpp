/*
 * Clears the window's colour and depth and presents it on request; begin_frame() reads the window
 * size anew each frame, so the viewport follows a resize.
 */
#include "drivers/gl_loader/rasterizer_clear_frame.h"

#include "core/os/os.h"
#include "drivers/gl_loader/gl_loader.h"

void RasterizerClearFrame::begin_frame(const Color &p_clear_color) {
	const GLFunctions &gl = GLLoader::gl;
	const Size2 size = OS::get_singleton()->get_window_size();
	gl.Viewport(0, 0, GLsizei(size.width), GLsizei(size.height));
	gl.ClearColor(p_clear_color.r, p_clear_color.g, p_clear_color.b, p_clear_color.a);
	gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RasterizerClearFrame::end_frame(bool p_swap_buffers) {
	if (p_swap_buffers) {
		OS::get_singleton()->swap_buffers();
	}
}
