// What the 3.3 canvas pass sets up around its item groups: the uniform
// block each group reads, and the GL state a pass begins with. Real GL,
// read back from the target or queried.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"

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

// Resetting the canvas state undoes what another pass may leave behind:
// dithering on, another framebuffer or colour mask, buffers and a vertex
// array bound, other textures on the colour and screen units, another
// constant colour.
TEST_F(GLCanvasPassStateTest, ResettingTheCanvasRestoresThe2DState) {
	const GLFunctions &gl = GLLoader::gl;
	const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
	canvas->canvas_begin();
	const int screen_unit = CanvasShaderGLES3::screen_texture_unit(storage->config.max_texture_image_units);
	GLuint junk_texture = 0, junk_buffer = 0, junk_array = 0;
	gl.GenTextures(1, &junk_texture);
	gl.GenBuffers(1, &junk_buffer);
	gl.GenVertexArrays(1, &junk_array);
	gl.Enable(GL_DITHER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	gl.ColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
	gl.BindVertexArray(junk_array);
	gl.BindBuffer(GL_ARRAY_BUFFER, junk_buffer);
	for (int unit : { screen_unit, 0 }) {
		gl.ActiveTexture(GL_TEXTURE0 + unit);
		gl.BindTexture(GL_TEXTURE_2D, junk_texture);
	}
	gl.VertexAttrib4f(3, 0, 0, 0, 0);
	canvas->reset_canvas();
	const RasterizerStorageGLES3::RenderTarget *target = storage->render_target_owner.get_or_null(rt);
	EXPECT_FALSE(gl.IsEnabled(GL_DITHER));
	GLint mask[4] = { 0, 0, 0, 0 };
	gl.GetIntegerv(GL_COLOR_WRITEMASK, mask);
	EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
	const struct {
		const char *name;
		GLenum query;
		GLint expected;
	} bindings[] = {
		{ "framebuffer", GL_FRAMEBUFFER_BINDING, GLint(target->fbo) },
		{ "vertex array", GL_VERTEX_ARRAY_BINDING, 0 },
		{ "array buffer", GL_ARRAY_BUFFER_BINDING, 0 },
		{ "active unit", GL_ACTIVE_TEXTURE, GL_TEXTURE0 },
		{ "unit 0", GL_TEXTURE_BINDING_2D, GLint(storage->resources.white_tex) },
	};
	for (const auto &b : bindings) {
		GLint value = -1;
		gl.GetIntegerv(b.query, &value);
		EXPECT_EQ(value, b.expected) << b.name;
	}
	gl.ActiveTexture(GL_TEXTURE0 + screen_unit);
	GLint screen = -1;
	gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &screen);
	EXPECT_EQ(screen, GLint(target->effects.mip_maps[0].color));
	gl.ActiveTexture(GL_TEXTURE0);
	GLfloat colour[4] = { 0, 0, 0, 0 };
	gl.GetVertexAttribfv(3, GL_CURRENT_VERTEX_ATTRIB, colour);
	EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
	canvas->canvas_end();
	driver->set_current_render_target(RID());
	driver->end_frame(false);
	gl.DeleteVertexArrays(1, &junk_array);
	gl.DeleteBuffers(1, &junk_buffer);
	gl.DeleteTextures(1, &junk_texture);
	storage->free(rt);
}

// The batcher's GL buffers take the sizes of its regular format: 16 bytes a
// vertex and 6 indices of 2 bytes a quad (with the default 16384, 4096
// quads), and no storage at all without batching.
TEST_F(GLCanvasPassStateTest, BatchBuffersHoldTheRegularFormatAndNothingWithoutBatching) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const char *key = "rendering/batching/options/use_batching";
	const Variant before = ps->has_setting(key) ? ps->get(key) : Variant();
	const struct {
		bool batching;
		GLint vertex_bytes, index_bytes;
	} cases[] = { { true, 262144, 49152 }, { false, 0, 0 } };
	const GLFunctions &gl = GLLoader::gl;
	for (const auto &c : cases) {
		ps->set_setting(key, c.batching);
		restart_driver();
		GLint vertex_bytes = -1, index_bytes = -1;
		gl.BindBuffer(GL_ARRAY_BUFFER, canvas->batch_vertex_buffer);
		gl.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &vertex_bytes);
		gl.BindBuffer(GL_ARRAY_BUFFER, canvas->batch_index_buffer);
		gl.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &index_bytes);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		EXPECT_EQ(vertex_bytes, c.vertex_bytes) << "batching " << c.batching;
		EXPECT_EQ(index_bytes, c.index_bytes) << "batching " << c.batching;
	}
	if (before.get_type() == Variant::NIL) {
		ps->clear(key);
	} else {
		ps->set_setting(key, before);
	}
	restart_driver();
}

} // namespace QV_TEST_UNIT
