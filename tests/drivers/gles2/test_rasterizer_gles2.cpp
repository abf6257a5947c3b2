// The OpenGL 2.1 driver under a real compatibility context: start-up
// capabilities, the frame state, presentation of targets on the window,
// textures and render targets, checked by reading GL state and pixels back.

#include "tests/drivers/gles2/gl2_test_context.h"

#include "core/config/project_settings.h"

namespace QV_TEST_UNIT {

// Drives the GL 2.1 rasterizer through its own calls and checks the results in three places: the
// storage's records, reached through each owner's get_or_null, the GL state, and pixels read back.
// The fixture supplies the driver, its storage and canvas, and a collector of error reports.
// Reports pile up until cleared, so a test that counts them or expects silence clears them first.
// They are matched by the text of the failed condition, so rewording a condition in the driver
// breaks the match. Tests that overwrite a capability or delete the driver do so on the objects
// the fixture handed them, and the ones that delete it build a new one before they end.
typedef RasterizerStorageGLES2 S;

// ---- core and frame ----

TEST_F(GLES2DriverTest, StartUpProbesTheContext) {
	const S::Capabilities &caps = storage->caps;
	EXPECT_TRUE(caps.extensions.has("GL_ARB_framebuffer_object"));
	EXPECT_TRUE(caps.depth_textures); // llvmpipe attaches 32-bit depth textures
	EXPECT_EQ(caps.depth_internal_format, GLenum(GL_DEPTH_COMPONENT));
	EXPECT_TRUE(caps.shadow_cubemaps);
	EXPECT_GE(caps.max_texture_units, 8);
	EXPECT_GT(caps.max_texture_size, 0);
	EXPECT_TRUE(caps.float_textures);
	// Ties the flag to its cause instead of to a fixed value: the fallback is on exactly when
	// vertex shaders have no texture unit, whichever the context offers.
	EXPECT_EQ(caps.skinning_fallback, caps.max_vertex_texture_units == 0);
	EXPECT_NE(storage->defaults.white_tex, 0u);
	EXPECT_NE(storage->defaults.quad_buffer, 0u);

	struct Feature {
		const char *name;
		bool expected;
	};
	// Four rows are fixed answers; the skinning row repeats the probed capability, so the feature
	// query has to agree with the probe and not hold an answer of its own.
	const Feature features[] = { { "s3tc", true }, { "etc", false }, { "pvrtc", false }, { "skinning_fallback", caps.skinning_fallback }, { "bptc", false } };
	for (const Feature &f : features) {
		EXPECT_EQ(storage->has_os_feature(f.name), f.expected) << f.name;
	}
	EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_USAGE_VIDEO_MEM_TOTAL), 0);
	EXPECT_TRUE(driver->is_low_end());
	// GL keeps an error pending until somebody reads it, so this last check also catches one
	// raised by an earlier call and not yet read, not just by the lines above.
	EXPECT_FALSE(RasterizerGLES2::check_for_gl_error(true));
}

TEST_F(GLES2DriverTest, FrameTimeStepsAndWraps) {
	// The fixture ran one frame of 0.016 s.
	driver->begin_frame(0.0);
	EXPECT_FLOAT_EQ(storage->frame.step, 0.001f); // a zero step is passed on as 1 ms...
	EXPECT_NEAR(storage->frame.shader_time[0], 0.016f, 1e-6); // ...but adds no time
	// The scale multiplies the step before it is added: 61 s at 2 adds 122 to the 0.016 already
	// there, giving 122.016. The fourth component is that time modulo 60, hence 2.016 (122.016 -
	// 120).
	driver->set_shader_time_scale(2.0f);
	driver->begin_frame(61.0);
	EXPECT_NEAR(storage->frame.shader_time[0], 122.016f, 1e-3);
	EXPECT_NEAR(storage->frame.shader_time[3], 2.016f, 1e-3); // modulo 60
	driver->set_shader_time_scale(1.0f);
	// Adding 3500 to 122.016 gives 3622.016, and the rollover takes 3600 away, leaving 22.016. The
	// tolerance widens with each step because a float near 3600 resolves far less than one near
	// 0.016.
	driver->begin_frame(3500.0); // past the 3600 s rollover
	EXPECT_NEAR(storage->frame.shader_time[0], 22.016f, 1e-2);
	// One frame from the fixture and three begun here.
	EXPECT_EQ(storage->frame.frame_number, 4u);
}

// A new frame moves the running counts into the frame's result and zeroes them, so a query reports
// the last finished frame: 5 draws counted before begin_frame are read after it. A capture works
// by difference instead: it starts at 3 items, ends at 10 and reports 7, without needing a new
// frame.
TEST_F(GLES2DriverTest, RenderCountersMoveEachFrameAndCapture) {
	storage->info.current_counts.draw_calls_2d = 5;
	driver->begin_frame(0.016);
	EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_DRAW_CALLS_IN_FRAME), 5);
	EXPECT_EQ(storage->info.current_counts.draw_calls_2d, 0u);
	storage->info.current_counts.items_2d = 3;
	storage->render_info_begin_capture();
	storage->info.current_counts.items_2d = 10;
	storage->render_info_end_capture();
	EXPECT_EQ(storage->get_captured_render_info(RedoruRezize::INFO_2D_ITEMS_IN_FRAME), 7);
}

