/*
 * Opens one X window with an OpenGL 3.3 core context for the whole test process and starts a fresh
 * GLES3 driver on it for each test. ensure() makes the context on first use and remembers the
 * outcome; GLDriverTest's SetUp then starts the driver and opens a frame. A canvas test goes
 * through begin_target, new_item, add_rect and draw_items, then compares what read_target returns.
 * TearDown shuts the driver down and fails the test on GL errors, while the window and context
 * stay for the next one.
 */
#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "tests/support/test_os.h"

#include <GL/glx.h>

#include <cstdlib>
#include <string>

namespace {
Display *display = nullptr;
Window window = 0;
GLXContext context = nullptr;
// Kept apart from made so that a failure is remembered too: later tests get the same answer
// without another attempt.
bool tried = false;
bool made = false;
// Written only on failure, so it means something only after ensure() has returned false; after a
// success it still reads "not tried".
std::string reason = "not tried";

// Each step needs the one before it, and each failing step leaves its own reason.
bool _make_context() {
	if (!getenv("DISPLAY")) {
		reason = "no DISPLAY (run through scripts/test.sh)";
		return false;
	}
	display = XOpenDisplay(nullptr);
	if (!display) {
		reason = "the X display does not open";
		return false;
	}
	static const int attribs[] = { GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
		GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DOUBLEBUFFER, True, None };
	int count = 0;
	GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attribs, &count);
	if (!configs || count == 0) {
		reason = "no RGBA8 frame buffer config";
		return false;
	}
	// The handle is copied out first, since XFree releases the array that glXChooseFBConfig
	// returned.
	GLXFBConfig config = configs[0];
	XFree(configs);
	XVisualInfo *vi = glXGetVisualFromFBConfig(display, config);
	XSetWindowAttributes swa = {};
	// A window whose visual differs from its parent's cannot inherit the parent's colormap, so one
	// is made for the chosen visual.
	swa.colormap = XCreateColormap(display, RootWindow(display, vi->screen), vi->visual, AllocNone);
	// The window is not mapped, so nothing appears on the display. It gives the context a drawable
	// to be current on, while read_target reads a render target's own framebuffer.
	window = XCreateWindow(display, RootWindow(display, vi->screen), 0, 0, GLTestContext::window_width(), GLTestContext::window_height(), 0, vi->depth, InputOutput, vi->visual, CWColormap, &swa);
	XFree(vi);
	typedef GLXContext (*CreateContextAttribs)(Display *, GLXFBConfig, GLXContext, Bool, const int *);
	// This entry point belongs to a GLX extension, so it is looked up at run time; a null result
	// ends in the same failure as a refused context.
	CreateContextAttribs create = (CreateContextAttribs)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
	static const int context_attribs[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
		GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None };
	context = create ? create(display, config, nullptr, True, context_attribs) : nullptr;
	if (!context || !glXMakeCurrent(display, window, context)) {
		reason = "no OpenGL 3.3 core context";
		return false;
	}
	// Asked only after glXMakeCurrent, as GL calls need a current context.
	if (RasterizerGLES3::is_viable() != OK) {
		reason = "the GLES3 driver is not viable here";
		return false;
	}
	return true;
}
} // namespace

bool GLTestContext::ensure() {
	if (!tried) {
		tried = true;
		made = _make_context();
	}
	return made;
}

const char *GLTestContext::failure_reason() {
	return reason.c_str();
}

::testing::AssertionResult pixel_near(const Pixel &p_actual, const Pixel &p_expected, int p_tolerance) {
	// Signed differences, held to the tolerance both ways and per channel: with tolerance 2, an
	// actual 10 against 12 gives -2 and passes, against 13 it gives -3 and fails.
	const int d[4] = { p_actual.r - p_expected.r, p_actual.g - p_expected.g, p_actual.b - p_expected.b, p_actual.a - p_expected.a };
	for (int i = 0; i < 4; i++) {
		if (d[i] > p_tolerance || d[i] < -p_tolerance) {
			return ::testing::AssertionFailure() << "pixel (" << p_actual.r << ", " << p_actual.g << ", " << p_actual.b << ", " << p_actual.a
												 << ") expected (" << p_expected.r << ", " << p_expected.g << ", " << p_expected.b << ", " << p_expected.a << ") ±" << p_tolerance;
		}
	}
	return ::testing::AssertionSuccess();
}

