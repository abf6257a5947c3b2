// The GLES3 driver under a real context: frame state, render targets,
// textures, programs and canvas drawing, checked by reading pixels back.

#include "tests/drivers/gles3/gl_test_context.h"
#include "tests/drivers/canvas_circle_scene.h"
#include "tests/drivers/canvas_smooth_scenes.h"
#include "tests/drivers/window_margin_scene.h"

#include "core/base/logger.h"
#include "core/base/memory.h"
#include "core/config/project_settings.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/printed_lines.h"
#include "servers/visual/shader_types.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;

// ---- batcher settings ----

TEST(BatchSettingsRules, CapacitiesAndThresholdsFollowTheSettings) {
	struct Case {
		int buffer_size;
		uint32_t quads;
	};
	const Case cases[] = { { 16384, 4096 }, { 20, 8 }, { 70000, 16383 }, { 1023, 255 } };
	for (const Case &c : cases) {
		EXPECT_EQ(BatchSettings::quads_for_buffer_size(c.buffer_size), c.quads) << c.buffer_size;
	}
	BatchSettings s;
	s.colored_vertex_format_threshold = 1.0f;
	s.derive(0.5f, -5, 70000, 10);
	EXPECT_TRUE(s.light_scissor_on);
	EXPECT_FLOAT_EQ(s.light_scissor_area_threshold, 0.0625f);
	EXPECT_EQ(s.max_join_item_commands, 0u);
	EXPECT_EQ(s.item_reordering_lookahead, 65535u);
	EXPECT_FLOAT_EQ(s.colored_vertex_format_threshold, 1.01f);
	EXPECT_EQ(s.vertex_capacity, 4096u * 4);
	EXPECT_EQ(s.vertex_buffer_bytes, 4096u * 64);

	BatchSettings off;
	off.use_batching = false;
	off.flash_batching = true;
	off.derive(1.0f, 16, 4, 32);
	EXPECT_FALSE(off.light_scissor_on);
	EXPECT_FALSE(off.flash_batching);
	EXPECT_EQ(off.vertex_capacity, 0u);
	EXPECT_EQ(off.index_buffer_bytes, 0u);
}

// ---- loader and driver frame ----

TEST(GLLoaderVersion, ParsesTheLeadingVersionOfAnyVendorText) {
	struct Case {
		const char *text;
		int version;
	};
	const Case cases[] = {
		{ "4.5 (Core Profile) Mesa 22.3.6", 45 },
		{ "3.3.0 NVIDIA 535.1", 33 },
		{ "OpenGL ES 3.2 Mesa 22.3.6", 32 },
		{ "2.1 Mesa", 21 },
		{ "", 0 },
		{ "4.", 0 },
		{ nullptr, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(GLLoader::parse_version(c.text), c.version) << (c.text ? c.text : "(null)");
	}
}

TEST(GLLoaderContext, LoadsEveryEntryPointOfAtLeastCore33) {
	GL_TEST_REQUIRE_CONTEXT();
	// llvmpipe answers a 3.3 request with a newer core context.
	EXPECT_GE(GLLoader::get_version(), 33);
	EXPECT_NE(GLLoader::gl.DrawElementsBaseVertex, nullptr);
	EXPECT_NE(GLLoader::gl.DebugMessageCallback, nullptr);
	EXPECT_FALSE(GLLoader::has_extension("GL_QV_no_such_extension"));
}

// Each of the five work lists still holding a record when the storage goes
// reports it through its own guard.
TEST_F(GLDriverTest, StorageDestroyedWithQueuedRecordsReportsEachList) {
	const RID shader = storage->shader_create();
	storage->material_set_shader(storage->material_create(), shader);
	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 1, false);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform());
	const RID multimesh = storage->multimesh_create();
	storage->multimesh_allocate(multimesh, 1, RedoruRezize::MULTIMESH_TRANSFORM_3D, RedoruRezize::MULTIMESH_COLOR_NONE, RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	storage->particles_request_process(storage->particles_create());
	ASSERT_TRUE(storage->shader_dirty_list.first());
	ASSERT_TRUE(storage->material_dirty_list.first());
	ASSERT_TRUE(storage->skeleton_update_list.first());
	ASSERT_TRUE(storage->multimesh_update_list.first());
	ASSERT_TRUE(storage->particle_update_list.first());
	errors->clear();
	restart_driver();
	int reports = 0;
	for (const CapturedError &e : errors->errors) {
		reports += e.function == "~List" && e.error == "Condition \"_first != __null\" is true.";
	}
	EXPECT_EQ(reports, 5) << errors->last();
	errors->clear();
}

TEST_F(GLDriverTest, FrameTimeAdvancesByScaledStepAndWrapsOnlyWithARollover) {
	driver->shader_time = 0;
	const uint64_t count = storage->frame.count;
	driver->begin_frame(0.0);
	EXPECT_FLOAT_EQ(storage->frame.time[0], 0.0f);
	EXPECT_FLOAT_EQ(storage->frame.delta, 0.001f);
	EXPECT_EQ(storage->frame.count, count + 1);

	driver->set_shader_time_scale(0);
	driver->begin_frame(0.5);
	EXPECT_FLOAT_EQ(storage->frame.time[0], 0.0f);
	EXPECT_FLOAT_EQ(storage->frame.delta, 0.5f);
	driver->set_shader_time_scale(1);

	ProjectSettings *ps = ProjectSettings::get_singleton();
	const bool had = ps->has_setting("rendering/limits/time/time_rollover_secs");
	const Variant old = had ? ps->get("rendering/limits/time/time_rollover_secs") : Variant();
	// The time wraps at the rollover's size; a rollover of 0 means no wrap
	// (never fmod by zero).
	const struct {
		double rollover, start, time, hour, minute;
	} wraps[] = {
		{ 10, 9.5, 0.5, 0.5, 0.5 },
		{ -10, 9.5, 0.5, 0.5, 0.5 },
		{ 0, 4000, 4001, 401, 41 },
	};
	for (const auto &w : wraps) {
		ps->set("rendering/limits/time/time_rollover_secs", w.rollover);
		driver->shader_time = w.start;
		driver->begin_frame(1.0);
		EXPECT_NEAR(storage->frame.time[0], w.time, 1e-3) << w.rollover;
		EXPECT_NEAR(storage->frame.time[1], w.hour, 1e-3) << w.rollover;
		EXPECT_NEAR(storage->frame.time[3], w.minute, 1e-3) << w.rollover;
	}
	if (had) {
		ps->set("rendering/limits/time/time_rollover_secs", old);
	} else {
		ps->set("rendering/limits/time/time_rollover_secs", 3600);
	}
}

// The start of every frame (the time uniforms from the rollover setting,
// the window's framebuffer) allocates nothing: it read the setting through
// names built from text, twice a frame. The GL library's own allocations
// inside draw calls are outside the probe's reach of blame, so the probe
// covers the driver's own frame start only.
TEST_F(GLDriverTest, AFrameStartAllocatesNothing) {
	if (!AllocationProbe::available()) {
		GTEST_SKIP() << "no allocation hooks in this build";
	}
	driver->begin_frame(1.0 / 60.0);
	size_t largest;
	{
		AllocationProbe probe;
		driver->begin_frame(1.0 / 60.0);
		largest = probe.get_largest();
	}
	EXPECT_EQ(largest, 0u);
}

// The error check prints the GL error's name as a plain line when asked,
// with no error report around it, and nothing when not asked; either way
// it says there was one, and reads the error once.
TEST_F(GLDriverTest, ErrorCheckPrintsTheErrorsNameAlone) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint fbo = 0;
	gl.GenFramebuffers(1, &fbo);
	const struct {
		const char *name;
		std::function<void()> provoke;
	} cases[] = {
		{ "GL_INVALID_ENUM", [&]() { gl.Enable(0x1234); } },
		{ "GL_INVALID_VALUE", [&]() { gl.Viewport(0, 0, -1, -1); } },
		{ "GL_INVALID_OPERATION", [&]() { gl.BindVertexArray(0x7fffff); } },
		{ "GL_INVALID_FRAMEBUFFER_OPERATION", [&]() {
			 gl.BindFramebuffer(GL_FRAMEBUFFER, fbo); // no attachment: incomplete
			 gl.Clear(GL_COLOR_BUFFER_BIT);
			 gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		 } },
	};
	for (const auto &c : cases) {
		for (const bool print : { true, false }) {
			SCOPED_TRACE(std::string(c.name) + (print ? " printed" : " quiet"));
			c.provoke();
			errors->clear(); // the debug output's own report of it
			PrintedLines printed;
			EXPECT_TRUE(RasterizerGLES3::check_for_gl_error(print));
			EXPECT_EQ(printed.lines, print ? std::vector<std::string>{ c.name } : std::vector<std::string>{});
			EXPECT_EQ(errors->count(), 0u) << errors->last();
			EXPECT_FALSE(RasterizerGLES3::check_for_gl_error(true));
		}
	}
	gl.DeleteFramebuffers(1, &fbo);
	gl.Viewport(0, 0, GLTestContext::window_width(), GLTestContext::window_height());
	PrintedLines printed;
	EXPECT_FALSE(RasterizerGLES3::check_for_gl_error(true));
	EXPECT_TRUE(printed.lines.empty());
}

// A GL that refuses the storage set-up asks for (GL_OUT_OF_MEMORY after a
// set-up step) ends the process as a refused allocation does: the fatal
// report, then the reason as the last line and set-up's failure code 255,
// where a trap would leave a crash for the user to read.
class GLDriverDeathTest : public GLDriverTest {};

TEST_F(GLDriverDeathTest, OutOfMemoryDuringSetUpEndsWithTheReason) {
	EXPECT_EXIT(
			{
				Memory::set_out_of_memory_ends_process(true);
				_print_error_enabled = true;
				GLLoader::gl.GetError = []() -> GLenum { return GL_OUT_OF_MEMORY; };
				RasterizerGLES3 *starting = memnew(RasterizerGLES3);
				starting->initialize();
			},
			testing::ExitedWithCode(255),
			"gl_checkerror: FATAL: Condition \"e != 0\" is true\\..*Not enough memory to start\\.\n$");
}

