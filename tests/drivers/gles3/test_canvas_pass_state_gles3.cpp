// What the 3.3 canvas pass sets up around its item groups: the uniform
// block each group reads, and the GL state a pass begins with. Real GL,
// read back from the target or queried.

#include "tests/drivers/gles3/gl_test_context.h"

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;

class GLCanvasPassStateTest : public GLDriverTest {};

// A group after another binding took the canvas block's binding point (a
// pass between two groups that uploads its own block there) still draws
// with the canvas's projection, batched or not.
TEST_F(GLCanvasPassStateTest, EachGroupDrawsWithTheCanvasBlock) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint foreign = 0;
	gl.GenBuffers(1, &foreign);
	gl.BindBuffer(GL_UNIFORM_BUFFER, foreign);
	const std::vector<uint8_t> zeros(256, 0); // a projection of zeros draws nothing
	gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(zeros.size()), zeros.data(), GL_DYNAMIC_DRAW);
	gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
	const bool saved = canvas->bdata.settings.use_batching;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		const RID rt = begin_target(8, 4, Color(0, 0, 0, 1));
		Item *left = new_item();
		add_rect(left, Rect2(0, 0, 4, 4), Color(1, 0, 0, 1));
		Item *right = new_item();
		add_rect(right, Rect2(4, 0, 4, 4), Color(0, 1, 0, 1));
		canvas->canvas_begin();
		for (Item *item : { left, right }) {
			item->next = nullptr;
			item->global_rect_cache = item->get_rect();
			canvas->canvas_render_items_begin(Color(1, 1, 1, 1), nullptr, Transform2D());
			canvas->canvas_render_items(item, 0, Color(1, 1, 1, 1), nullptr, Transform2D());
			canvas->canvas_render_items_end();
			gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, foreign);
		}
		canvas->canvas_end();
		driver->set_current_render_target(RID());
		driver->end_frame(false);
		const std::vector<Pixel> px = read_target(rt, 8, 4);
		EXPECT_TRUE(pixel_near(px[1 * 8 + 1], { 255, 0, 0, 255 })) << "batching " << batching;
		EXPECT_TRUE(pixel_near(px[1 * 8 + 6], { 0, 255, 0, 255 })) << "batching " << batching;
		storage->free(rt);
	}
	canvas->bdata.settings.use_batching = saved;
	gl.DeleteBuffers(1, &foreign);
}

} // namespace QV_TEST_UNIT