// Joins the sources of the shaders still attached to the program, at most four; a program whose
// shaders were detached gives an empty string.
std::string gl_program_source(GLuint p_program) {
	const GLFunctions &gl = GLLoader::gl;
	// Only tests read sources back: the driver's loader has no need of it.
	typedef void (*GetShaderSource)(GLuint, GLsizei, GLsizei *, GLchar *);
	static const GetShaderSource get_shader_source = (GetShaderSource)glXGetProcAddressARB((const GLubyte *)"glGetShaderSource");
	GLuint stages[4] = {};
	GLsizei count = 0;
	gl.GetAttachedShaders(p_program, 4, &count, stages);
	std::string text;
	for (GLsizei i = 0; i < count; i++) {
		GLint length = 0;
		gl.GetShaderiv(stages[i], GL_SHADER_SOURCE_LENGTH, &length);
		// GL's length counts the terminator but is 0 for a shader without source; the extra zeroed
		// byte keeps the buffer a valid C string in that case too.
		std::vector<char> source(size_t(length) + 1, 0);
		get_shader_source(stages[i], length + 1, nullptr, source.data());
		text += source.data();
	}
	return text;
}

// Set only when the fixture had to create the settings itself, so TearDown never deletes a
// singleton that was there before.
static ProjectSettings *test_settings = nullptr;

void GLDriverTest::SetUp() {
	GL_TEST_REQUIRE_CONTEXT();
	if (!ProjectSettings::get_singleton()) {
		test_settings = memnew(ProjectSettings);
		test_settings->set("rendering/limits/time/time_rollover_secs", 3600);
	}
	// The cast is unchecked: the tests must run with a TestOS as the OS singleton. It reports the
	// same size as the X window made above.
	static_cast<TestOS *>(OS::get_singleton())->window_size = Size2(GLTestContext::window_width(), GLTestContext::window_height());
	// Capturing starts before the driver does, so errors from its start count against the test.
	errors = new ErrorCapture();
	RasterizerGLES3::enable_debug_output();
	_start_driver();
}

// Shared by SetUp and restart_driver. storage and canvas point into the driver, so they are read
// again at each start; the frame opened here is the one draw_items ends.
void GLDriverTest::_start_driver() {
	driver = static_cast<RasterizerGLES3 *>(memnew(RasterizerGLES3));
	driver->initialize();
	storage = driver->storage;
	canvas = driver->canvas;
	driver->begin_frame(0.016);
}

// RIDs and pointers taken from the old driver are void after this call. The items from new_item
// and the captured errors carry over to TearDown.
void GLDriverTest::restart_driver() {
	// Read as at the end of a test; it also leaves no error pending for
	// the new driver's start, which stops the process on one.
	EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_NO_ERROR));
	driver->finalize();
	memdelete(driver);
	_start_driver();
}

void GLDriverTest::TearDown() {
	// No driver means SetUp stopped at the context check.
	if (!driver) {
		return;
	}
	for (RasterizerCanvas::Item *item : items) {
		memdelete(item);
	}
	items.clear();
	// Read before finalize so that a pending error is the test's own. The captured messages are
	// searched after it, which takes in the driver's shutdown.
	EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_NO_ERROR));
	driver->finalize();
	memdelete(driver);
	driver = nullptr;
	for (const CapturedError &e : errors->errors) {
		EXPECT_EQ(e.error.find("GL ERROR"), std::string::npos) << e.error;
	}
	delete errors;
	errors = nullptr;
	if (test_settings) {
		memdelete(test_settings);
		test_settings = nullptr;
	}
}