TEST_F(GLDriverTest, ClearRequestIsServedWithoutDrawingAndGuardsWithoutATarget) {
	const RID rt = begin_target(8, 8, Color(1, 0, 0, 1));
	driver->set_current_render_target(RID());
	const std::vector<Pixel> pixels = read_target(rt, 8, 8);
	EXPECT_TRUE(pixel_near(pixels[0], { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(pixels[63], { 255, 0, 0, 255 }, 0));
	// A clear colour with alpha leaves an opaque target opaque, drawn on or
	// not; a transparent one takes the alpha.
	for (const bool transparent : { false, true }) {
		const RID half = begin_target(2, 2, Color(0, 0, 1, 0.5), transparent);
		driver->set_current_render_target(RID());
		EXPECT_TRUE(pixel_near(read_target(half, 2, 2)[0], { 0, 0, 255, transparent ? 128 : 255 }, 1)) << transparent;
		storage->free(half);
	}

	errors->clear();
	driver->clear_render_target(Color(0, 1, 0, 1));
	EXPECT_TRUE(errors->has("Condition \"!storage->frame.current_rt\" is true."));
	EXPECT_FALSE(storage->frame.clear_pending);
	errors->clear();
	driver->restore_render_target(false);
	EXPECT_TRUE(errors->has("Condition \"storage->frame.current_rt == __null\" is true."));
	storage->free(rt);
}

TEST_F(GLDriverTest, BlitPutsTheTargetOnTheWindowWithYFlipped) {
	const RID rt = begin_target(16, 16, Color(0, 0, 1, 1));
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 16, 8), Color(1, 1, 0, 1)); // the top half
	draw_items({ item });
	driver->blit_render_target_to_screen(rt, Rect2(10, 20, 16, 16));
	driver->end_frame(false);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	gl.ReadBuffer(GL_BACK);
	uint8_t top[4], bottom[4];
	const int h = GLTestContext::window_height();
	// Window rows from the top: 20..27 yellow, 28..35 blue.
	gl.ReadPixels(12, h - 1 - 21, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
	gl.ReadPixels(12, h - 1 - 33, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
	EXPECT_TRUE(pixel_near({ top[0], top[1], top[2], 255 }, { 255, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near({ bottom[0], bottom[1], bottom[2], 255 }, { 0, 0, 255, 255 }, 0));

	errors->clear();
	driver->set_current_render_target(rt);
	driver->blit_render_target_to_screen(rt, Rect2(0, 0, 16, 16));
	EXPECT_TRUE(errors->has("Condition \"storage->frame.current_rt\" is true."));
	driver->set_current_render_target(RID());
	storage->free(rt);
}

// The window's margins show their images, repeated at their own size,
// and black where a side has none.
TEST_F(GLDriverTest, WindowMarginsShowTheirImagesOrBlack) {
	namespace S = window_margin_scene;
	const int w = GLTestContext::window_width(), h = GLTestContext::window_height();
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	gl.ClearColor(1, 1, 1, 1);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	int margins[4];
	S::margins(margins);
	RID images[4];
	images[0] = make_texture(2, 1, S::left_image(), RedoruRezize::TEXTURE_FLAG_REPEAT);
	driver->begin_frame(0.016);
	canvas->draw_window_margins(margins, images);
	std::vector<uint8_t> px(size_t(w) * h * 4);
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	gl.ReadBuffer(GL_BACK);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
	for (const S::Probe &p : S::probes(w, h)) {
		const uint8_t *got = &px[(size_t(h - 1 - p.y) * w + p.x) * 4];
		EXPECT_TRUE(pixel_near({ got[0], got[1], got[2], 255 }, { p.r, p.g, p.b, 255 }, 0)) << p.x << ", " << p.y;
	}
	storage->free(images[0]);

	// No margins and no images draw nothing, yet the window is still the
	// target: its framebuffer bound, its whole size the viewport.
	int none[4] = { 0, 0, 0, 0 };
	RID no_images[4];
	gl.Viewport(1, 2, 3, 4);
	canvas->draw_window_margins(none, no_images);
	GLint viewport[4] = {};
	gl.GetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[0], 0);
	EXPECT_EQ(viewport[1], 0);
	EXPECT_EQ(viewport[2], w);
	EXPECT_EQ(viewport[3], h);
}

// The window is drawn only by the blits and the margins: outside them it
// keeps what it held (no frame clear), and a kept aspect's blit with its
// bars leaves nothing of the earlier picture.
TEST_F(GLDriverTest, WindowIsDrawnOnlyByBlitsAndMargins) {
	const int w = GLTestContext::window_width(), h = GLTestContext::window_height();
	const GLFunctions &gl = GLLoader::gl;
	auto read_window = [&]() {
		std::vector<uint8_t> px(size_t(w) * h * 4);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		gl.ReadBuffer(GL_BACK);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
		gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
		return px;
	};
	auto at = [&](const std::vector<uint8_t> &p_px, int p_x, int p_y) {
		const uint8_t *p = &p_px[(size_t(h - 1 - p_y) * w + p_x) * 4];
		return Pixel{ p[0], p[1], p[2], 255 };
	};
	const RID rt = begin_target(w, h, Color(1, 0, 0, 1));
	draw_items({});
	const Pixel white = { 255, 255, 255, 255 }, red = { 255, 0, 0, 255 }, black = { 0, 0, 0, 255 };
	struct Case {
		Rect2 blit; // empty: no blit
		int margins[4]; // left, top, right, bottom
		Pixel outside, inside; // at (2, 2) and (20, 24)
	};
	const Case cases[] = {
		{ Rect2(0, 0, w, h), { 0, 0, 0, 0 }, red, red }, // covers it
		{ Rect2(), { 0, 0, 0, 0 }, white, white }, // nothing drawn: the window as it was
		{ Rect2(10, 20, 16, 16), { 0, 0, 0, 0 }, white, red }, // only the blit's pixels change
		{ Rect2(32, 0, w - 64, h), { 32, 0, 32, 0 }, black, black }, // a kept aspect: bars at the sides
	};
	for (const Case &c : cases) {
		// The window holds white before each frame.
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		gl.ClearColor(1, 1, 1, 1);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		driver->begin_frame(0.016);
		if (c.blit.size.x > 0) {
			driver->blit_render_target_to_screen(rt, c.blit);
		}
		int margins[4] = { c.margins[0], c.margins[1], c.margins[2], c.margins[3] };
		RID no_images[4];
		canvas->draw_window_margins(margins, no_images);
		driver->end_frame(false);
		const std::vector<uint8_t> px = read_window();
		EXPECT_TRUE(pixel_near(at(px, 2, 2), c.outside, 0)) << c.blit.size.x;
		EXPECT_TRUE(pixel_near(at(px, 20, 24), c.inside, 0)) << c.blit.size.x;
		if (c.margins[0]) {
			int left_white = 0;
			for (int y = 0; y < h; y++) {
				for (int x = 0; x < w; x++) {
					left_white += pixel_near(at(px, x, y), white, 0) ? 1 : 0;
				}
			}
			EXPECT_EQ(left_white, 0);
			EXPECT_TRUE(pixel_near(at(px, w / 2, h / 2), red, 0));
		}
	}
	storage->free(rt);
}

// A frame that draws nothing into a target puts its clear colour on the
// window without a copy; the window must look exactly as after the copy,
// and the target must still read as cleared wherever it is read later.
TEST_F(GLDriverTest, UndrawnTargetReachesTheWindowAsTheCopyWouldAndStaysClearedForReaders) {
	const int w = GLTestContext::window_width(), h = GLTestContext::window_height();
	const GLFunctions &gl = GLLoader::gl;
	auto read_window = [&]() {
		std::vector<uint8_t> px(size_t(w) * h * 4);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		gl.ReadBuffer(GL_BACK);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
		gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
		return px;
	};
	// One frame: the target cleared to p_clear, a canvas pass with an
	// invisible rect (forcing the copy) or with no items, then put on the
	// window at p_rect.
	auto frame = [&](RID p_rt, const Color &p_clear, bool p_draw, const Rect2 &p_rect) {
		driver->begin_frame(0.016);
		driver->set_current_render_target(p_rt);
		driver->clear_render_target(p_clear);
		canvas->canvas_begin();
		canvas->canvas_render_items_begin(Color(1, 1, 1, 1), nullptr, Transform2D());
		if (p_draw) {
			Item *item = new_item();
			add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 0));
			canvas->canvas_render_items(item, 0, Color(1, 1, 1, 1), nullptr, Transform2D());
		}
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		driver->set_current_render_target(RID());
		driver->blit_render_target_to_screen(p_rt, p_rect);
		driver->end_frame(false);
	};
	struct Case {
		Size2 size;
		bool transparent;
		Rect2 rect;
		Color clear;
	};
	const Case cases[] = {
		{ Size2(w, h), false, Rect2(0, 0, w, h), Color(0.3f, 0.6f, 0.9f, 1) }, // the usual root viewport
		{ Size2(16, 16), false, Rect2(10, 20, 16, 16), Color(1, 0.5f, 0, 1) }, // part of the window
		{ Size2(8, 8), false, Rect2(5, 7, 33, 21), Color(0.2f, 0.2f, 0.2f, 1) }, // stretched
		{ Size2(w, h), true, Rect2(0, 0, w, h), Color(0.4f, 0.1f, 0.7f, 0.5f) }, // transparent: alpha as copied
		{ Size2(12, 12), false, Rect2(-4, -6, 12, 12), Color(0, 1, 0, 1) }, // partly off the window
	};
	for (const Case &c : cases) {
		const RID rt = storage->render_target_create();
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT, c.transparent);
		storage->render_target_set_size(rt, int(c.size.x), int(c.size.y));
		RasterizerStorageGLES3::RenderTarget *target = storage->render_target_owner.get_or_null(rt);
		frame(rt, c.clear, true, c.rect);
		EXPECT_FALSE(target->clear_owed);
		const std::vector<uint8_t> copied = read_window();
		frame(rt, c.clear, false, c.rect);
		EXPECT_TRUE(target->clear_owed);
		const std::vector<uint8_t> direct = read_window();
		size_t first_difference = 0;
		while (first_difference < copied.size() && copied[first_difference] == direct[first_difference]) {
			first_difference++;
		}
		EXPECT_EQ(first_difference, copied.size()) << "at pixel " << first_difference / 4 << " of " << w << "x" << h << ": " << int(copied[first_difference]) << " vs " << int(direct[first_difference]) << ", rect x " << c.rect.position.x;
		EXPECT_FALSE(errors->count() > 0);
		storage->free(rt);
	}

	// Readers of the target see the owed clear: the texture's bytes, and
	// the texture drawn into another target.
	const RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 8, 8);
	frame(rt, Color(1, 0, 0, 1), true, Rect2(0, 0, 8, 8));
	frame(rt, Color(0, 0, 1, 1), false, Rect2(0, 0, 8, 8)); // the target itself still red
	Ref<Image> image = storage->texture_get_data(storage->render_target_get_texture(rt), 0);
	ASSERT_TRUE(image.is_valid());
	image->lock();
	EXPECT_EQ(image->get_pixel(3, 3), Color(0, 0, 1, 1));
	image->unlock();
	frame(rt, Color(0, 1, 0, 1), false, Rect2(0, 0, 8, 8));
	const RID other = begin_target(8, 8, Color(0, 0, 0, 1));
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1), storage->render_target_get_texture(rt));
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(other, 8, 8)[27], { 0, 255, 0, 255 }, 0));
	storage->free(other);

	// A resize replaces the colour buffer: the owed clear goes with it, and
	// a frame without a clear request copies the fresh (transparent black) one.
	frame(rt, Color(1, 1, 0, 1), false, Rect2(0, 0, 8, 8));
	storage->render_target_set_size(rt, 6, 6);
	EXPECT_FALSE(storage->render_target_owner.get_or_null(rt)->clear_owed);
	driver->begin_frame(0.016);
	driver->set_current_render_target(rt);
	driver->set_current_render_target(RID());
	driver->blit_render_target_to_screen(rt, Rect2(0, 0, 6, 6));
	driver->end_frame(false);
	EXPECT_TRUE(pixel_near(read_target(rt, 6, 6)[0], { 0, 0, 0, 0 }, 0));
	storage->free(rt);
}

