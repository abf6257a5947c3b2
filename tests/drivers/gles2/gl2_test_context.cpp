/*
 * Keeps one GLX context for the whole test program and builds a fresh GLES2 driver on it for each
 * test. The first call to ensure() opens the display, window and context, and the outcome, good or
 * bad, is remembered in the gl2_* variables. SetUp then needs that context, a ProjectSettings and
 * an error capture in place before it creates the driver. GL debug messages enter the engine's
 * error reports under a "GL ERROR" prefix, and TearDown searches the captured reports for that
 * prefix. The remaining helpers make targets and textures, read pixels back and run an external
 * GLSL checker.
 */
#include "tests/drivers/gles2/gl2_test_context.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "tests/support/test_os.h"

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
Display *gl2_display = nullptr;
Window gl2_window = 0;
GLXContext gl2_context = nullptr;
bool gl2_tried = false;
bool gl2_made = false;
std::string gl2_reason = "not tried";

// Stops at the first step that fails and leaves its cause in gl2_reason, which is the text a
// skipped test prints.
bool _gl2_make_context() {
	if (!getenv("DISPLAY")) {
		gl2_reason = "no DISPLAY (run through scripts/test.sh)";
		return false;
	}
	gl2_display = XOpenDisplay(nullptr);
	if (!gl2_display) {
		gl2_reason = "the X display does not open";
		return false;
	}
	static const int attribs[] = { GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
		GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, True, None };
	int count = 0;
	GLXFBConfig *configs = glXChooseFBConfig(gl2_display, DefaultScreen(gl2_display), attribs, &count);
	if (!configs || count == 0) {
		gl2_reason = "no RGBA8 frame buffer config";
		return false;
	}
	GLXFBConfig config = configs[0];
	XFree(configs);
	XVisualInfo *vi = glXGetVisualFromFBConfig(gl2_display, config);
	XSetWindowAttributes swa = {};
	// X wants a colormap of the window's own visual when that visual is not the parent's; without
	// it XCreateWindow can fail with BadMatch.
	swa.colormap = XCreateColormap(gl2_display, RootWindow(gl2_display, vi->screen), vi->visual, AllocNone);
	gl2_window = XCreateWindow(gl2_display, RootWindow(gl2_display, vi->screen), 0, 0, GL2TestContext::window_width(), GL2TestContext::window_height(), 0, vi->depth, InputOutput, vi->visual, CWColormap, &swa);
	XFree(vi);
	typedef GLXContext (*CreateContextAttribs)(Display *, GLXFBConfig, GLXContext, Bool, const int *);
	CreateContextAttribs create = (CreateContextAttribs)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
	// What the platform asks for the 2.1 driver: a 2.1 context, which Mesa
	// answers with its compatibility profile.
	static const int context_attribs[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, 2, GLX_CONTEXT_MINOR_VERSION_ARB, 1, None };
	gl2_context = create ? create(gl2_display, config, nullptr, True, context_attribs) : nullptr;
	// The context has to be current before the viability check below, since GL calls act on the
	// calling thread's current context.
	if (!gl2_context || !glXMakeCurrent(gl2_display, gl2_window, gl2_context)) {
		gl2_reason = "no OpenGL 2.1 context";
		return false;
	}
	if (RasterizerGLES2::is_viable() != OK) {
		gl2_reason = "the GLES2 driver is not viable here";
		return false;
	}
	return true;
}

// Set only when SetUp had to make the ProjectSettings itself, so TearDown deletes that one and
// leaves a singleton made elsewhere alone.
ProjectSettings *gl2_settings = nullptr;
} // namespace

bool GL2TestContext::ensure() {
	// Marked as tried before the attempt, so a failure is kept too: later tests skip at once with
	// the same reason.
	if (!gl2_tried) {
		gl2_tried = true;
		gl2_made = _gl2_make_context();
	}
	return gl2_made;
}

const char *GL2TestContext::failure_reason() {
	return gl2_reason.c_str();
}

::testing::AssertionResult pixel2_near(const Pixel2 &p_actual, const Pixel2 &p_expected, int p_tolerance) {
	// Signed differences, checked both ways: with 255 expected and a tolerance of 2, 253 passes
	// and 252 fails.
	const int d[4] = { p_actual.r - p_expected.r, p_actual.g - p_expected.g, p_actual.b - p_expected.b, p_actual.a - p_expected.a };
	for (int i = 0; i < 4; i++) {
		if (d[i] > p_tolerance || d[i] < -p_tolerance) {
			return ::testing::AssertionFailure() << "pixel (" << p_actual.r << ", " << p_actual.g << ", " << p_actual.b << ", " << p_actual.a
												 << ") expected (" << p_expected.r << ", " << p_expected.g << ", " << p_expected.b << ", " << p_expected.a << ") ±" << p_tolerance;
		}
	}
	return ::testing::AssertionSuccess();
}

namespace {
void APIENTRY _gl2_test_debug(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar *message, const void *user) {
	// Performance hints and general notices are not errors, so they must not reach the capture and
	// fail a test.
	if (type == GL_DEBUG_TYPE_PERFORMANCE || type == GL_DEBUG_TYPE_OTHER) {
		return;
	}
	_err_print_error("_gl_debug_print", __FILE__, __LINE__, String("GL ERROR: ") + String(message));
}
} // namespace