// Leaves the new target current, ready for draw_items. The clear may still be owed when this
// returns, which read_target allows for.
RID GLDriverTest::begin_target(int p_width, int p_height, const Color &p_clear, bool p_transparent) {
	const RID rt = storage->render_target_create();
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT, p_transparent);
	storage->render_target_set_size(rt, p_width, p_height);
	driver->set_current_render_target(rt);
	driver->clear_render_target(p_clear);
	return rt;
}

void GLDriverTest::draw_items(const std::vector<RasterizerCanvas::Item *> &p_items, const Color &p_canvas_modulate) {
	for (size_t i = 0; i < p_items.size(); i++) {
		// The canvas walks a linked list, so the vector's order becomes the drawing order. The
		// last item gets null, which also cuts a link left by an earlier draw.
		p_items[i]->next = i + 1 < p_items.size() ? p_items[i + 1] : nullptr;
	}
	canvas->canvas_begin();
	canvas->canvas_render_items_begin(p_canvas_modulate, nullptr, Transform2D());
	// With no items the begin and end calls still run, so a test can look at an empty canvas pass.
	if (!p_items.empty()) {
		canvas->canvas_render_items(p_items[0], 0, p_canvas_modulate, nullptr, Transform2D());
	}
	canvas->canvas_render_items_end();
	canvas->canvas_end();
	driver->set_current_render_target(RID());
	driver->end_frame(false);
}

RasterizerCanvas::Item *GLDriverTest::new_item() {
	RasterizerCanvas::Item *item = memnew(RasterizerCanvas::Item);
	item->final_transform = Transform2D();
	// The fixture owns the item and deletes it in TearDown; a test must not.
	items.push_back(item);
	return item;
}

// Returned so that a test can set further fields before drawing; the command is allocated through
// the item.
RasterizerCanvas::Item::CommandRect *GLDriverTest::add_rect(RasterizerCanvas::Item *p_item, const Rect2 &p_rect, const Color &p_color, RID p_texture) {
	RasterizerCanvas::Item::CommandRect *rect = p_item->alloc_command<RasterizerCanvas::Item::CommandRect>();
	rect->rect = p_rect;
	rect->modulate = p_color;
	rect->texture = p_texture;
	return rect;
}

// The size must be that of the target, as it is not checked here. Row 0 of the result is the top
// row.
std::vector<Pixel> GLDriverTest::read_target(RID p_target, int p_width, int p_height) {
	RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.get_or_null(p_target);
	// A target cleared but never drawn to may still owe its clear; read without this, it would
	// show its former contents.
	storage->render_target_serve_owed_clear(rt);
	std::vector<uint8_t> bytes(size_t(p_width) * p_height * 4);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.ReadPixels(0, 0, p_width, p_height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	std::vector<Pixel> out(size_t(p_width) * p_height);
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			// GL rows run bottom-up; the canvas's run top-down.
			const uint8_t *p = &bytes[(size_t(p_height - 1 - y) * p_width + x) * 4];
			// In a target 2 wide and 4 high, the pixel at x 1, y 0 comes from GL row 3, texel 7,
			// byte 28.
			out[size_t(y) * p_width + x] = { p[0], p[1], p[2], p[3] };
		}
	}
	return out;
}

// p_rgba holds four bytes per pixel without padding, so a 2x2 texture takes 16. The fixture does
// not record the returned texture.
RID GLDriverTest::make_texture(int p_width, int p_height, const std::vector<uint8_t> &p_rgba, uint32_t p_flags) {
	PoolVector<uint8_t> data;
	data.resize(int(p_rgba.size()));
	{
		// The inner block ends the write access before the image is given the data.
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), p_rgba.data(), p_rgba.size());
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8, data);
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, p_width, p_height, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, p_flags);
	storage->texture_set_data(texture, image, 0);
	return texture;
}