// Idle targets owing different colours: each learns its window colour
// once, so later idle frames read nothing back, and the window keeps the
// bytes each target holds.
TEST_F(GLDriverTest, IdleTargetsOwingDifferentColoursProbeOnceEachAndShowTheirOwnBytes) {
	const GLFunctions &gl = GLLoader::gl;
	const int h = GLTestContext::window_height();
	struct Target {
		RID rt;
		Color clear;
		Rect2 rect;
	};
	Target targets[2] = {
		{ storage->render_target_create(), Color(0.3f, 0.6f, 0.9f, 1), Rect2(0, 0, 16, 16) },
		{ storage->render_target_create(), Color(1, 0.5f, 0.25f, 1), Rect2(32, 0, 16, 16) },
	};
	auto idle_frame = [&]() {
		driver->begin_frame(0.016);
		for (const Target &t : targets) {
			driver->set_current_render_target(t.rt);
			driver->clear_render_target(t.clear);
			driver->set_current_render_target(RID());
			driver->blit_render_target_to_screen(t.rt, t.rect);
		}
		driver->end_frame(false);
	};
	for (Target &t : targets) {
		storage->render_target_set_size(t.rt, 16, 16);
	}
	idle_frame();
	const uint64_t reads = storage->clear_probe.reads;
	for (int i = 0; i < 3; i++) {
		idle_frame();
	}
	EXPECT_EQ(storage->clear_probe.reads, reads);
	for (const Target &t : targets) {
		uint8_t px[4];
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		gl.ReadBuffer(GL_BACK);
		gl.ReadPixels(int(t.rect.position.x) + 3, h - 1 - 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
		const Pixel held = read_target(t.rt, 16, 16)[3 * 16 + 3];
		EXPECT_TRUE(pixel_near({ px[0], px[1], px[2], 255 }, { held.r, held.g, held.b, 255 }, 0)) << t.clear.r;
	}
	// A new colour is learnt once more.
	targets[1].clear = Color(0.1f, 0.2f, 0.3f, 1);
	idle_frame();
	idle_frame();
	EXPECT_EQ(storage->clear_probe.reads, reads + 1);
	for (const Target &t : targets) {
		storage->free(t.rt);
	}
}

// A clear left pending by a target nothing drew into must reach its
// pixels however drawing leaves it: for another target directly (the
// server draws off-screen viewports one after another), or the frame's end.
TEST_F(GLDriverTest, ClearPendingWhenATargetIsLeftIsOwedToItsReaders) {
	const RID a = storage->render_target_create();
	const RID b = storage->render_target_create();
	storage->render_target_set_size(a, 8, 8);
	storage->render_target_set_size(b, 8, 8);
	auto texel = [&](RID p_rt) {
		Ref<Image> image = storage->texture_get_data(storage->render_target_get_texture(p_rt), 0);
		image->lock();
		const Color c = image->get_pixel(2, 2);
		image->unlock();
		return c;
	};
	// Both hold white, drawn.
	for (RID rt : { a, b }) {
		driver->begin_frame(0.016);
		driver->set_current_render_target(rt);
		driver->clear_render_target(Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1));
		draw_items({ item });
	}
	driver->begin_frame(0.016);
	driver->set_current_render_target(a);
	driver->clear_render_target(Color(0, 0, 1, 1));
	driver->set_current_render_target(b); // straight on: a drew nothing
	driver->clear_render_target(Color(0, 1, 0, 1));
	driver->end_frame(false); // b still current
	EXPECT_EQ(texel(a), Color(0, 0, 1, 1));
	EXPECT_EQ(texel(b), Color(0, 1, 0, 1));
	EXPECT_FALSE(storage->frame.current_rt);

	// A target with no pixels yet (fbo 0 is the window) clears nothing.
	const RID empty = storage->render_target_create();
	driver->begin_frame(0.016);
	driver->set_current_render_target(RID());
	canvas->canvas_begin();
	canvas->canvas_end();
	driver->set_current_render_target(empty);
	driver->clear_render_target(Color(1, 0, 0, 1));
	canvas->canvas_begin();
	canvas->canvas_end();
	driver->set_current_render_target(RID());
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	gl.ReadBuffer(GL_BACK);
	uint8_t px[4];
	gl.ReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	EXPECT_NE(int(px[0]), 255);
	driver->end_frame(false);
	for (RID rt : { a, b, empty }) {
		storage->free(rt);
	}
}

TEST(GLBootImage, RectFitsTheHeightOfWideWindowsAndTheWidthOfTallOnes) {
	struct Case {
		Size2 window, image;
		bool scale;
		Rect2 rect;
	};
	const Case cases[] = {
		{ Size2(1920, 1080), Size2(1000, 500), true, Rect2(-120, 0, 2160, 1080) },
		{ Size2(1080, 1920), Size2(1000, 500), true, Rect2(0, 690, 1080, 540) },
		{ Size2(200, 200), Size2(101, 101), false, Rect2(49, 49, 101, 101) },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(RasterizerGLES3::boot_image_rect(c.window, c.image, c.scale), c.rect);
	}
}

TEST_F(GLDriverTest, BootImageIsBlendedOverTheBackgroundColour) {
	// A splash drawn through the 2D state: its alpha blends it over the
	// boot colour (red) like any canvas draw.
	const struct {
		uint8_t alpha;
		Pixel centre;
	} cases[] = {
		{ 255, { 0, 255, 0, 255 } },
		{ 128, { 127, 128, 0, 255 } },
		{ 0, { 255, 0, 0, 255 } },
	};
	for (const auto &c : cases) {
		PoolVector<uint8_t> data;
		data.resize(4 * 4 * 4);
		{
			PoolVector<uint8_t>::Write w = data.write();
			for (int i = 0; i < 16; i++) {
				w[i * 4 + 0] = 0;
				w[i * 4 + 1] = 255;
				w[i * 4 + 2] = 0;
				w[i * 4 + 3] = c.alpha;
			}
		}
		Ref<Image> image;
		image.instance();
		image->create(4, 4, false, Image::FORMAT_RGBA8, data);
		driver->set_boot_image(image, Color(1, 0, 0), false, false);
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		// The test platform's swap leaves the frame in the back buffer.
		gl.ReadBuffer(GL_BACK);
		uint8_t centre[4], corner[4];
		const int w = GLTestContext::window_width(), h = GLTestContext::window_height();
		gl.ReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
		gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
		EXPECT_TRUE(pixel_near({ centre[0], centre[1], centre[2], 255 }, c.centre)) << "alpha " << int(c.alpha);
		EXPECT_TRUE(pixel_near({ corner[0], corner[1], corner[2], 255 }, { 255, 0, 0, 255 }, 0));
	}
}

// ---- textures ----

TEST_F(GLDriverTest, TextureBytesReadBackExactlyPerFormat) {
	struct Case {
		Image::Format format;
		std::vector<uint8_t> bytes; // 2×1 pixels
	};
	const Case cases[] = {
		{ Image::FORMAT_RGBA8, { 1, 2, 3, 4, 250, 251, 252, 253 } },
		{ Image::FORMAT_RGB8, { 9, 8, 7, 200, 100, 50 } },
		{ Image::FORMAT_LA8, { 30, 40, 220, 230 } },
		{ Image::FORMAT_L8, { 17, 171 } },
		// Packed, float and half formats go up and come back bit for bit.
		{ Image::FORMAT_RGBA4444, { 0x21, 0x43, 0x65, 0x87 } },
		{ Image::FORMAT_RGBA5551, { 0x35, 0x12, 0xcb, 0xfe } },
		{ Image::FORMAT_RF, { 0, 0, 0, 0x3f, 0, 0, 0x10, 0xc0 } }, // 0.5, -2.25
		{ Image::FORMAT_RGBAH, { 0x00, 0x3c, 0x00, 0x38, 0x00, 0xc0, 0, 0, 0x55, 0x35, 0xff, 0x7b, 0x00, 0x40, 0x00, 0x3c } },
		{ Image::FORMAT_RGBE9995, { 0x00, 0x01, 0x01, 0x81, 0, 0, 0, 0 } }, // (1, 0.5, 0.25) and black
	};
	for (const Case &c : cases) {
		PoolVector<uint8_t> data;
		data.resize(int(c.bytes.size()));
		{
			PoolVector<uint8_t>::Write w = data.write();
			memcpy(w.ptr(), c.bytes.data(), c.bytes.size());
		}
		Ref<Image> image;
		image.instance();
		image->create(2, 1, false, c.format, data);
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, 2, 1, 0, c.format, RedoruRezize::TEXTURE_TYPE_2D, RedoruRezize::TEXTURE_FLAG_FILTER);
		storage->texture_set_data(texture, image, 0);
		EXPECT_EQ(storage->texture_get_width(texture), 2u);
		EXPECT_EQ(storage->texture_get_format(texture), c.format);
		Ref<Image> back = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_format(), c.format);
		PoolVector<uint8_t> got = back->get_data();
		ASSERT_EQ(got.size(), int(c.bytes.size()));
		PoolVector<uint8_t>::Read r = got.read();
		for (size_t i = 0; i < c.bytes.size(); i++) {
			EXPECT_EQ(r[int(i)], c.bytes[i]) << "format " << int(c.format) << " byte " << i;
		}
		EXPECT_TRUE(storage->free(texture));
	}
}