// A target nothing drew into between its clear and the next target (an
// off-screen viewport with its canvas hidden) is still cleared: dropped, the
// clear would leave its texture with an earlier frame's picture.
TEST_F(GLES2DriverTest, PendingClearIsSpentWhenTheTargetIsLeftOrSwitched) {
	const RID a = make_target(4, 4);
	const RID b = make_target(4, 4);
	// The clear is only noted when asked for and carried out when the target is left, so each
	// target is cleared and then left with nothing drawn. Target a takes the path to no target at
	// all, b the path straight to another target.
	driver->set_current_render_target(a);
	driver->clear_render_target(Color(1, 0, 0, 1));
	driver->set_current_render_target(RID());
	driver->set_current_render_target(b);
	driver->clear_render_target(Color(0, 1, 0, 1));
	driver->set_current_render_target(a); // b's clear is spent here
	driver->set_current_render_target(RID());
	// Index 5 of a 4x4 read-back is column 1 of row 1, an inner pixel. The two different colours
	// also show that neither target received the other's clear.
	EXPECT_TRUE(pixel2_near(read_fbo(storage->render_target_owner.get_or_null(a)->fbo, 4, 4)[5], { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(read_fbo(storage->render_target_owner.get_or_null(b)->fbo, 4, 4)[5], { 0, 255, 0, 255 }));
	storage->free(a);
	storage->free(b);
}

// Each call runs with nothing to work on: no current target for the first two, an empty RID for
// the blit. They must report and return without touching a target.
TEST_F(GLES2DriverTest, GuardsOfTheFrameCalls) {
	driver->clear_render_target(Color(1, 1, 1, 1));
	EXPECT_TRUE(errors->has("Condition \"!storage->frame.current_rt\" is true."));
	driver->restore_render_target(false);
	// The expected text holds the macro-expanded condition, and __null is how GCC and Clang define
	// NULL. A compiler that defines it otherwise would produce another string.
	EXPECT_TRUE(errors->has("Condition \"storage->frame.current_rt == __null\" is true."));
	driver->blit_render_target_to_screen(RID(), Rect2(0, 0, 4, 4));
	EXPECT_TRUE(errors->has("Condition \"!rt\" is true."));
}

TEST_F(GLES2DriverTest, StorageDestroyedWithQueuedRecordsReportsEachQueue) {
	// One record waiting in each of the four queues: a shader and a
	// material before the flush, a skeleton and a multimesh with changes.
	const RID shader = storage->shader_create();
	storage->material_set_shader(storage->material_create(), shader);
	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 1, false);
	storage->skeleton_bone_set_transform(skeleton, 0, Transform());
	const RID multimesh = storage->multimesh_create();
	storage->multimesh_allocate(multimesh, 1, RedoruRezize::MULTIMESH_TRANSFORM_3D, RedoruRezize::MULTIMESH_COLOR_NONE, RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	// Proves that each queue really holds a record. If a setter stopped queueing, or something
	// flushed the queues first, the count below would fail for a reason that has nothing to do
	// with the destructor.
	ASSERT_TRUE(storage->shader_dirty_list.first());
	ASSERT_TRUE(storage->material_dirty_list.first());
	ASSERT_TRUE(storage->skeleton_update_list.first());
	ASSERT_TRUE(storage->multimesh_update_list.first());
	errors->clear();
	// No frame is begun between queueing and deletion, as a flush would empty the queues and leave
	// nothing to report.
	memdelete(driver);
	int reports = 0;
	// Only the list destructor's own report is counted, by function name and condition together,
	// so other errors raised while the driver shuts down cannot make up the number. The comparison
	// adds 1 for a match and 0 otherwise.
	for (const CapturedError &e : errors->errors) {
		reports += e.function == "~List" && e.error == "Condition \"_first != __null\" is true.";
	}
	EXPECT_EQ(reports, 4) << errors->last();
	errors->clear();
	// A fresh driver for the fixture's tear-down.
	driver = static_cast<RasterizerGLES2 *>(memnew(RasterizerGLES2));
	// The fixture's storage and canvas pointers came from the deleted driver, so both must be
	// taken again from the new one or the tear-down would follow dangling pointers.
	driver->initialize();
	storage = driver->storage;
	canvas = driver->canvas;
}

// A driver ended before its first frame (a start that fails once the window
// is open) still has the 3D renderer's default materials and their shaders
// waiting for the first flush; they are the driver's own, so it ends with
// no report. They were left in the queues, which reported them as a game's
// leftovers.
TEST_F(GLES2DriverTest, ADriverEndedBeforeItsFirstFrameReportsNothing) {
	// The fixture's driver has already run a frame, so it cannot show this case. It is replaced by
	// one that is initialized and never given a begin_frame.
	memdelete(driver);
	driver = static_cast<RasterizerGLES2 *>(memnew(RasterizerGLES2));
	driver->initialize();
	// Without these two checks the test would pass for the wrong reason if start-up stopped
	// queueing anything: empty queues end silently as well.
	ASSERT_TRUE(driver->storage->shader_dirty_list.first());
	ASSERT_TRUE(driver->storage->material_dirty_list.first());
	errors->clear();
	memdelete(driver);
	// Counts every report, not just those of the lists, so a complaint from any other part of the
	// shutdown fails the test too.
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	// A fresh driver for the fixture's tear-down.
	driver = static_cast<RasterizerGLES2 *>(memnew(RasterizerGLES2));
	driver->initialize();
	storage = driver->storage;
	canvas = driver->canvas;
}

// Fills a target's colour texture: canvas-top half red, bottom half blue.
void _fill_top_red_bottom_blue(S::RenderTarget *p_rt) {
	// Tightly packed RGB, three bytes a pixel with no padding between rows. The upload below
	// relies on this layout.
	std::vector<uint8_t> rgb(size_t(p_rt->width) * p_rt->height * 3);
	// The border sits at height / 2 in whole numbers, so an odd height gives the extra row to red:
	// with 5 rows, 0 and 1 are blue and 2 to 4 red.
	for (int y = 0; y < p_rt->height; y++) {
		// GL row 0 is the canvas's bottom row.
		const bool top = y >= p_rt->height / 2;
		for (int x = 0; x < p_rt->width; x++) {
			uint8_t *p = &rgb[(size_t(y) * p_rt->width + x) * 3];
			p[0] = top ? 255 : 0;
			p[1] = 0;
			p[2] = top ? 0 : 255;
		}
	}
	const GLFunctions &gl = GLLoader::gl;
	gl.BindTexture(GL_TEXTURE_2D, p_rt->color);
	// GL's default alignment of 4 would expect each row to start on a multiple of 4 bytes. A row 5
	// pixels wide takes 15 bytes, so GL would skip one before the next row and shear the picture.
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Replaces the pixels inside the storage the texture already has, so its size and format stay
	// those the target was created with.
	gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p_rt->width, p_rt->height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
	gl.BindTexture(GL_TEXTURE_2D, 0);
}

// The two halves differ in colour so that a vertical flip shows: it would swap red and blue. The
// samples lie two rows in from each edge, far from the border between the halves, where filtering
// could mix the colours.
TEST_F(GLES2DriverTest, BlitAndUndistortedLensOutputShowTheTargetUpright) {
	const int w = GL2TestContext::window_width(), h = GL2TestContext::window_height();
	const RID rt = make_target(w, h);
	_fill_top_red_bottom_blue(storage->render_target_owner.get_or_null(rt));
	driver->set_current_render_target(RID());

	driver->blit_render_target_to_screen(rt, Rect2(0, 0, w, h));
	std::vector<Pixel2> window = read_fbo(0, w, h);
	EXPECT_TRUE(pixel2_near(window[size_t(2) * w + 5], { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(window[size_t(h - 3) * w + 5], { 0, 0, 255, 255 }));

	// Without distortion the lens output is the plain image.
	GLLoader::gl.ClearColor(0, 1, 0, 1);
	// Wipes the first blit's picture, which is the very picture expected next. Green occurs in
	// neither half, so a lens pass that drew nothing would fail instead of passing on old pixels.
	GLLoader::gl.Clear(GL_COLOR_BUFFER_BIT);
	driver->output_lens_distorted_to_screen(rt, Rect2(0, 0, w, h), 0, 0, Vector2(), 1);
	window = read_fbo(0, w, h);
	EXPECT_TRUE(pixel2_near(window[size_t(2) * w + 5], { 255, 0, 0, 255 }));
	EXPECT_TRUE(pixel2_near(window[size_t(h - 3) * w + 5], { 0, 0, 255, 255 }));
	storage->free(rt);
}

// A plain TEST without the fixture, as the placement is pure arithmetic in a static function and
// needs neither driver nor window.
TEST(GLES2BootImage, PlacementOnTheWindow) {
	struct Case {
		Size2 window, image;
		bool scale;
		Rect2 expected;
	};
	// Unscaled, the image is centred and its corner floored: (801 - 400) / 2 = 200.5 becomes 200.
	// Scaled, it keeps its 4:3 shape and fills the tighter side. A 1000x500 window limits the
	// height, so the width is 400 * 500 / 300 = 666.67 and the left margin 166.67. A 500x1000
	// window limits the width, so the height is 375 and the top margin 312.5, which is not
	// floored.
	const Case cases[] = {
		{ Size2(801, 601), Size2(400, 300), false, Rect2(200, 150, 400, 300) }, // floored
		{ Size2(1000, 500), Size2(400, 300), true, Rect2(1000 / 6.0f, 0, 2000 / 3.0f, 500) },
		{ Size2(500, 1000), Size2(400, 300), true, Rect2(0, 312.5f, 500, 375) },
	};
	for (const Case &c : cases) {
		const Rect2 r = RasterizerGLES2::boot_image_rect(c.window, c.image, c.scale);
		EXPECT_NEAR(r.position.x, c.expected.position.x, 1e-3);
		EXPECT_NEAR(r.position.y, c.expected.position.y, 1e-3);
		EXPECT_NEAR(r.size.x, c.expected.size.x, 1e-3);
		EXPECT_NEAR(r.size.y, c.expected.size.y, 1e-3);
	}
}

TEST_F(GLES2DriverTest, BootImageIsDrawnCentredAndBlendedOverTheClearColour) {
	const int w = GL2TestContext::window_width(), h = GL2TestContext::window_height();
	// A splash drawn through the 2D state: its alpha blends it over the
	// boot colour (blue) like any canvas draw.
	const struct {
		float alpha;
		Pixel2 centre;
	} cases[] = {
		{ 1.0f, { 255, 255, 0, 255 } },
		{ 128 / 255.0f, { 128, 128, 127, 255 } },
		{ 0.0f, { 0, 0, 255, 255 } },
	};
	// Half alpha is 128/255, so yellow adds 128 to red and green while blue keeps 255 * 127/255 =
	// 127. The alphas 1 and 0 are the ends of the same formula: the image alone and the boot
	// colour alone.
	for (const auto &c : cases) {
		Ref<Image> image;
		image.instance();
		image->create(8, 8, false, Image::FORMAT_RGBA8);
		image->fill(Color(1, 1, 0, c.alpha));
		driver->set_boot_image(image, Color(0, 0, 1, 1), false, false);
		// The test OS presents nothing: the back buffer still holds the splash.
		const std::vector<Pixel2> window = read_fbo(0, w, h);
		const Pixel2 centre = window[size_t(h / 2) * w + w / 2];
		// Only the colour is compared. The window's own alpha is replaced by 255 on both sides,
		// since it depends on the window's pixel format and on blending.
		EXPECT_TRUE(pixel2_near({ centre.r, centre.g, centre.b, 255 }, c.centre)) << "alpha " << c.alpha;
		// The 8-pixel image starts 4 left of the middle, so 5 left is the first column outside it.
		// In a window 100 wide it covers columns 46 to 53 and this reads 45. An image that was
		// stretched or shifted left would show up here.
		EXPECT_TRUE(pixel2_near(window[size_t(h / 2) * w + w / 2 - 5], { 0, 0, 255, 255 }));
		EXPECT_TRUE(pixel2_near(window[size_t(2) * w + 2], { 0, 0, 255, 255 }));
	}
}

// ---- textures ----

TEST_F(GLES2DriverTest, TextureRoundTripAndMemoryAccounting) {
	// Four distinct pixels, so swapped channels, rows or columns would all be seen. The last one
	// has a low alpha beside non-zero colours, which would change if the colours were multiplied
	// by alpha on the way.
	const std::vector<uint8_t> bytes = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40 };
	const uint64_t before = storage->info.texture_memory;
	const RID t = make_texture(2, 2, Image::FORMAT_RGBA8, bytes);
	// 2 * 2 pixels at 4 bytes each make 16. Freeing must take off the same amount, which the
	// comparison with the starting value checks.
	EXPECT_EQ(storage->info.texture_memory, before + 16);
	const Ref<Image> back = storage->texture_get_data(t, 0);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	const PoolVector<uint8_t> data = back->get_data();
	ASSERT_EQ(data.size(), 16);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(data[i], bytes[i]) << i;
	}
	EXPECT_TRUE(storage->free(t));
	EXPECT_EQ(storage->info.texture_memory, before);
	// The RID is stale after the first free, and a second free must say that it found nothing,
	// leaving the memory count alone.
	EXPECT_FALSE(storage->free(t));
}

TEST_F(GLES2DriverTest, FormatsGL2LacksAreConvertedOnACopy) {
	// RG8 goes up as RGB8, a float image as 8-bit bytes, each converted on a
	// copy: whatever else holds the image (a resource may share it) keeps
	// its format and values.
	const struct {
		Image::Format format;
		bool float_textures;
		const char *report;
		Image::Format caller_after;
		GLenum gl_format;
	} fallbacks[] = {
		{ Image::FORMAT_RG8, true, "RG texture not supported, converting to RGB8.", Image::FORMAT_RG8, GL_RGB },
		{ Image::FORMAT_RGF, true, "RG float texture not supported, converting to RGB8.", Image::FORMAT_RGF, GL_RGB },
		{ Image::FORMAT_RGBAF, false, "RGBA float texture not supported, converting to RGBA8.", Image::FORMAT_RGBAF, GL_RGBA },
	};
	const bool float_textures = storage->caps.float_textures;
	for (const auto &r : fallbacks) {
		SCOPED_TRACE(int(r.format));
		// The capability is forced for each row because the RGBA float fallback runs only where
		// float textures are missing, while the two-channel formats are converted even where they
		// exist.
		storage->caps.float_textures = r.float_textures;
		Ref<Image> image;
		image.instance();
		image->create(2, 2, false, r.format);
		image->lock();
		// Pixel (1, 0) is given a full red, which survives 8-bit storage exactly, and a half
		// green, which must still be in the caller's image afterwards.
		image->set_pixel(1, 0, Color(1, 0.5, 0, 1));
		image->unlock();
		const RID t = storage->texture_create();
		storage->texture_allocate(t, 2, 2, 0, r.format, RedoruRezize::TEXTURE_TYPE_2D, 0);
		errors->clear();
		storage->texture_set_data(t, image, 0);
		EXPECT_TRUE(errors->has(r.report)) << errors->last();
		EXPECT_EQ(image->get_format(), r.caller_after);
		const S::Texture *record = storage->texture_owner.get_or_null(t);
		EXPECT_EQ(record->gl_format_cache, r.gl_format);
		const Ref<Image> back = storage->texture_get_data(t, 0);
		ASSERT_TRUE(back.is_valid());
		// Reading back gives the format that was really uploaded, not the one the texture was
		// allocated with.
		EXPECT_EQ(back->get_format(), r.gl_format == GL_RGB ? Image::FORMAT_RGB8 : Image::FORMAT_RGBA8);
		// Bytes per pixel, which is also the offset of the second pixel in the first row.
		const int pixel = r.gl_format == GL_RGB ? 3 : 4;
		EXPECT_EQ(back->get_data()[pixel], 255); // second pixel's red
		image->lock();
		// One 8-bit step of tolerance, since RG8 cannot hold 0.5 exactly: the nearest values are
		// 127/255 and 128/255.
		EXPECT_NEAR(image->get_pixel(1, 0).g, 0.5f, 1.0f / 255); // the caller's pixel, as it was
		image->unlock();
		storage->free(t);
	}
	// The last fallback leaves the capability off. It must be back before the table below, whose
	// RGBAF row expects GL_FLOAT and would otherwise be converted to bytes.
	storage->caps.float_textures = float_textures;

	// RGBE9995 goes up decoded to RGB8 and comes back as those bytes.
	const uint32_t one = 256u | (256u << 9) | (256u << 18) | (16u << 27); // 1.0 in all three
	// Three 9-bit mantissas share one 5-bit exponent with a bias of 15, so each channel is 256 /
	// 512 * 2^(16 - 15) = 1.0, which decodes to 255. The word is passed lowest byte first, its
	// order in little-endian memory.
	const RID rgbe = make_texture(1, 1, Image::FORMAT_RGBE9995, { uint8_t(one), uint8_t(one >> 8), uint8_t(one >> 16), uint8_t(one >> 24) });
	const Ref<Image> decoded = storage->texture_get_data(rgbe, 0);
	ASSERT_TRUE(decoded.is_valid());
	EXPECT_EQ(decoded->get_format(), Image::FORMAT_RGB8);
	ASSERT_EQ(decoded->get_data().size(), 3);
	EXPECT_EQ(decoded->get_data()[0], 255);
	storage->free(rgbe);

	// One image format and the three GL enums it must be uploaded with.
	struct Row {
		Image::Format format;
		GLenum internal_format, gl_format, type;
	};
	const Row rows[] = {
		{ Image::FORMAT_L8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE },
		{ Image::FORMAT_R8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE },
		{ Image::FORMAT_RGBA5551, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 },
		{ Image::FORMAT_RGBAF, GL_RGBA, GL_RGBA, GL_FLOAT },
		{ Image::FORMAT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE },
		{ Image::FORMAT_RGBH, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE }, // half floats: decompressed
	};
	for (const Row &r : rows) {
		Ref<Image> image;
		image.instance();
		// 4x4 is the size of one DXT block, so the compressed row has a whole block to work with
		// and the others can share the size.
		image->create(4, 4, false, r.format);
		Image::Format real;
		GLenum f = 0, i = 0, ty = 0;
		bool compressed = false;
		// Calls the conversion step alone, without a texture or an upload, so the table checks the
		// choice of formats and not what GL makes of them.
		const Ref<Image> out = storage->_get_gl_image_and_format(image, r.format, 0, real, f, i, ty, compressed, false);
		EXPECT_TRUE(out.is_valid()) << r.format;
		EXPECT_EQ(i, r.internal_format) << r.format;
		EXPECT_EQ(f, r.gl_format) << r.format;
		EXPECT_EQ(ty, r.type) << r.format;
	}
}

TEST_F(GLES2DriverTest, AllocationRulesForTypesStreamingAndPowersOfTwo) {
	const RID t3d = storage->texture_create();
	storage->texture_allocate(t3d, 4, 4, 4, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_3D, 0);
	EXPECT_TRUE(errors->has("3D textures and Texture Arrays are not supported in GLES2. Please switch to the GLES3 backend."));
	// A refused allocation leaves the record in place but inactive, and later uploads look at that
	// flag.
	EXPECT_FALSE(storage->texture_owner.get_or_null(t3d)->active);
	errors->clear();
	Ref<Image> img;
	img.instance();
	img->create(4, 4, false, Image::FORMAT_RGBA8);
	// The refusal was already reported at allocation, so an upload into the inactive texture
	// returns without adding a report each time it is tried.
	storage->texture_set_data(t3d, img, 0);
	EXPECT_TRUE(errors->errors.empty()); // refused silently
	storage->free(t3d);

	const uint32_t MIP = RedoruRezize::TEXTURE_FLAG_MIPMAPS, REP = RedoruRezize::TEXTURE_FLAG_REPEAT, STREAM = RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING;
	// One request for a 100x60 texture: whether the hardware can repeat and mipmap sizes that are
	// not powers of two, the flags asked for, and the storage size and flags that must result.
	struct Case {
		bool npot;
		uint32_t flags;
		int alloc_w, alloc_h;
		bool po2;
		uint32_t flags_after;
	};
	// Only repeat or mipmaps on hardware without that ability force a power-of-two size: 100 grows
	// to 128 and 60 to 64. Streaming wins over both flags, which are dropped, so the fourth row
	// keeps 100x60. With no flags nothing needs enlarging.
	const Case cases[] = {
		{ true, MIP | REP, 100, 60, false, MIP | REP },
		{ true, MIP | STREAM, 100, 60, false, STREAM }, // streaming drops mipmaps
		{ false, REP, 128, 64, true, REP },
		{ false, REP | STREAM, 100, 60, false, STREAM },
		{ false, 0, 100, 60, false, 0 },
	};
	for (const Case &c : cases) {
		storage->caps.npot_repeat_mipmap = c.npot;
		const RID t = storage->texture_create();
		storage->texture_allocate(t, 100, 60, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, c.flags);
		const S::Texture *r = storage->texture_owner.get_or_null(t);
		EXPECT_EQ(r->alloc_width, c.alloc_w) << c.flags;
		EXPECT_EQ(r->alloc_height, c.alloc_h) << c.flags;
		EXPECT_EQ(r->resize_to_po2, c.po2) << c.flags;
		EXPECT_EQ(r->flags, c.flags_after) << c.flags;
		// The reported width stays the one asked for even where the storage was enlarged to 128,
		// so callers never see the padding.
		EXPECT_EQ(r->width, 100);
		storage->free(t);
	}
	storage->caps.npot_repeat_mipmap = true;
}

TEST_F(GLES2DriverTest, UploadsHonourShrinkAndRefuseBadLayers) {
	storage->texture_set_shrink_all_x2_on_set_data(true);
	const RID t = storage->texture_create();
	storage->texture_allocate(t, 16, 16, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
	Ref<Image> img;
	img.instance();
	img->create(16, 16, false, Image::FORMAT_RGBA8);
	// Each upload halves the size allocated so far, although the image stays 16x16: the first
	// leaves 8, the second 4.
	storage->texture_set_data(t, img, 0);
	EXPECT_EQ(storage->texture_owner.get_or_null(t)->alloc_width, 8);
	storage->texture_set_data(t, img, 0);
	EXPECT_EQ(storage->texture_owner.get_or_null(t)->alloc_width, 4);
	// The switch belongs to the storage and not to the texture, so left on it would shrink each
	// later upload.
	storage->texture_set_shrink_all_x2_on_set_data(false);

	storage->texture_set_data(t, img, 1); // a 2D texture has one layer
	// Searches for part of the message, as the full text goes on to name the bound.
	EXPECT_NE(errors->last().find("Index p_layer = 1 is out of bounds"), std::string::npos) << errors->last();
	storage->free(t);
}

TEST_F(GLES2DriverTest, PartialUploadIsRefusedAndChangesNothing) {
	const std::vector<uint8_t> bytes(16, 200);
	const RID t = make_texture(2, 2, Image::FORMAT_RGBA8, bytes);
	Ref<Image> patch;
	patch.instance();
	patch->create(1, 1, false, Image::FORMAT_RGBA8);
	// A valid texture reaches the refusal itself, while an empty RID must stop earlier at the
	// lookup. Either way exactly one report is expected.
	const struct {
		RID texture;
		const char *report;
	} cases[] = {
		{ t, "Not implemented." },
		{ RID(), "Condition \"!texture\" is true." },
	};
	for (const auto &c : cases) {
		errors->clear();
		storage->texture_set_data_partial(c.texture, patch, 0, 0, 1, 1, 0, 0, 0, 0);
		EXPECT_EQ(errors->errors.size(), 1u) << c.report;
		EXPECT_TRUE(errors->has(c.report)) << errors->last();
	}
	// The texture was filled with 200 throughout, so a patch written anywhere would show in one of
	// the 16 bytes.
	const PoolVector<uint8_t> data = storage->texture_get_data(t, 0)->get_data();
	for (int i = 0; i < data.size(); i++) {
		EXPECT_EQ(data[i], 200) << i;
	}
	storage->free(t);
}

TEST_F(GLES2DriverTest, SizeOverrideAndProxyGuards) {
	const RID t = make_texture(2, 2, Image::FORMAT_RGBA8, std::vector<uint8_t>(16, 255));
	struct Case {
		int w, h;
		bool accepted;
	};
	// Both sides must lie between 1 and 16384. The rows take the largest accepted size, one past
	// it, a zero width and a negative height.
	const Case cases[] = { { 16384, 16384, true }, { 16385, 4, false }, { 0, 4, false }, { 4, -1, false } };
	for (const Case &c : cases) {
		// Puts the width back to 2, a value no row asks for. After a refused override the width is
		// still 2 and differs from the request; without this step, a row could be judged by the
		// size an earlier row left.
		storage->texture_set_size_override(t, 2, 2, 0);
		storage->texture_set_size_override(t, c.w, c.h, 0);
		EXPECT_EQ(storage->texture_get_width(t) == uint32_t(c.w), c.accepted) << c.w << "x" << c.h;
	}
	// An override changes the size that is reported, never the storage, which is still two texels
	// wide after the 16384 row.
	EXPECT_EQ(storage->texture_owner.get_or_null(t)->alloc_width, 2);

	const RID other = make_texture(2, 2, Image::FORMAT_RGBA8, std::vector<uint8_t>(16, 255));
	storage->texture_set_size_override(other, 7, 9, 0);
	storage->texture_set_proxy(t, t);
	EXPECT_TRUE(errors->has("Condition \"proxy == texture\" is true."));
	EXPECT_EQ(storage->texture_owner.get_or_null(t)->proxy, nullptr);
	// A live RID of another kind: it is valid as such but unknown to the texture owner, so the
	// proxy lookup must fail and leave the texture without one.
	const RID no_texture = storage->material_create();
	storage->texture_set_proxy(t, no_texture);
	EXPECT_TRUE(errors->has("Condition \"!proxy\" is true."));
	EXPECT_EQ(storage->texture_owner.get_or_null(t)->proxy, nullptr);
	storage->free(no_texture);
	storage->texture_set_proxy(t, other);
	// The other texture's override of 7x9 tells the two apart, as both have 2x2 storage. The
	// answer shows that the proxy is followed and that its override counts.
	EXPECT_EQ(storage->texture_size_with_proxy(t), Size2(7, 9));
	storage->free(other); // the proxy goes: t stands for itself again
	EXPECT_EQ(storage->texture_owner.get_or_null(t)->proxy, nullptr);
	storage->free(t);
}

// ---- skies ----

TEST_F(GLES2DriverTest, SkyRadianceOfAPlainPanoramaKeepsItsColourAtEveryLevel) {
	// An 8x4 panorama of a single colour. Any weighted average of equal texels is that colour
	// again, so the expected value holds at every roughness level and for either filter variant.
	std::vector<uint8_t> rgb;
	for (int i = 0; i < 8 * 4; i++) {
		rgb.insert(rgb.end(), { 200, 100, 50 });
	}
	const RID panorama = make_texture(8, 4, Image::FORMAT_RGB8, rgb);
	storage->programs.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::LOW_QUALITY, true);
	const RID sky = storage->sky_create();
	storage->sky_set_texture(sky, panorama, 16); // 8x8 faces, 4 levels
	// The pointer is read again after later calls, which works because setting another texture
	// updates this same record.
	const S::Sky *record = storage->sky_owner.get_or_null(sky);
	ASSERT_NE(record->radiance, 0u);

	const GLFunctions &gl = GLLoader::gl;
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, record->radiance);
	GLint min_filter = 0;
	gl.GetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &min_filter);
	EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
	struct Probe {
		GLenum face;
		int level, size;
	};
	// One face from the first, second and last level, each on a different axis. Sizes halve from
	// 8, so level 1 is 4 texels wide and level 3 is 1.
	const Probe probes[] = { { GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0, 8 }, { GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 1, 4 }, { GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 3, 1 } };
	for (const Probe &p : probes) {
		std::vector<uint8_t> texels(size_t(p.size) * p.size * 4);
		gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
		gl.GetTexImage(p.face, p.level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
		// The tolerance of 3 leaves room for rounding in the filter passes between the panorama
		// and the stored 8-bit texel.
		EXPECT_TRUE(pixel2_near({ texels[0], texels[1], texels[2], texels[3] }, { 200, 100, 50, 255 }, 3)) << "level " << p.level;
	}
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);

	// The panorama is back on the sampler state of its own flags (no filter).
	gl.BindTexture(GL_TEXTURE_2D, storage->texture_get_texid(panorama));
	gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
	// The panorama was made without the filter flag, so nearest is its own setting. Had the sky's
	// sampling state been left behind, it would show here and change how the texture looks
	// wherever else it is used.
	EXPECT_EQ(min_filter, GL_NEAREST);
	gl.BindTexture(GL_TEXTURE_2D, 0);

	// An empty texture takes the radiance map away, whatever size is passed with it.
	storage->sky_set_texture(sky, RID(), 256);
	EXPECT_EQ(record->radiance, 0u);
	storage->sky_set_texture(sky, storage->sky_create(), 16); // not a texture: refused
	EXPECT_TRUE(errors->has("Condition \"!texture\" is true."));
	EXPECT_TRUE(storage->free(sky));
	storage->free(panorama);
}