void GLES2DriverTest::SetUp() {
	// The skip returns from SetUp here, so driver stays null and TearDown has nothing to undo.
	GL2_TEST_REQUIRE_CONTEXT();
	if (!ProjectSettings::get_singleton()) {
		gl2_settings = memnew(ProjectSettings);
		gl2_settings->set("rendering/limits/time/time_rollover_secs", 3600);
	}
	// The rendering server declares this one; the 3D renderer's set-up
	// sizes its directional shadow map from it.
	if (!ProjectSettings::get_singleton()->has_setting("rendering/quality/directional_shadow/size")) {
		ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 1024);
	}
	// The cast holds only if the test program installed a TestOS as the OS singleton. The size
	// given matches the real X window.
	static_cast<TestOS *>(OS::get_singleton())->window_size = Size2(GL2TestContext::window_width(), GL2TestContext::window_height());
	// In place before the driver exists, so that reports from its construction and initialize()
	// are captured as well.
	errors = new ErrorCapture();
	const GLFunctions &gl = GLLoader::gl;
	// Makes GL call the callback inside the call that caused the message, on the same thread, so a
	// report comes before the next statement of the test.
	gl.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
	gl.DebugMessageCallback(_gl2_test_debug, nullptr);
	gl.Enable(GL_DEBUG_OUTPUT);
	driver = static_cast<RasterizerGLES2 *>(memnew(RasterizerGLES2));
	driver->initialize();
	storage = driver->storage;
	canvas = driver->canvas;
	driver->begin_frame(0.016);
}

void GLES2DriverTest::TearDown() {
	if (!driver) {
		return;
	}
	// Asked before the driver is deleted, so an error flag here comes from the test and not from
	// the clean-up.
	EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_NO_ERROR));
	memdelete(driver);
	driver = nullptr;
	// Runs after the deletion, so GL errors reported while the driver frees its objects fail the
	// test too.
	for (const CapturedError &e : errors->errors) {
		EXPECT_EQ(e.error.find("GL ERROR"), std::string::npos) << e.error;
	}
	delete errors;
	errors = nullptr;
	if (gl2_settings) {
		memdelete(gl2_settings);
		gl2_settings = nullptr;
	}
}

RID GLES2DriverTest::make_target(int p_width, int p_height, bool p_transparent) {
	const RID rt = storage->render_target_create();
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT, p_transparent);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D, true);
	storage->render_target_set_size(rt, p_width, p_height);
	return rt;
}

// Leaves framebuffer 0 bound, whatever was bound before, so a test that goes on drawing must bind
// its target again.
std::vector<Pixel2> GLES2DriverTest::read_fbo(GLuint p_fbo, int p_width, int p_height) {
	std::vector<uint8_t> bytes(size_t(p_width) * p_height * 4);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	// The window is double buffered and nothing here swaps it, so what was drawn is in the back
	// buffer.
	if (p_fbo == 0) {
		gl.ReadBuffer(GL_BACK);
	}
	// Rows are packed without padding, which the size of bytes and the index sum below rely on.
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.ReadPixels(0, 0, p_width, p_height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	std::vector<Pixel2> out(size_t(p_width) * p_height);
	// At a height of 8, output row 0 comes from GL row 7 and output row 7 from GL row 0.
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			// GL rows run bottom-up; the canvas's run top-down.
			const uint8_t *p = &bytes[(size_t(p_height - 1 - y) * p_width + x) * 4];
			out[size_t(y) * p_width + x] = { p[0], p[1], p[2], p[3] };
		}
	}
	return out;
}

RID GLES2DriverTest::make_texture(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_bytes, uint32_t p_flags) {
	PoolVector<uint8_t> data;
	data.resize(int(p_bytes.size()));
	{
		// The inner block ends the write access before data is handed to the image.
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), p_bytes.data(), p_bytes.size());
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, p_format, data);
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, p_width, p_height, 0, p_format, RedoruRezize::TEXTURE_TYPE_2D, p_flags);
	storage->texture_set_data(texture, image, 0);
	return texture;
}

std::string gl2_validate_glsl(const String &p_source, bool p_fragment) {
	char path[] = "/tmp/qv_gles2_XXXXXX";
	const int fd = mkstemp(path);
	if (fd < 0) {
		return "no temporary file";
	}
	close(fd);
	// The validator tells the stage from the file's extension. The name mkstemp reserved has none,
	// so the source goes to a second file beside it, and both are removed at the end.
	const std::string file = std::string(path) + (p_fragment ? ".frag" : ".vert");
	FILE *f = fopen(file.c_str(), "wb");
	const CharString utf8 = p_source.utf8();
	fwrite(utf8.get_data(), 1, utf8.length(), f);
	fclose(f);
	const std::string command = "glslangValidator " + file + " 2>&1";
	FILE *pipe = popen(command.c_str(), "r");
	std::string out;
	char buffer[512];
	// Reads until the output ends, so the checker cannot block on a full pipe before pclose waits
	// for it.
	while (pipe && fgets(buffer, sizeof(buffer), pipe)) {
		out += buffer;
	}
	const int status = pipe ? pclose(pipe) : -1;
	unlink(file.c_str());
	unlink(path);
	return status == 0 ? std::string() : out;
}

bool gl2_has_glslang() {
	// The shell returns a non-zero status when it cannot find the program, so a missing tool gives
	// false.
	return system("glslangValidator --version > /dev/null 2>&1") == 0;
}