// An image's own levels are what a minified draw samples and what reads
// back; without the mipmaps flag only its first level is kept.
TEST_F(GLDriverTest, TextureKeepsTheLevelsItsImageBrings) {
	// 4 x 4, 2 x 2 and 1 x 1 levels of red, green and blue: no box filter
	// of the first level makes the others.
	std::vector<uint8_t> levels;
	const uint8_t colors[3][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 } };
	for (int level = 0, side = 4; level < 3; level++, side /= 2) {
		for (int i = 0; i < side * side; i++) {
			levels.insert(levels.end(), colors[level], colors[level] + 4);
		}
	}
	PoolVector<uint8_t> data;
	data.resize(int(levels.size()));
	memcpy(data.write().ptr(), levels.data(), levels.size());
	Ref<Image> image;
	image.instance();
	image->create(4, 4, true, Image::FORMAT_RGBA8, data);
	ASSERT_TRUE(image->has_mipmaps());

	const struct {
		uint32_t flags;
		bool mipmaps_back;
		Pixel minified; // the texture drawn on one pixel
	} cases[] = {
		{ RedoruRezize::TEXTURE_FLAG_MIPMAPS | RedoruRezize::TEXTURE_FLAG_FILTER, true, { 0, 0, 255, 255 } },
		{ RedoruRezize::TEXTURE_FLAG_FILTER, false, { 255, 0, 0, 255 } },
	};
	for (const auto &c : cases) {
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, c.flags);
		storage->texture_set_data(texture, image, 0);
		const Ref<Image> back = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->has_mipmaps(), c.mipmaps_back) << c.flags;
		const PoolVector<uint8_t> got = back->get_data();
		const size_t expected_size = c.mipmaps_back ? levels.size() : 64;
		ASSERT_EQ(size_t(got.size()), expected_size) << c.flags;
		EXPECT_EQ(memcmp(got.read().ptr(), levels.data(), expected_size), 0) << c.flags;

		const RID rt = begin_target(2, 2, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 1, 1), Color(1, 1, 1, 1), texture);
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(rt, 2, 2)[0], c.minified, 2)) << c.flags;
		storage->free(rt);
		storage->free(texture);
	}
}

// A texture uploaded as one level and given the mipmaps flag afterwards
// gets its whole chain: drawn on one pixel it shows the average of its
// texels, not the red middle that its first level shows there.
TEST_F(GLDriverTest, MipmapsFlagAddedAfterTheUploadMakesTheChain) {
	std::vector<uint8_t> texels;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			const bool middle = x >= 1 && x <= 2 && y >= 1 && y <= 2;
			texels.insert(texels.end(), { 255, uint8_t(middle ? 0 : 255), uint8_t(middle ? 0 : 255), 255 });
		}
	}
	const RID texture = make_texture(4, 4, texels, RedoruRezize::TEXTURE_FLAG_FILTER);
	storage->texture_set_flags(texture, RedoruRezize::TEXTURE_FLAG_FILTER | RedoruRezize::TEXTURE_FLAG_MIPMAPS);
	const RID rt = begin_target(2, 2, Color(0, 0, 0, 1));
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 1, 1), Color(1, 1, 1, 1), texture);
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 2, 2)[0], { 255, 191, 191, 255 }, 3));
	storage->free(rt);
	storage->free(texture);
}

// A texture allocated for streaming drops the mipmaps flag: each frame's
// upload would otherwise rebuild the whole chain. Drawn a quarter of its
// size, the 4x4 texture with a red middle shows its middle texels (one
// level) or their average with the white border (a chain).
TEST_F(GLDriverTest, StreamingTexturesAreAllocatedWithoutMipmaps) {
	typedef RedoruRezize R;
	std::vector<uint8_t> texels;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			const bool middle = x >= 1 && x <= 2 && y >= 1 && y <= 2;
			texels.insert(texels.end(), { 255, uint8_t(middle ? 0 : 255), uint8_t(middle ? 0 : 255), 255 });
		}
	}
	struct Case {
		uint32_t asked, stored;
		Pixel drawn;
	};
	const Case cases[] = {
		{ R::TEXTURE_FLAG_MIPMAPS | R::TEXTURE_FLAG_FILTER, R::TEXTURE_FLAG_MIPMAPS | R::TEXTURE_FLAG_FILTER, { 255, 191, 191, 255 } },
		{ R::TEXTURE_FLAG_MIPMAPS | R::TEXTURE_FLAG_FILTER | R::TEXTURE_FLAG_USED_FOR_STREAMING, R::TEXTURE_FLAG_FILTER | R::TEXTURE_FLAG_USED_FOR_STREAMING, { 255, 0, 0, 255 } },
		{ R::TEXTURE_FLAGS_DEFAULT | R::TEXTURE_FLAG_USED_FOR_STREAMING, R::TEXTURE_FLAG_REPEAT | R::TEXTURE_FLAG_FILTER | R::TEXTURE_FLAG_USED_FOR_STREAMING, { 255, 0, 0, 255 } },
	};
	for (const Case &c : cases) {
		const RID texture = make_texture(4, 4, texels, c.asked);
		EXPECT_EQ(storage->texture_get_flags(texture), c.stored) << "asked " << c.asked;
		const RID rt = begin_target(2, 2, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 1, 1), Color(1, 1, 1, 1), texture);
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(rt, 2, 2)[0], c.drawn, 3)) << "asked " << c.asked;
		storage->free(rt);
		storage->free(texture);
	}
}

// A texture given storage and never an image reads back as nothing, not
// as the zeros GL keeps for it.
TEST_F(GLDriverTest, NeverUploadedTextureReadsBackNothing) {
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 4, 4, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
	errors->clear();
	EXPECT_TRUE(storage->texture_get_data(texture, 0).is_null());
	EXPECT_TRUE(errors->has("Condition \"texture->data_size == 0 && !texture->render_target\" is true. Returned: Ref<Image>()"));
	storage->free(texture);
}

// What a texture draws through its proxy link: refusing itself as its own
// proxy drops the old link, one link is followed (not the base's own), and
// a base freed while linked leaves the texture drawing itself again, also
// once the base's slot holds another texture.
TEST_F(GLDriverTest, ProxyLinksDrawTheirBaseOrTheTextureItself) {
	const RID own = make_texture(1, 1, { 255, 0, 0, 255 });
	const RID middle = make_texture(1, 1, { 0, 255, 0, 255 });
	const RID last = make_texture(1, 1, { 0, 0, 255, 255 });
	const auto drawn = [&]() {
		const RID rt = begin_target(1, 1, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 1, 1), Color(1, 1, 1, 1), own);
		draw_items({ item });
		const Pixel p = read_target(rt, 1, 1)[0];
		storage->free(rt);
		return p;
	};
	storage->texture_set_proxy(own, middle);
	errors->clear();
	storage->texture_set_proxy(own, own);
	EXPECT_TRUE(errors->has("Condition \"proxy == texture\" is true."));
	EXPECT_TRUE(pixel_near(drawn(), { 255, 0, 0, 255 }));
	storage->texture_set_proxy(own, middle);
	storage->texture_set_proxy(middle, last);
	EXPECT_TRUE(pixel_near(drawn(), { 0, 255, 0, 255 }));
	storage->free(last);
	EXPECT_TRUE(pixel_near(drawn(), { 0, 255, 0, 255 }));
	storage->free(middle);
	EXPECT_TRUE(pixel_near(drawn(), { 255, 0, 0, 255 }));
	EXPECT_EQ(storage->texture_size_with_proxy(own), Size2(1, 1));

	// Bases that go while linked: a texture, and a target's colour buffer
	// (a viewport texture whose viewport is freed). The textures made next
	// take their slots, so the old handles name them.
	for (const bool target : { false, true }) {
		RID rt, base;
		if (target) {
			rt = begin_target(1, 1, Color(0, 0, 1, 1));
			draw_items({ new_item() });
			base = storage->render_target_get_texture(rt);
		} else {
			base = make_texture(1, 1, { 0, 0, 255, 255 });
		}
		storage->texture_set_proxy(own, base);
		EXPECT_TRUE(pixel_near(drawn(), { 0, 0, 255, 255 })) << target;
		storage->free(target ? rt : base);
		std::vector<RID> later;
		while (!storage->texture_owner.get_or_null(base) && later.size() < 1000) {
			later.push_back(make_texture(1, 1, { 0, 255, 0, 255 }));
		}
		ASSERT_TRUE(storage->texture_owner.get_or_null(base)) << "no later texture took the freed slot";
		EXPECT_TRUE(pixel_near(drawn(), { 255, 0, 0, 255 })) << target;
		for (const RID &t : later) {
			storage->free(t);
		}
	}
	storage->free(own);
}