TEST_F(GLES2DriverTest, SkyRadianceBelowTwoTexelsRunsNoPassAndStillRestoresTheSamplers) {
	const GLFunctions &gl = GLLoader::gl;
	const RID panorama = make_texture(4, 2, Image::FORMAT_RGB8, std::vector<uint8_t>(4 * 2 * 3, 90));
	// Cubemaps are bound to one target but queried through a face, hence two enums. The width
	// starts at -1 so that a query GL refused is not mistaken for an empty image, which answers 0.
	auto width_of = [&](GLenum p_target, GLenum p_face, GLuint p_texture) {
		GLint w = -1;
		gl.BindTexture(p_target, p_texture);
		gl.GetTexLevelParameteriv(p_face, 0, GL_TEXTURE_WIDTH, &w);
		gl.BindTexture(p_target, 0);
		return w;
	};
	const GLint scratch_width = width_of(GL_TEXTURE_2D, GL_TEXTURE_2D, storage->defaults.filter_color);
	// Faces are half the radiance size, in whole numbers, so both 1 and 0 give faces of 0 texels
	// and no level to draw.
	for (int radiance_size : { 1, 0 }) {
		const RID sky = storage->sky_create();
		// With no pass to run, the texture object is still created and the clean-up after the
		// passes must still happen. The checks below cover its parts: sampler state on both
		// textures and the framebuffer binding.
		storage->sky_set_texture(sky, panorama, radiance_size);
		EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR)) << radiance_size;
		const S::Sky *record = storage->sky_owner.get_or_null(sky);
		ASSERT_NE(record->radiance, 0u);
		EXPECT_EQ(width_of(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X, record->radiance), 0) << radiance_size;
		// No pass drew into the scratch target.
		EXPECT_EQ(width_of(GL_TEXTURE_2D, GL_TEXTURE_2D, storage->defaults.filter_color), scratch_width) << radiance_size;

		GLint filter = 0;
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, record->radiance);
		gl.GetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &filter);
		EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR) << radiance_size;
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
		gl.BindTexture(GL_TEXTURE_2D, storage->texture_get_texid(panorama));
		gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
		EXPECT_EQ(filter, GL_NEAREST) << radiance_size;
		gl.BindTexture(GL_TEXTURE_2D, 0);
		GLint framebuffer = -1;
		gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
		// Drawing must go to the window's framebuffer again, or whatever is drawn next would land
		// in the filter's.
		EXPECT_EQ(GLuint(framebuffer), S::system_fbo) << radiance_size;
		EXPECT_TRUE(storage->free(sky));
	}
	storage->free(panorama);
}

// ---- render targets and 2D light buffers ----

TEST_F(GLES2DriverTest, PostEffectChainsBySize) {
	// A target size and the shape expected of its two chains; the levels are the entries less one,
	// or 0 for an empty chain.
	struct Case {
		int w, h;
		int entries0, levels0, entries1, levels1;
		int last_width1; // of chain 1's smallest entry
	};
	// The counts follow from halving until a side would fall below 2, with chain 1 starting at
	// half the target's size. For 800x600 chain 1 runs 400, 200, 100, 50, 25, 12, 6, 3: eight
	// entries ending at 3. A 2x2 target still gets one 1x1 entry there, while 1x1 gets no chain at
	// all.
	const Case cases[] = {
		{ 1, 1, 0, 0, 0, 0, 0 },
		{ 2, 2, 1, 0, 1, 0, 1 },
		{ 8, 8, 3, 2, 2, 1, 2 },
		{ 800, 600, 9, 8, 8, 7, 3 },
	};
	for (const Case &c : cases) {
		const RID rt = storage->render_target_create();
		storage->render_target_set_size(rt, c.w, c.h);
		const S::RenderTarget *r = storage->render_target_owner.get_or_null(rt);
		// The framebuffer and the screen copy do not depend on the chains: they exist even for the
		// 1x1 target that has none.
		EXPECT_NE(r->fbo, 0u);
		EXPECT_NE(r->copy_screen_effect.color, 0u);
		EXPECT_EQ(r->mip_maps[0].sizes.size(), c.entries0) << c.w;
		EXPECT_EQ(r->mip_maps[0].levels, c.levels0) << c.w;
		EXPECT_EQ(r->mip_maps[1].sizes.size(), c.entries1) << c.w;
		EXPECT_EQ(r->mip_maps[1].levels, c.levels1) << c.w;
		EXPECT_EQ(r->mip_chains_ready, c.entries0 > 0);
		// An empty chain has no last entry, and the index would be -1.
		if (c.entries1) {
			EXPECT_EQ(r->mip_maps[1].sizes[c.entries1 - 1].width, c.last_width1) << c.w;
		}
		storage->free(rt);
	}
}