// The size, kind and layer count are stored as asked, also where GL
// cannot hold them (GL refuses the storage and says so itself; nothing is
// reported here). Only a layer count past GL's own limit is refused: it
// would size the list of kept images. An image of another format, and a
// freed handle, are refused.
TEST_F(GLDriverTest, TextureAllocationStoresWhatItIsAskedAndRefusesFormatsAndHandles) {
	// Forgets what GL's own debug output reported of the storage it refused.
	auto forget_gl_refusals = [&]() {
		while (GLLoader::gl.GetError() != GL_NO_ERROR) {
		}
		errors->errors.erase(std::remove_if(errors->errors.begin(), errors->errors.end(), [](const CapturedError &e) { return e.error.find("GL ERROR") != std::string::npos; }), errors->errors.end());
	};
	typedef RedoruRezize RR;
	const struct {
		const char *what;
		int width, height, depth;
		Image::Format format;
		RR::TextureType type;
	} asked[] = {
		{ "no width", 0, 4, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D },
		{ "past the limit", storage->config.max_texture_size + 1, 4, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D },
		{ "cube of oblong faces", 4, 2, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_CUBEMAP },
		{ "array of no layers", 4, 4, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D_ARRAY },
		{ "nothing at all", 0, 0, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D_ARRAY },
		{ "compressed volume", 4, 4, 2, Image::FORMAT_DXT1, RR::TEXTURE_TYPE_3D },
	};
	for (const auto &c : asked) {
		SCOPED_TRACE(c.what);
		const RID texture = storage->texture_create();
		errors->clear();
		storage->texture_allocate(texture, c.width, c.height, c.depth, c.format, c.type, 0);
		forget_gl_refusals();
		EXPECT_EQ(errors->count(), 0u) << errors->last();
		EXPECT_EQ(storage->texture_get_width(texture), uint32_t(c.width));
		EXPECT_EQ(storage->texture_get_height(texture), uint32_t(c.height));
		EXPECT_EQ(storage->texture_get_depth(texture), uint32_t(c.depth));
		EXPECT_EQ(storage->texture_get_type(texture), c.type);
		EXPECT_TRUE(storage->texture_owner.get_or_null(texture)->active);
		storage->free(texture);
	}

	// Storage GL kept from an earlier allocation reads back as GL holds
	// it, not into a buffer the new, empty size would give.
	const RID array = storage->texture_create();
	storage->texture_allocate(array, 16, 16, 4, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D_ARRAY, 0);
	storage->texture_allocate(array, 0, 0, 1, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D_ARRAY, 0);
	PoolVector<uint8_t> texel;
	texel.resize(4);
	Ref<Image> one;
	one.instance();
	one->create(1, 1, false, Image::FORMAT_RGBA8, texel);
	storage->texture_set_data(array, one, 0);
	const Ref<Image> held = storage->texture_get_data(array, 0);
	ASSERT_TRUE(held.is_valid());
	EXPECT_EQ(held->get_width(), 16);
	storage->free(array);
	EXPECT_EQ(errors->count(), 0u) << errors->last();

	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, 4, 4, storage->config.max_array_texture_layers + 1, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D_ARRAY, 0);
	EXPECT_EQ(errors->count(), 1u);
	EXPECT_EQ(storage->texture_get_width(texture), 0u);

	storage->texture_allocate(texture, 2, 2, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D, 0);
	PoolVector<uint8_t> data;
	data.resize(4);
	Ref<Image> l8;
	l8.instance();
	l8->create(2, 2, false, Image::FORMAT_L8, data);
	errors->clear();
	storage->texture_set_data(texture, l8, 0);
	EXPECT_EQ(errors->count(), 1u);
	storage->free(texture);

	errors->clear();
	storage->texture_allocate(texture, 2, 2, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D, 0);
	EXPECT_TRUE(errors->has("Condition \"!texture\" is true."));
	EXPECT_FALSE(storage->free(texture));
}

// A format value past the formats translates to nothing: the translation
// says so and the allocation goes on as asked, with no GL format; an
// image (whose format is always a real one) is then refused.
TEST_F(GLDriverTest, AFormatPastTheFormatsIsSaidAndTheTextureStillAllocated) {
	typedef RedoruRezize RR;
	const struct {
		int format;
		RR::TextureType type;
		int depth;
	} cases[] = {
		{ Image::FORMAT_MAX, RR::TEXTURE_TYPE_2D, 0 },
		{ Image::FORMAT_MAX + 1000, RR::TEXTURE_TYPE_2D_ARRAY, 2 },
	};
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_RGBA8);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.format);
		const RID texture = storage->texture_create();
		errors->clear();
		storage->texture_allocate(texture, 4, 4, c.depth, Image::Format(c.format), c.type, 0);
		ASSERT_EQ(errors->count(), 1u) << errors->last();
		EXPECT_TRUE(errors->has_from("_get_gl_image_and_format", "Method failed. Returning: Ref<Image>()"));
		EXPECT_EQ(int(storage->texture_get_format(texture)), c.format);
		EXPECT_EQ(storage->texture_get_width(texture), 4u);
		EXPECT_EQ(storage->texture_get_type(texture), c.type);
		EXPECT_TRUE(storage->texture_owner.get_or_null(texture)->active);
		errors->clear();
		storage->texture_set_data(texture, image, 0);
		EXPECT_TRUE(errors->has("Condition \"texture->format != p_image->get_format()\" is true."));
		storage->free(texture);
	}
	errors->clear();
}

// A target's texture is allocated again only as a 2D texture of a target
// with a size: before that it names no colour buffer, and as another kind
// it would need a name of its own in place of the target's buffer. Made
// again, it still shows what the target draws.
TEST_F(GLDriverTest, ATargetsTextureIsAllocatedOnlyAsTheTwoDimensionalTextureOfASizedTarget) {
	typedef RedoruRezize RR;
	const RID unsized = storage->render_target_create();
	errors->clear();
	storage->texture_allocate(storage->render_target_get_texture(unsized), 4, 4, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D, 0);
	EXPECT_TRUE(errors->has("Condition \"texture->render_target && !texture->tex_id\" is true.")) << errors->last();
	storage->free(unsized);

	const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
	const RID texture = storage->render_target_get_texture(rt);
	errors->clear();
	storage->texture_allocate(texture, 4, 4, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_CUBEMAP, 0);
	EXPECT_TRUE(errors->has("Condition \"texture->render_target && p_type != RedoruRezize::TEXTURE_TYPE_2D\" is true.")) << errors->last();
	errors->clear();
	storage->texture_allocate(texture, 2, 2, 0, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_2D, 0);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	EXPECT_EQ(storage->texture_get_width(texture), 2u);
	// The target made again gives the texture its colour buffer back.
	storage->render_target_set_size(rt, 4, 2);
	driver->set_current_render_target(rt);
	driver->clear_render_target(Color(0, 0, 0, 1));
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 4, 2), Color(1, 0, 1, 1));
	draw_items({ item });
	const Ref<Image> image = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image->get_width(), 4);
	image->lock();
	EXPECT_EQ(image->get_pixel(1, 1), Color(1, 0, 1, 1));
	image->unlock();
	storage->free(rt);
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

// The texture's rows come back in GL's order: under the target's vertical
// flip canvas row y is image row y; without it the canvas's top row is the
// image's last.
TEST_F(GLDriverTest, RenderTargetTextureShowsWhatWasDrawnAndGoesWithTheTarget) {
	const struct {
		bool vflip;
		int drawn_rows[2]; // where canvas rows 0 and 1 come back
	} cases[] = {
		{ true, { 0, 1 } },
		{ false, { 3, 2 } },
	};
	for (const auto &c : cases) {
		const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_VFLIP, c.vflip);
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 4, 2), Color(1, 0, 1, 1));
		draw_items({ item });
		const RID texture = storage->render_target_get_texture(rt);
		Ref<Image> image = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(image.is_valid());
		image->lock();
		for (int y = 0; y < 4; y++) {
			const bool drawn = y == c.drawn_rows[0] || y == c.drawn_rows[1];
			EXPECT_EQ(image->get_pixel(1, y), drawn ? Color(1, 0, 1, 1) : Color(0, 0, 0, 1)) << "vflip " << c.vflip << " row " << y;
		}
		image->unlock();
		errors->clear();
		EXPECT_TRUE(storage->free(texture)); // refused: the target owns it
		EXPECT_EQ(errors->count(), 1u);
		EXPECT_TRUE(storage->free(rt));
		EXPECT_FALSE(storage->free(texture));
	}
	// Placing a target on the screen means nothing to this driver: no
	// handle is even looked at.
	errors->clear();
	storage->render_target_set_position(RID(), 3, 4);
	EXPECT_EQ(errors->count(), 0u);
}

// ---- canvas drawing ----

TEST_F(GLDriverTest, AntialiasedCommandsDrawSoftEdges) {
	namespace S = canvas_smooth_scenes;
	for (const S::Case &c : S::kCases) {
		canvas->bdata.settings.use_batching = c.batching;
		const RID rt = begin_target(S::kWidth, S::kHeight, Color(0, 0, 0, 1));
		Item *item = new_item();
		S::add_command(item, c);
		draw_items({ item });
		int soft = 0;
		for (const Pixel &p : read_target(rt, S::kWidth, S::kHeight)) {
			soft += S::partly_covered(p.r);
		}
		EXPECT_EQ(soft > 0, c.soft) << c.name << ": " << soft << " soft pixels";
		storage->free(rt);
	}
}

TEST_F(GLDriverTest, RectsLandOnTheirExactPixelsAndBlendByAlpha) {
	const RID rt = begin_target(32, 32, Color(0, 0, 1, 1));
	Item *item = new_item();
	add_rect(item, Rect2(4, 8, 10, 6), Color(1, 0, 0, 1));
	add_rect(item, Rect2(20, 20, 8, 8), Color(1, 1, 1, 0.5));
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 32, 32);
	auto at = [&](int x, int y) { return px[size_t(y) * 32 + x]; };
	EXPECT_TRUE(pixel_near(at(4, 8), { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(13, 13), { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(14, 13), { 0, 0, 255, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(13, 14), { 0, 0, 255, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(3, 8), { 0, 0, 255, 255 }, 0));
	// white at 0.5 over blue: (0.5, 0.5, 1); an opaque target keeps alpha 1.
	EXPECT_TRUE(pixel_near(at(24, 24), { 128, 128, 255, 255 }));
	storage->free(rt);
}

TEST_F(GLDriverTest, TransparentTargetAccumulatesAlpha) {
	const RID rt = begin_target(8, 8, Color(0, 0, 0, 0), true);
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 8, 8), Color(1, 0, 0, 0.5));
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 8, 8)[9], { 128, 0, 0, 128 }));
	storage->free(rt);
}