TEST_F(GLES2DriverTest, TargetFlagsSizesAndMultisampling) {
	const RID rt = storage->render_target_create();
	// Before a size the target's texture holds no image: one channel, no flags.
	EXPECT_EQ(storage->texture_get_format(storage->render_target_get_texture(rt)), Image::FORMAT_R8);
	EXPECT_EQ(storage->texture_get_flags(storage->render_target_get_texture(rt)), 0u);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D, true);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING, true);
	storage->render_target_set_size(rt, 16, 16);
	S::RenderTarget *r = storage->render_target_owner.get_or_null(rt);
	// With both flags set nothing will read the screen back, so neither the copy texture nor the
	// effect chains are allocated.
	EXPECT_EQ(r->copy_screen_effect.color, 0u);
	EXPECT_EQ(r->mip_maps[0].sizes.size(), 0);
	const GLuint fbo = r->fbo;
	storage->render_target_set_size(rt, 16, 16); // unchanged: kept
	EXPECT_EQ(r->fbo, fbo);
	const S::Texture *t = storage->texture_owner.get_or_null(storage->render_target_get_texture(rt));
	// The target's texture record shares the GL texture the framebuffer draws into, so it has to
	// follow each time the buffers are made again.
	EXPECT_EQ(t->tex_id, r->color);
	EXPECT_EQ(t->format, Image::FORMAT_RGB8);
	EXPECT_EQ(t->width, 16);

	if (storage->caps.multisample) {
		storage->render_target_set_msaa(rt, RedoruRezize::VIEWPORT_MSAA_4X);
		EXPECT_TRUE(r->msaa_active);
		// The EXT mode does not count as ordinary multisampling here, so switching to it must also
		// take down what the 4X mode had set up.
		storage->render_target_set_msaa(rt, RedoruRezize::VIEWPORT_MSAA_EXT_2X);
		EXPECT_FALSE(r->msaa_active);
	}
	storage->caps.multisample = false;
	storage->render_target_set_msaa(rt, RedoruRezize::VIEWPORT_MSAA_8X);
	EXPECT_TRUE(errors->has("MSAA not supported on this hardware."));

	// The target's own texture cannot be freed apart from it.
	EXPECT_TRUE(storage->free(storage->render_target_get_texture(rt)));
	EXPECT_TRUE(errors->has("Condition \"t->render_target\" is true. Returned: true"));
	EXPECT_NE(storage->texture_owner.get_or_null(storage->render_target_get_texture(rt)), nullptr);

	// A flag past the table is refused; the flags stay as they were.
	errors->clear();
	const GLuint fbo_before = r->fbo;
	// The flag's number equals the table's size, one past the last entry. It is refused before any
	// write, so the buffers are not made again and the framebuffer stays the same.
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_MAX, true);
	EXPECT_TRUE(errors->has("Index p_flag = 8 is out of bounds (RENDER_TARGET_FLAG_MAX = 8).")) << errors->last();
	EXPECT_EQ(r->fbo, fbo_before);

	// Freeing the current target leaves no current target behind.
	driver->set_current_render_target(rt);
	// The frame holds a plain pointer to the current target. Freeing must reset it, or the clear
	// below would write through a pointer to a record that is gone.
	storage->free(rt);
	EXPECT_EQ(storage->frame.current_rt, nullptr);
	errors->clear();
	driver->clear_render_target(Color(1, 1, 1, 1));
	EXPECT_TRUE(errors->has("Condition \"!storage->frame.current_rt\" is true."));
}

TEST_F(GLES2DriverTest, ExternalColourTextureStandsInUntilUnset) {
	const RID rt = make_target(8, 8);
	const RID own = storage->render_target_get_texture(rt);
	GLuint external = 0;
	const GLFunctions &gl = GLLoader::gl;
	gl.GenTextures(1, &external);
	gl.BindTexture(GL_TEXTURE_2D, external);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	// The target now hands out a different RID that stands for the caller's GL texture, while its
	// own texture is kept aside and comes back when the external one is unset.
	storage->render_target_set_external_texture(rt, external);
	const RID ext = storage->render_target_get_texture(rt);
	EXPECT_NE(ext, own);
	EXPECT_EQ(storage->texture_get_texid(ext), external);
	storage->render_target_set_external_texture(rt, 0);
	EXPECT_EQ(storage->render_target_get_texture(rt), own);
	// The caller's texture survives.
	gl.BindTexture(GL_TEXTURE_2D, external);
	GLint width = 0;
	gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
	// In a compatibility context, binding a deleted name quietly makes a new empty texture.
	// Binding it therefore proves nothing; the width of 8 does, as a new texture would answer 0.
	EXPECT_EQ(width, 8);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.DeleteTextures(1, &external);
	storage->free(rt);
}

// A 3D view of a target with an external texture drew into the texture's
// framebuffer: the 2D drawn over it must begin there too, not in the
// target's own framebuffer the window never shows.
TEST_F(GLES2DriverTest, TwoDimensionalDrawingFollowsTheThreeDimensionalViewIntoTheExternalTexture) {
	const RID rt = make_target(8, 8);
	GLuint external = 0;
	const GLFunctions &gl = GLLoader::gl;
	gl.GenTextures(1, &external);
	gl.BindTexture(GL_TEXTURE_2D, external);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	storage->render_target_set_external_texture(rt, external);
	const S::RenderTarget *r = storage->render_target_owner.get_or_null(rt);
	ASSERT_NE(r->external.fbo, 0u);
	const struct {
		bool drawn_3d;
		GLuint expected;
	} cases[] = {
		{ false, r->fbo },
		{ true, r->external.fbo },
	};
	// The 3D flag alone decides between the two framebuffers, as target and external texture are
	// the same in both cases.
	for (const auto &c : cases) {
		driver->set_current_render_target(rt);
		driver->restore_render_target(c.drawn_3d);
		canvas->canvas_begin();
		GLint bound = 0;
		gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
		EXPECT_EQ(GLuint(bound), c.expected) << "3D drawn: " << c.drawn_3d;
		canvas->canvas_end();
		// Leaves the target so that the second case starts afresh and does not inherit the first
		// one's choice of framebuffer.
		driver->set_current_render_target(RID());
	}
	storage->free(rt);
	// The storage never owned this texture, so the caller deletes it after the target that drew
	// into it.
	gl.DeleteTextures(1, &external);
}