TEST_F(GLDriverTest, TexturedRectSamplesRegionsFlipsAndModulates) {
	// 2×2: red, green / blue, white.
	const RID texture = make_texture(2, 2, { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 });
	const RID rt = begin_target(32, 16, Color(0, 0, 0, 1));
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1), texture);
	Item::CommandRect *flipped = add_rect(item, Rect2(8, 0, 8, 8), Color(1, 1, 1, 1), texture);
	flipped->flags = Item::FLAG_FLIP_H;
	Item::CommandRect *region = add_rect(item, Rect2(16, 0, 8, 8), Color(1, 1, 1, 1), texture);
	region->flags = Item::FLAG_REGION;
	region->source = Rect2(1, 1, 1, 1); // the white texel
	add_rect(item, Rect2(24, 0, 8, 8), Color(0.5, 1, 1, 1), texture);
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 32, 16);
	auto at = [&](int x, int y) { return px[size_t(y) * 32 + x]; };
	EXPECT_TRUE(pixel_near(at(1, 1), { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(6, 1), { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(1, 6), { 0, 0, 255, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(6, 6), { 255, 255, 255, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(9, 1), { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(14, 1), { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(17, 1), { 255, 255, 255, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(25, 1), { 128, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(at(30, 6), { 128, 255, 255, 255 }));
	storage->free(rt);
	storage->free(texture);
}

// A rect drawn on its own with its region clipped keeps the texture
// coordinate inside the region, however its material moves it: the
// 4x1 texture is red, red, green, blue, the region its red half, and the
// material shifts UV by three quarters of the region; the last column
// samples the region's edge (green) clipped, blue beyond it unclipped.
TEST_F(GLDriverTest, ClippedRegionKeepsTheTextureCoordinateInside) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID texture = make_texture(4, 1, { 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255 });
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; void vertex() { UV += vec2(0.375, 0.0); }");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const struct {
		bool batching, clip;
		Pixel last;
	} cases[] = {
		{ false, true, { 0, 255, 0, 255 } },
		{ false, false, { 0, 0, 255, 255 } },
		// Batched with the single-rect fallback, a lone rect draws on its own.
		{ true, true, { 0, 255, 0, 255 } },
	};
	const BatchSettings saved = canvas->bdata.settings;
	for (const auto &c : cases) {
		canvas->bdata.settings.use_batching = c.batching;
		canvas->bdata.settings.single_rect_fallback = c.batching;
		const RID rt = begin_target(8, 1, Color(0, 0, 0, 1));
		Item *item = new_item();
		item->material = material;
		Item::CommandRect *rect = add_rect(item, Rect2(0, 0, 8, 1), Color(1, 1, 1, 1), texture);
		rect->flags = Item::FLAG_REGION | (c.clip ? Item::FLAG_CLIP_UV : 0);
		rect->source = Rect2(0, 0, 2, 1);
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 8, 1);
		EXPECT_TRUE(pixel_near(px[0], { 255, 0, 0, 255 }, 0)) << "batching " << c.batching << ", clip " << c.clip;
		EXPECT_TRUE(pixel_near(px[7], c.last, 0)) << "batching " << c.batching << ", clip " << c.clip;
		storage->free(rt);
	}
	canvas->bdata.settings = saved;
	storage->free(material);
	storage->free(shader);
	storage->free(texture);
	if (types) {
		memdelete(types);
	}
}

TEST_F(GLDriverTest, TiledRectRepeatsAndLeavesTheTexturesOwnWrap) {
	const RID texture = make_texture(2, 1, { 255, 0, 0, 255, 0, 255, 0, 255 });
	const RID rt = begin_target(8, 2, Color(0, 0, 0, 1));
	Item *item = new_item();
	Item::CommandRect *tiled = add_rect(item, Rect2(0, 0, 8, 1), Color(1, 1, 1, 1), texture);
	tiled->flags = Item::FLAG_TILE | Item::FLAG_REGION;
	tiled->source = Rect2(0, 0, 8, 1);
	// Drawn after the tile: a stretched rect beyond 0..1 would repeat if the wrap leaked.
	add_rect(item, Rect2(0, 1, 8, 1), Color(1, 1, 1, 1), texture);
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 8, 2);
	for (int x = 0; x < 8; x++) {
		EXPECT_TRUE(pixel_near(px[x], x % 2 == 0 ? Pixel{ 255, 0, 0, 255 } : Pixel{ 0, 255, 0, 255 }, 0)) << x;
	}
	// The stretched rect clamps: its right half is the last texel only.
	EXPECT_TRUE(pixel_near(px[8 + 7], { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(px[8 + 0], { 255, 0, 0, 255 }, 0));
	storage->free(rt);
	storage->free(texture);
}

TEST_F(GLDriverTest, TransformsClipAndCanvasModulateApply) {
	const RID rt = begin_target(32, 32, Color(0, 0, 0, 1));
	Item *moved = new_item();
	moved->final_transform = Transform2D(0, Vector2(10, 10));
	add_rect(moved, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
	Item::CommandTransform *t = moved->alloc_command<Item::CommandTransform>();
	t->xform = Transform2D(0, Vector2(10, 0));
	add_rect(moved, Rect2(0, 0, 4, 4), Color(0, 1, 0, 1));

	Item *clipped = new_item();
	clipped->final_clip_owner = clipped;
	clipped->final_clip_rect = Rect2(0, 24, 4, 4);
	add_rect(clipped, Rect2(0, 20, 32, 12), Color(1, 0, 0, 1));
	draw_items({ moved, clipped }, Color(1, 1, 0.5, 1));
	const std::vector<Pixel> px = read_target(rt, 32, 32);
	auto at = [&](int x, int y) { return px[size_t(y) * 32 + x]; };
	EXPECT_TRUE(pixel_near(at(11, 11), { 255, 255, 128, 255 }));
	EXPECT_TRUE(pixel_near(at(9, 11), { 0, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(21, 11), { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(1, 25), { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(5, 25), { 0, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(1, 21), { 0, 0, 0, 255 }, 0));
	storage->free(rt);
}

TEST_F(GLDriverTest, PolygonsLinesCirclesAndNinePatchesDraw) {
	const RID rt = begin_target(64, 64, Color(0, 0, 0, 1));
	Item *item = new_item();
	Item::CommandPolygon *poly = item->alloc_command<Item::CommandPolygon>();
	poly->points.push_back(Vector2(0, 0));
	poly->points.push_back(Vector2(20, 0));
	poly->points.push_back(Vector2(0, 20));
	poly->indices.push_back(0);
	poly->indices.push_back(1);
	poly->indices.push_back(2);
	poly->count = 3;
	poly->colors.push_back(Color(1, 0, 0, 1));
	Item::CommandLine *line = item->alloc_command<Item::CommandLine>();
	line->from = Vector2(30, 4.5);
	line->to = Vector2(60, 4.5);
	line->color = Color(0, 1, 0, 1);
	line->width = 1;
	Item::CommandLine *thick = item->alloc_command<Item::CommandLine>();
	thick->from = Vector2(30, 12);
	thick->to = Vector2(60, 12);
	thick->color = Color(0, 0, 1, 1);
	thick->width = 4;
	Item::CommandCircle *circle = item->alloc_command<Item::CommandCircle>();
	circle->pos = Vector2(16, 44);
	circle->radius = 10;
	circle->color = Color(1, 1, 0, 1);
	const RID texture = make_texture(3, 3, { 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 });
	Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
	np->texture = texture;
	np->rect = Rect2(34, 30, 28, 28);
	np->source = Rect2(0, 0, 3, 3);
	np->margin[0] = np->margin[1] = np->margin[2] = np->margin[3] = 1;
	np->color = Color(1, 1, 1, 1);
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 64, 64);
	auto at = [&](int x, int y) { return px[size_t(y) * 64 + x]; };
	EXPECT_TRUE(pixel_near(at(3, 3), { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(18, 18), { 0, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(45, 4), { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(45, 7), { 0, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(45, 11), { 0, 0, 255, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(16, 44), { 255, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(16, 32), { 0, 0, 0, 255 }, 0));
	// The nine-patch: a 1-pixel red border, a stretched green centre.
	EXPECT_TRUE(pixel_near(at(34, 30), { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(48, 44), { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(at(61, 44), { 255, 0, 0, 255 }, 0));
	storage->free(rt);
	storage->free(texture);
}

// A circle is the 32-sided fan both drivers draw, batched or not.
TEST_F(GLDriverTest, CirclesAreThirtyTwoSidedFans) {
	namespace S = canvas_circle_scene;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		const RID rt = begin_target(S::kWidth, S::kHeight, Color(0, 0, 0, 1));
		Item *item = new_item();
		S::add_circle(item);
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, S::kWidth, S::kHeight);
		for (const S::Probe &p : S::kProbes) {
			const Pixel expected = p.covered ? Pixel{ 255, 255, 255, 255 } : Pixel{ 0, 0, 0, 255 };
			EXPECT_TRUE(pixel_near(px[size_t(p.y) * S::kWidth + p.x], expected, 0)) << (batching ? "batched" : "one by one") << " at " << p.x << ", " << p.y;
		}
		storage->free(rt);
	}
	canvas->bdata.settings.use_batching = true;
}

TEST_F(GLDriverTest, ThousandsOfSpritesCostAFewDrawCallsAndOnePerTextureRun) {
	const RID a = make_texture(1, 1, { 255, 0, 0, 255 });
	const RID b = make_texture(1, 1, { 0, 255, 0, 255 });
	const RID rt = begin_target(64, 64, Color(0, 0, 0, 1));
	for (int i = 0; i < 2000; i++) {
		add_rect(new_item(), Rect2(i % 64, (i / 64) % 64, 1, 1), Color(1, 1, 1, 1), a);
	}
	draw_items(items);
	driver->begin_frame(0.016);
	// Joined into one item, drawn (and counted) as one.
	EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_ITEMS_IN_FRAME), 1);
	EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_DRAW_CALLS_IN_FRAME), 1);

	// Interleaved textures: one draw per run, still one upload per flush
	// (left in place: reordering would bring the runs together).
	canvas->bdata.settings.item_reordering_lookahead = 0;
	std::vector<Item *> interleaved;
	for (int i = 0; i < 10; i++) {
		Item *item = new_item();
		add_rect(item, Rect2(i * 4, 0, 4, 4), Color(1, 1, 1, 1), i % 2 ? b : a);
		interleaved.push_back(item);
	}
	driver->set_current_render_target(rt);
	const uint32_t flushes = canvas->get_batch_data().flush_count;
	draw_items(interleaved);
	driver->begin_frame(0.016);
	EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_DRAW_CALLS_IN_FRAME), 10);
	EXPECT_EQ(canvas->get_batch_data().flush_count, flushes + 1);
	const std::vector<Pixel> px = read_target(rt, 64, 64);
	EXPECT_TRUE(pixel_near(px[1], { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(px[5], { 0, 255, 0, 255 }, 0));
	storage->free(rt);
	storage->free(a);
	storage->free(b);
}

TEST_F(GLDriverTest, MoreQuadsThanAFlushHoldsAreAllDrawn) {
	const uint32_t capacity = canvas->get_batch_data().vertices.size() / 4;
	const RID rt = begin_target(128, 128, Color(0, 0, 0, 1));
	Item *item = new_item();
	// Every quad covers the whole target; the last one decides the colour.
	for (uint32_t i = 0; i < capacity + 3; i++) {
		add_rect(item, Rect2(0, 0, 128, 128), i == capacity + 2 ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1));
	}
	draw_items({ item });
	EXPECT_TRUE(pixel_near(read_target(rt, 128, 128)[130], { 0, 255, 0, 255 }, 0));
	storage->free(rt);
}

// ---- programs ----

// A custom define is taken as written, whatever its form; one that GL
// cannot compile fails the programs built with it.
TEST_F(GLDriverTest, CustomDefinesAreTakenAsWrittenAndABrokenOneFailsTheBuild) {
	struct Case {
		const char *text;
		bool builds;
	};
	const Case cases[] = {
		{ "#define QV_FLAG", true },
		{ "#define QV_VALUE 3", true },
		{ "#define QV_LINE_END 4\n", true },
		{ "#define QV_SQUARE(x) ((x) * (x))", true },
		{ "#define QV_SUM 1 + \\\n 2", true },
		{ "#define A\nvoid main() {}", false },
		{ "#version 450", false },
	};
	for (const Case &c : cases) {
		CanvasShaderGLES3 shader;
		shader.init();
		EXPECT_EQ(shader.append_define(c.text), OK) << c.text;
		ASSERT_EQ(shader.get_custom_defines().size(), 1) << c.text;
		EXPECT_STREQ(shader.get_custom_defines()[0].get_data(), c.text);
		errors->clear();
		EXPECT_EQ(shader.bind(), c.builds) << c.text;
		EXPECT_EQ(errors->count() == 0, c.builds) << c.text;
		shader.finalize();
	}
}

TEST_F(GLDriverTest, CustomCodeBuildsAVariantAndAFailedOneReportsOnce) {
	CanvasShaderGLES3 shader;
	shader.init();
	const uint32_t code = shader.add_custom_code();
	ShaderGLES3::CustomCode custom;
	custom.uniforms = "vec4 m_tint;\n";
	custom.fragment = "color = m_tint;";
	custom.defines.push_back(String("#define USE_MATERIAL\n").utf8());
	shader.set_custom_shader_code(code, custom);
	shader.select_custom_code(code);
	ASSERT_TRUE(shader.bind());
	EXPECT_NE(GLLoader::gl.GetUniformBlockIndex(shader.get_program(), "UniformData"), GLuint(GL_INVALID_INDEX));
	EXPECT_NE(GLLoader::gl.GetUniformBlockIndex(shader.get_program(), "CanvasItemData"), GLuint(GL_INVALID_INDEX));
	EXPECT_NE(shader.get_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX), -1);

	custom.fragment = "color = no_such_name;";
	shader.set_custom_shader_code(code, custom);
	errors->clear();
	EXPECT_FALSE(shader.bind());
	// The listing report (and the GL debug output's own line) name the fault.
	ASSERT_GE(errors->count(), 1u);
	bool named = false;
	for (const CapturedError &e : errors->errors) {
		named = named || e.error.find("no_such_name") != std::string::npos || e.message.find("no_such_name") != std::string::npos;
	}
	EXPECT_TRUE(named);
	const size_t reports = errors->count();
	EXPECT_FALSE(shader.bind());
	EXPECT_EQ(errors->count(), reports);
	shader.free_custom_shader(code);
	shader.finalize();
	errors->clear();
}

// ---- materials ----


TEST_F(GLDriverTest, CanvasShadersColourBlendAndMoveTheirItems) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	struct Case {
		const char *code;
		Color param; // set as "tint" unless transparent black
		Pixel inside; // at (4, 4) of the rect at (2, 2, 8, 8)
		Pixel moved; // at (20, 4)
	};
	const Case cases[] = {
		// The default of the uniform, then a material value.
		{ "shader_type canvas_item; uniform vec4 tint : hint_color = vec4(0.0, 1.0, 0.0, 1.0); void fragment() { COLOR = tint; }", Color(0, 0, 0, 0), { 0, 255, 0, 255 }, { 64, 64, 64, 255 } },
		{ "shader_type canvas_item; uniform vec4 tint : hint_color; void fragment() { COLOR = tint; }", Color(1, 0, 1, 1), { 255, 0, 255, 255 }, { 64, 64, 64, 255 } },
		// Additive: grey plus half red.
		{ "shader_type canvas_item; render_mode blend_add; void fragment() { COLOR = vec4(1.0, 0.0, 0.0, 0.5); }", Color(0, 0, 0, 0), { 192, 64, 64, 255 }, { 64, 64, 64, 255 } },
		// Subtractive: the source (an eighth of red, after its alpha) is taken
		// from the grey target, not the target from the source.
		{ "shader_type canvas_item; render_mode blend_sub; void fragment() { COLOR = vec4(0.25, 0.0, 0.0, 0.5); }", Color(0, 0, 0, 0), { 32, 64, 64, 255 }, { 64, 64, 64, 255 } },
		// A helper function, a loop and VERTEX: the rect moves 16 pixels right.
		{ "shader_type canvas_item; float half_of(float x) { return x * 0.5; } void vertex() { for (int i = 0; i < 2; i++) { VERTEX.x += 8.0; } } void fragment() { COLOR = vec4(half_of(2.0), 1.0, 1.0, 1.0); }", Color(0, 0, 0, 0), { 64, 64, 64, 255 }, { 255, 255, 255, 255 } },
	};
	for (const Case &c : cases) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, c.code);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		if (c.param.a > 0) {
			storage->material_set_param(material, "tint", c.param);
		}
		const RID rt = begin_target(32, 16, Color(0.25, 0.25, 0.25, 1));
		Item *plain = new_item();
		add_rect(plain, Rect2(0, 12, 4, 4), Color(0, 0, 1, 1));
		Item *item = new_item();
		item->material = material;
		item->final_transform = Transform2D(0, Vector2(2, 2));
		add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1));
		Item *after = new_item();
		add_rect(after, Rect2(28, 12, 4, 4), Color(0, 0, 1, 1));
		draw_items({ plain, item, after });
		const std::vector<Pixel> px = read_target(rt, 32, 16);
		EXPECT_TRUE(pixel_near(px[4 * 32 + 4], c.inside)) << c.code;
		EXPECT_TRUE(pixel_near(px[4 * 32 + 20], c.moved)) << c.code;
		// The items around it draw with the plain program.
		EXPECT_TRUE(pixel_near(px[13 * 32 + 1], { 0, 0, 255, 255 }, 0)) << c.code;
		EXPECT_TRUE(pixel_near(px[13 * 32 + 30], { 0, 0, 255, 255 }, 0)) << c.code;
		storage->free(rt);
		storage->free(material);
		storage->free(shader);
	}

	// A shader that does not parse is reported as a shader error at its line
	// when it compiles (the numbered source goes to the output before it) and
	// draws plainly.
	errors->clear();
	const RID broken = storage->shader_create();
	storage->shader_set_code(broken, "shader_type canvas_item; void fragment() { COLOR = nope; }");
	storage->update_dirty_resources();
	ASSERT_GE(errors->count(), 1u);
	EXPECT_EQ(errors->errors[0].type, ERROR_TYPE_SHADER);
	EXPECT_EQ(errors->errors[0].line, 1);
	EXPECT_NE(errors->errors[0].error.find("nope"), std::string::npos) << errors->errors[0].error;
	const RID material = storage->material_create();
	storage->material_set_shader(material, broken);
	EXPECT_EQ(storage->get_canvas_shader_of_material(material), nullptr);
	storage->free(material);
	storage->free(broken);
	if (types) {
		memdelete(types);
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// The lens output samples the target where the radial polynomial sends each
// pixel of the rectangle; the plain blit of the same target tells which
// texel holds what, so each pixel is checked against the equation.
TEST_F(GLDriverTest, LensOutputDistortsTheTargetByItsPolynomial) {
	const int w = GLTestContext::window_width(), h = GLTestContext::window_height();
	const GLFunctions &gl = GLLoader::gl;
	// Every texel its own colour: red by column, green by row.
	std::vector<uint8_t> pattern(size_t(w) * h * 4);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			uint8_t *p = &pattern[(size_t(y) * w + x) * 4];
			p[0] = uint8_t(x * 2), p[1] = uint8_t(y * 2), p[2] = 255, p[3] = 255;
		}
	}
	const RID texture = make_texture(w, h, pattern);
	const RID rt = begin_target(w, h, Color(0, 0, 0, 1));
	add_rect(new_item(), Rect2(0, 0, w, h), Color(1, 1, 1, 1), texture);
	draw_items(items);
	// Sampled texel by texel, so each pixel names the one texel it took.
	storage->texture_set_flags(storage->render_target_get_texture(rt), 0);
	auto read_window = [&]() {
		std::vector<uint8_t> px(size_t(w) * h * 4);
		gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		gl.ReadBuffer(GL_BACK);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
		gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
		return px; // GL rows, bottom-up
	};
	auto window_pixel = [&](const std::vector<uint8_t> &p_px, int p_x, int p_y) {
		const uint8_t *p = &p_px[(size_t(p_y) * w + p_x) * 4];
		return Pixel{ p[0], p[1], p[2], p[3] };
	};
	driver->begin_frame(0.016);
	driver->blit_render_target_to_screen(rt, Rect2(0, 0, w, h));
	driver->end_frame(false);
	const std::vector<uint8_t> plain = read_window();

	struct Case {
		float k1, k2, upscale;
		Vector2 eye;
		Rect2 rect; // window pixels; y counted as the output counts it
	};
	const Case cases[] = {
		{ 0, 0, 1, Vector2(), Rect2(0, 0, w, h) }, // a copy
		{ 0.4f, 0.2f, 1, Vector2(), Rect2(0, 0, w, h) }, // the corners leave the image
		{ 0.4f, 0.2f, 1.6f, Vector2(), Rect2(0, 0, w, h) }, // pulled back in
		{ 0.6f, 0, 1, Vector2(0.3f, -0.2f), Rect2(0, 0, w, h) }, // an eye off centre
		{ 0.3f, 0, 1, Vector2(), Rect2(w / 2, 0, w / 2, h) }, // one eye's half
	};
	for (const Case &c : cases) {
		driver->begin_frame(0.016);
		driver->output_lens_distorted_to_screen(rt, c.rect, c.k1, c.k2, c.eye, c.upscale);
		driver->end_frame(false);
		const std::vector<uint8_t> lens = read_window();
		const double aspect = double(c.rect.size.x) / c.rect.size.y;
		int black = 0, inside = 0;
		for (int y = int(c.rect.position.y); y < int(c.rect.position.y + c.rect.size.y); y += 3) {
			for (int x = int(c.rect.position.x); x < int(c.rect.position.x + c.rect.size.x); x += 3) {
				const double u = (x + 0.5 - c.rect.position.x) / c.rect.size.x * 2 - 1;
				const double v = (y + 0.5 - c.rect.position.y) / c.rect.size.y * 2 - 1;
				double ox = u - c.eye.x, oy = (v - c.eye.y) / aspect;
				const double rr = ox * ox + oy * oy;
				const double f = 1 + c.k1 * rr + c.k2 * rr * rr;
				ox *= f, oy *= f * aspect;
				const double px = (ox + c.eye.x) / c.upscale, py = (oy + c.eye.y) / c.upscale;
				const Pixel got = window_pixel(lens, x, y);
				if (std::abs(std::abs(px) - 1) < 1e-3 || std::abs(std::abs(py) - 1) < 1e-3) {
					continue; // on the lens's edge: either side is right
				}
				if (std::abs(px) > 1 || std::abs(py) > 1) {
					black++;
					EXPECT_TRUE(pixel_near(got, { 0, 0, 0, 255 }, 0)) << c.k1 << " at " << x << "," << y;
					continue;
				}
				inside++;
				// The texel the sample falls in, or its neighbour when it falls
				// on their shared border.
				const double tx = (px + 1) / 2 * w, ty = (py + 1) / 2 * h;
				bool matched = false;
				for (double dx : { -1e-3, 1e-3 }) {
					for (double dy : { -1e-3, 1e-3 }) {
						const int sx = CLAMP(int(std::floor(tx + dx)), 0, w - 1), sy = CLAMP(int(std::floor(ty + dy)), 0, h - 1);
						matched = matched || pixel_near(got, window_pixel(plain, sx, sy), 0);
					}
				}
				EXPECT_TRUE(matched) << c.k1 << " at " << x << "," << y << " wants texel " << tx << "," << ty;
			}
		}
		EXPECT_GT(inside, 0) << c.k1;
		EXPECT_EQ(black > 0, c.k1 > 0) << c.k1 << " black " << black;
	}

	errors->clear();
	driver->set_current_render_target(rt);
	driver->output_lens_distorted_to_screen(rt, Rect2(0, 0, w, h), 0, 0, Vector2(), 1);
	EXPECT_TRUE(errors->has("Condition \"storage->frame.current_rt\" is true."));
	driver->set_current_render_target(RID());
	storage->free(rt);
	storage->free(texture);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// DXT1 blocks may carry one-bit alpha: both of its forms keep it.
TEST_F(GLDriverTest, Dxt1TexturesKeepTheirAlphaInEitherForm) {
	GL_TEST_REQUIRE_CONTEXT();
	if (!storage->config.s3tc_supported) {
		GTEST_SKIP() << "no S3TC";
	}
	const uint32_t linear = RedoruRezize::TEXTURE_FLAG_CONVERT_TO_LINEAR;
	const struct {
		bool decode_supported;
		uint32_t flags;
		GLenum internal_format;
		bool srgb;
	} cases[] = {
		{ false, 0, 0x83F1, true }, // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT (an sRGB format all the same)
		{ false, linear, 0x8C4D, true }, // GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
		{ true, 0, 0x8C4D, true },
	};
	const bool decode_supported = storage->config.srgb_decode_supported;
	for (const auto &c : cases) {
		storage->config.srgb_decode_supported = c.decode_supported;
		RasterizerStorageGLES3::FormatInfo info = {};
		ASSERT_TRUE(storage->get_format_info(Image::FORMAT_DXT1, info, c.flags));
		EXPECT_EQ(info.internal_format, c.internal_format);
		EXPECT_EQ(info.srgb, c.srgb);
		EXPECT_EQ(info.format, GLenum(GL_RGBA));
	}
	storage->config.srgb_decode_supported = decode_supported;
}

// Colour textures are kept in their sRGB form: drawn as their bytes unless
// their flags ask for linear values, and switched when the flags change.
TEST_F(GLDriverTest, SrgbTexturesDecodeOnlyWhenTheirFlagsAskForLinear) {
	if (!storage->config.srgb_decode_supported) {
		GTEST_SKIP() << "no GL_EXT_texture_sRGB_decode";
	}
	const uint32_t linear = RedoruRezize::TEXTURE_FLAG_CONVERT_TO_LINEAR;
	struct Case {
		Image::Format format;
		uint32_t flags, flags_after; // at allocation, then set
		bool srgb;
		int shown, shown_after; // the red byte drawn
	};
	// 128 in sRGB is 0.2158 linear, drawn as byte 55.
	const Case cases[] = {
		{ Image::FORMAT_RGBA8, 0, linear, true, 128, 55 },
		{ Image::FORMAT_RGB8, linear, 0, true, 55, 128 },
		{ Image::FORMAT_L8, linear, linear, false, 128, 128 }, // no sRGB form
	};
	for (const Case &c : cases) {
		const int channels = c.format == Image::FORMAT_L8 ? 1 : c.format == Image::FORMAT_RGB8 ? 3 : 4;
		PoolVector<uint8_t> data;
		data.resize(4 * channels);
		{
			PoolVector<uint8_t>::Write w = data.write();
			for (int i = 0; i < 4 * channels; i++) {
				w[i] = (channels == 4 && i % 4 == 3) ? 255 : 128;
			}
		}
		Ref<Image> image;
		image.instance();
		image->create(2, 2, false, c.format, data);
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, 2, 2, 0, c.format, RedoruRezize::TEXTURE_TYPE_2D, c.flags);
		storage->texture_set_data(texture, image, 0);
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(texture);
		EXPECT_EQ(record->srgb_format, c.srgb) << int(c.format);
		for (int step = 0; step < 2; step++) {
			if (step == 1) {
				storage->texture_set_flags(texture, c.flags_after);
			}
			const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
			add_rect(new_item(), Rect2(0, 0, 4, 4), Color(1, 1, 1, 1), texture);
			draw_items({ items.back() });
			const int want = step == 0 ? c.shown : c.shown_after;
			EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], { want, want, want, 255 }, 1)) << int(c.format) << " step " << step;
			EXPECT_EQ(record->srgb_decode_on, c.srgb && want != 128) << int(c.format) << " step " << step;
			storage->free(rt);
		}
		storage->free(texture);
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GLDriverTest, MipmappedTexturesMinifyByTheProjectsNearestMipmapSettingFromStartUp) {
	// "use_nearest_mipmap_filter" picks the nearest level instead of
	// blending two, filtered or not; textures without mipmaps never look at it.
	const char *const setting = "rendering/quality/filters/use_nearest_mipmap_filter";
	typedef RedoruRezize RR;
	struct Case {
		bool nearest_mipmaps;
		uint32_t flags;
		GLint min_filter;
	};
	const Case cases[] = {
		{ false, RR::TEXTURE_FLAG_MIPMAPS | RR::TEXTURE_FLAG_FILTER, GL_LINEAR_MIPMAP_LINEAR },
		{ false, RR::TEXTURE_FLAG_MIPMAPS, GL_NEAREST_MIPMAP_LINEAR },
		{ true, RR::TEXTURE_FLAG_MIPMAPS | RR::TEXTURE_FLAG_FILTER, GL_LINEAR_MIPMAP_NEAREST },
		{ true, RR::TEXTURE_FLAG_MIPMAPS, GL_NEAREST_MIPMAP_NEAREST },
		{ true, RR::TEXTURE_FLAG_FILTER, GL_LINEAR },
		{ true, 0, GL_NEAREST },
	};
	const GLFunctions &gl = GLLoader::gl;
	auto min_filter = [&](RID p_texture) {
		GLint value = 0;
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, storage->texture_owner.get_or_null(p_texture)->tex_id);
		gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
		gl.BindTexture(GL_TEXTURE_2D, 0);
		return value;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.nearest_mipmaps) + " flags " + std::to_string(c.flags));
		ProjectSettings::get_singleton()->set(setting, c.nearest_mipmaps);
		restart_driver();
		const RID texture = make_texture(4, 4, std::vector<uint8_t>(4 * 4 * 4, 200), c.flags);
		EXPECT_EQ(min_filter(texture), c.min_filter) << "uploaded";
		storage->texture_set_flags(texture, 0);
		storage->texture_set_flags(texture, c.flags);
		EXPECT_EQ(min_filter(texture), c.min_filter) << "flags set again";
		storage->free(texture);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

} // namespace QV_TEST_UNIT