TEST_F(GLES2DriverTest, ShadowBuffersAndOccluders) {
	const int max_size = storage->caps.max_texture_size;
	// Lowers the limit for one call: the 1024 asked for is cut to 256. The real limit is put back
	// at once, before an assertion could end the test with the false one still set.
	storage->caps.max_texture_size = 256;
	const RID shadow = storage->canvas_light_shadow_buffer_create(1024);
	storage->caps.max_texture_size = max_size;
	ASSERT_TRUE(shadow.is_valid());
	const S::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(shadow);
	EXPECT_EQ(cls->size, 256);
	EXPECT_EQ(cls->height, 16);
	EXPECT_TRUE(storage->free(shadow));
	// Where float targets are missing the depths go into RGBA8.
	EXPECT_FALSE(storage->caps.rgba_2d_shadows); // llvmpipe renders R32F
	storage->caps.rgba_2d_shadows = true;
	const RID packed = storage->canvas_light_shadow_buffer_create(64);
	storage->caps.rgba_2d_shadows = false;
	ASSERT_TRUE(packed.is_valid());
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, storage->canvas_light_shadow_owner.get_or_null(packed)->distance);
	GLint format = 0;
	GLLoader::gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, 0);
	// The unsized GL_RGBA is a request, and a driver may report either that or the sized format it
	// chose.
	EXPECT_TRUE(format == GL_RGBA || format == GL_RGBA8) << format;
	EXPECT_TRUE(storage->free(packed));
	// Width 0 gives a framebuffer that cannot be complete; so does a
	// negative width, which GL refuses to size anything by.
	const struct {
		int width;
		GLenum gl_error;
	} no_buffer[] = { { 0, GL_NO_ERROR }, { -1, GL_INVALID_VALUE } };
	for (const auto &c : no_buffer) {
		// Each width is judged by its own reports, so those of the one before must be gone.
		errors->clear();
		EXPECT_FALSE(storage->canvas_light_shadow_buffer_create(c.width).is_valid()) << c.width;
		for (const CapturedError &e : errors->errors) {
			// Only GL's own refusals besides the framebuffer's status.
			EXPECT_TRUE(e.function == "_gl_debug_print" || e.error == "Condition \"status != 0x8CD5\" is true. Returned: RID()") << c.width << ": " << e.error;
		}
		EXPECT_TRUE(errors->has_from("canvas_light_shadow_buffer_create", "Condition \"status != 0x8CD5\" is true. Returned: RID()")) << c.width << ": " << errors->last();
		// Reading the error also clears it, so the next width starts with nothing pending.
		EXPECT_EQ(GLLoader::gl.GetError(), c.gl_error) << c.width;
	}
	errors->clear();

	const RID occluder = storage->canvas_light_occluder_create();
	PoolVector<Vector2> points;
	points.push_back(Vector2(0, 0));
	points.push_back(Vector2(10, 0));
	points.push_back(Vector2(10, 10)); // unpaired: no segment
	storage->canvas_light_occluder_set_polylines(occluder, points);
	const S::CanvasOccluder *co = storage->canvas_occluder_owner.get_or_null(occluder);
	EXPECT_EQ(co->len, 3);
	const GLuint vertex_id = co->vertex_id;
	const GLFunctions &gl = GLLoader::gl;
	gl.BindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
	GLint bytes = 0;
	gl.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
	// Room is reserved for six floats a point, 3 * 6 * 4 = 72 bytes, although only the first pair
	// forms a segment and the third point has no partner.
	EXPECT_EQ(bytes, int(3 * 6 * sizeof(float))); // sized for the points
	float first[6] = {};
	gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(first), first);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	// Vertices take three floats each. Index 2 is the first vertex's third component, the far
	// height 16384, and index 3 is the next vertex's x, the segment's other end at 10.
	EXPECT_FLOAT_EQ(first[2], 16384);
	EXPECT_FLOAT_EQ(first[3], 10);
	storage->canvas_light_occluder_set_polylines(occluder, points);
	EXPECT_EQ(co->vertex_id, vertex_id); // same count: the buffer is refilled
	storage->canvas_light_occluder_set_polylines(occluder, PoolVector<Vector2>());
	// An empty outline deletes the buffer and zeroes its name, so the record cannot go on pointing
	// at a buffer GL may reuse.
	EXPECT_EQ(co->vertex_id, 0u);
	EXPECT_TRUE(storage->free(occluder));
}

} // namespace QV_TEST_UNIT
