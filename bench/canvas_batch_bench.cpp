// The 2D batcher against the alternatives a user would pick for many
// sprites: a plain GL loop of one draw call per rect, SDL2's OpenGL
// renderer (SDL_RenderCopy per sprite, its own batching on) and SFML's
// VertexArray (one array per texture); and the OpenGL 2.1 driver's canvas
// (a 2.1 context on the same window) beside the 3.3 one. Every row
// draws N textured sprites into a 1280×720 RGBA8 target with vsync off and
// waits for the GPU (glFinish), so the rows time the same frame; the "Fill"
// row times the batcher's CPU side alone (per sprite: the aim is < 100 ns).
// Sprites are 16×16 (CPU-bound) or 64×64 (fill-bound).
//
// Needs an X display (scripts/bench.sh under Xvfb); rows skip without one.

#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "tests/support/test_os.h"

// SFML first: Xlib's None macro would break its headers.
#ifdef QV_BENCH_SFML
#include <SFML/Graphics.hpp>
#endif
#include <GL/glx.h>
#ifdef QV_BENCH_SDL2
#include <SDL2/SDL.h>
#endif
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Size in pixels of the window and of each row's render target. Sprite sizes must stay below H,
// since sprite_pos takes a remainder by W - p_size and H - p_size.
const int W = 1280, H = 720;

// One connection, window and 3.3 context shared by the rows that call make_context. They are
// created once and kept until the process ends, so a row must leave them usable for the next.
Display *display = nullptr;
Window window = 0;
GLXContext context = nullptr;

// Needs an open display. The returned array belongs to the caller, who releases it with XFree.
// Both contexts take entry 0 of the same list, which keeps the 2.1 context compatible with the
// window made for the 3.3 one.
GLXFBConfig *choose_configs(int &r_count) {
	static const int attribs[] = { GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DOUBLEBUFFER, True, None };
	return glXChooseFBConfig(display, DefaultScreen(display), attribs, &r_count);
}

// A context of the version (a core profile from 3.2 on) on p_config.
GLXContext create_context(GLXFBConfig p_config, int p_major, int p_minor) {
	typedef GLXContext (*Create)(Display *, GLXFBConfig, GLXContext, Bool, const int *);
	// The function is a GLX extension, so it is looked up at run time. A null lookup gives a null
	// context, which both callers test for.
	Create create = (Create)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
	// 3.3 asks for core and 2.1 for compatibility; GLX ignores the profile for versions below 3.2.
	const int profile = p_major >= 3 ? GLX_CONTEXT_CORE_PROFILE_BIT_ARB : GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB;
	const int ca[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, p_major, GLX_CONTEXT_MINOR_VERSION_ARB, p_minor, GLX_CONTEXT_PROFILE_MASK_ARB, profile, None };
	// No share context is passed, so textures, buffers and programs made in one context do not
	// exist in the other. A driver must be torn down in the context it was set up in.
	return create ? create(display, p_config, nullptr, True, ca) : nullptr;
}

// Tries the setup once and remembers the outcome, so after a failure later rows skip at once. On
// success the 3.3 context is current on return.
bool make_context() {
	static bool tried = false, ok = false;
	if (tried) {
		if (ok) {
			// The 2.1, SDL and SFML rows make contexts of their own current, so a repeated call
			// has to bind this one again.
			glXMakeCurrent(display, window, context);
		}
		return ok;
	}
	tried = true;
	display = XOpenDisplay(nullptr);
	if (!display) {
		return false;
	}
	int count = 0;
	GLXFBConfig *configs = choose_configs(count);
	if (!configs || !count) {
		return false;
	}
	XVisualInfo *vi = glXGetVisualFromFBConfig(display, configs[0]);
	XSetWindowAttributes swa = {};
	// A window whose visual differs from its parent's cannot inherit the parent's colormap, so one
	// is made for the chosen visual.
	swa.colormap = XCreateColormap(display, RootWindow(display, vi->screen), vi->visual, AllocNone);
	// The window is never mapped. It is there to give the contexts a drawable to be current on,
	// while the rows draw into their own targets.
	window = XCreateWindow(display, RootWindow(display, vi->screen), 0, 0, W, H, 0, vi->depth, InputOutput, vi->visual, CWColormap, &swa);
	context = create_context(configs[0], 3, 3);
	XFree(vi);
	XFree(configs);
	// The order counts: is_viable is asked only once the context is current. The naive row calls
	// through GLLoader::gl after nothing but this function.
	ok = context && glXMakeCurrent(display, window, context) && RasterizerGLES3::is_viable() == OK;
	return ok;
}

// A 2.1 context (what the fallback driver runs on) on the same window.
bool make_gles2_context() {
	// Same once-only scheme as make_context, which it calls first because the display and window
	// come from there. The static context_21 lives as long as the process.
	static bool tried = false, ok = false;
	static GLXContext context_21 = nullptr;
	if (!tried) {
		tried = true;
		if (!make_context()) {
			return false;
		}
		int count = 0;
		GLXFBConfig *configs = choose_configs(count);
		if (!configs || !count) {
			return false;
		}
		context_21 = create_context(configs[0], 2, 1);
		XFree(configs);
		ok = context_21 && glXMakeCurrent(display, window, context_21) && RasterizerGLES2::is_viable() == OK;
	}
	// Binds on each successful call, because the previous row normally left the 3.3 context
	// current.
	return ok && glXMakeCurrent(display, window, context_21);
}

// The sprite positions of frame p_frame: moved every frame, spread over the target.
void sprite_pos(int p_index, int p_frame, int p_size, float &r_x, float &r_y) {
	// Depends on index, frame and size alone, so different renderers get the same layout. Index 40
	// in frame 0 at size 16 gives x = 1480 % 1264 = 216 and y = 3640 % 704 = 120. The remainder
	// keeps the whole sprite inside the target.
	r_x = float((p_index * 37 + p_frame * 3) % (W - p_size));
	r_y = float((p_index * 91 + p_frame * 5) % (H - p_size));
}

// ---- ours ----

template <class T_DRIVER>
struct Ours {
	// Set only when setup had to create the singleton, so teardown deletes nothing that somebody
	// else owns.
	ProjectSettings *settings = nullptr;
	T_DRIVER *driver = nullptr;
	RID target;
	// Room for four, so p_textures must be 1 to 4. Unused entries stay invalid and teardown passes
	// over them.
	RID textures[4];
	// Owned here and deleted in teardown. The items are also chained through next, with items[0]
	// as the head that frame() hands to the canvas.
	std::vector<RasterizerCanvas::Item *> items;

	// Needs the driver's context to be current. p_count must be at least 1, because frame() reads
	// items[0].
	void setup(int p_count, int p_size, int p_textures) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		driver = memnew(T_DRIVER);
		driver->initialize();
		target = driver->storage->render_target_create();
		driver->storage->render_target_set_size(target, W, H);
		for (int t = 0; t < p_textures; t++) {
			PoolVector<uint8_t> data;
			data.resize(p_size * p_size * 4);
			{
				// The inner block ends the write access before the data is handed to the image.
				PoolVector<uint8_t>::Write w = data.write();
				for (int i = 0; i < p_size * p_size * 4; i++) {
					// The cast wraps at 256, which gives each texture its own pattern: byte 100 is
					// 300 - 256 = 44 in texture 0 and 400 - 256 = 144 in texture 1.
					w[i] = uint8_t(i * (t + 3));
				}
			}
			Ref<Image> image;
			image.instance();
			image->create(p_size, p_size, false, Image::FORMAT_RGBA8, data);
			textures[t] = driver->storage->texture_create();
			driver->storage->texture_allocate(textures[t], p_size, p_size, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
			driver->storage->texture_set_data(textures[t], image, 0);
		}
		for (int i = 0; i < p_count; i++) {
			RasterizerCanvas::Item *item = memnew(RasterizerCanvas::Item);
			RasterizerCanvas::Item::CommandRect *rect = item->alloc_command<RasterizerCanvas::Item::CommandRect>();
			rect->rect = Rect2(0, 0, p_size, p_size);
			rect->modulate = Color(1, 1, 1, 1);
			// Textures go round in turn. With four of them no two neighbouring sprites share one,
			// the hard case for batching in draw order; with one texture all sprites share it.
			rect->texture = textures[i % p_textures];
			if (!items.empty()) {
				// The canvas receives only the first item, so a sprite left out of this chain
				// would not be drawn.
				items.back()->next = item;
			}
			items.push_back(item);
		}
	}
	// Runs inside the timed loop, so the rows include the cost of placing the sprites, as the
	// other renderers' loops do. p_size must be the size given to setup.
	void move(int p_frame, int p_size) {
		for (size_t i = 0; i < items.size(); i++) {
			float x, y;
			sprite_pos(int(i), p_frame, p_size, x, y);
			// The rect command stays at the origin with its size; only the transform carries the
			// position, so the command is never rebuilt.
			items[i]->final_transform = Transform2D(0, Vector2(x, y));
			// As the rendering server leaves it: what reordering reads.
			items[i]->global_rect_cache = Rect2(x, y, p_size, p_size);
		}
	}
	// Draws one whole frame of the item chain with no lights (the null arguments). The begin and
	// end calls must stay paired and in this order.
	void frame() {
		driver->begin_frame(0.016);
		driver->set_current_render_target(target);
		driver->clear_render_target(Color(0, 0, 0, 1));
		// The canvas type differs between the two drivers, hence auto.
		auto *canvas = driver->canvas;
		canvas->canvas_begin();
		canvas->canvas_render_items_begin(Color(1, 1, 1, 1), nullptr, Transform2D());
		canvas->canvas_render_items(items[0], 0, Color(1, 1, 1, 1), nullptr, Transform2D());
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		driver->set_current_render_target(RID());
		// Blocks until the GPU has finished, so the measured time covers the drawing and not just
		// the submission of commands.
		GLLoader::gl.Finish();
	}
	// Order matters: target and textures are freed while the storage still exists, then the driver
	// is finalized and deleted, and the settings go last. The context used in setup must still be
	// current.
	void teardown() {
		for (RasterizerCanvas::Item *item : items) {
			memdelete(item);
		}
		items.clear();
		driver->storage->free(target);
		for (RID t : textures) {
			if (t.is_valid()) {
				driver->storage->free(t);
			}
		}
		driver->finalize();
		memdelete(driver);
		if (settings) {
			memdelete(settings);
			settings = nullptr;
		}
	}
};

// Body shared by the 3.3 and 2.1 rows. The arguments are sprite count, sprite size and texture
// count, in the order sprite_args supplies them. The caller has already made the right context
// current.
template <class T_DRIVER>
void canvas_batched_rows(benchmark::State &state) {
	const int count = int(state.range(0)), size = int(state.range(1)), textures = int(state.range(2));
	Ours<T_DRIVER> ours;
	ours.setup(count, size, textures);
	int frame = 0;
	ours.move(frame, size);
	ours.frame(); // compiles the program variant
	for (auto _ : state) {
		ours.move(++frame, size);
		ours.frame();
	}
	// The counter is read after one further begin_frame with nothing drawn in between, the same
	// order as in the lit row.
	ours.driver->begin_frame(0.016);
	state.counters["draws"] = ours.driver->storage->get_render_info(RedoruRezize::INFO_2D_DRAW_CALLS_IN_FRAME);
	ours.teardown();
}

void BM_Canvas_Batched(benchmark::State &state) {
	if (!make_context()) {
		// SkipWithError only marks the row as skipped and does not leave the function, so the
		// return is needed.
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	canvas_batched_rows<RasterizerGLES3>(state);
}

void BM_GLES2_Canvas_Batched(benchmark::State &state) {
	if (!make_gles2_context()) {
		state.SkipWithError("no X display with an OpenGL 2.1 context");
		return;
	}
	// Setup and teardown both happen inside this call, so the driver's GL objects are freed while
	// the 2.1 context is still current.
	canvas_batched_rows<RasterizerGLES2>(state);
	// Back to the 3.3 context the other rows draw in.
	make_context();
}

// Lit items: many small items in the top half of the target under many
// lights (items, lights, lit): with lit 0 the lights sit in the bottom half,
// so every item asks about every light and no pass is drawn; with lit 1 they
// spread over both halves and some items are lit. The main thread's CPU time
// is mostly finding each item's lights (the GPU waits in glFinish, off this
// thread); the rows of the build before a change and after it are read side
// by side.
void BM_Canvas_LitJoin(benchmark::State &state) {
	if (!make_context()) {
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	const int count = int(state.range(0)), light_count = int(state.range(1));
	const bool lit = state.range(2) != 0;
	const int size = 8, light_size = 64;
	Ours<RasterizerGLES3> ours;
	ours.setup(count, size, 1);
	for (int i = 0; i < count; i++) {
		RasterizerCanvas::Item *item = ours.items[size_t(i)];
		// The remainder by H / 2 - size = 352 keeps y at 351 or less, so an 8-pixel item ends at
		// 359 at the lowest, inside the top half.
		const Vector2 at(float((i * 37) % (W - size)), float((i * 91) % (H / 2 - size)));
		item->final_transform = Transform2D(0, at);
		item->global_rect_cache = Rect2(at, Size2(size, size));
	}
	RasterizerCanvasGLES3 *canvas = ours.driver->canvas;
	RasterizerStorageGLES3 *storage = ours.driver->storage;
	const RID light_texture = storage->texture_create();
	{
		PoolVector<uint8_t> data;
		data.resize(light_size * light_size * 4);
		// The write access is a temporary that ends with this statement, before the image takes
		// the data. All bytes at 255 make an opaque white light texture.
		memset(data.write().ptr(), 255, size_t(data.size()));
		Ref<Image> image;
		image.instance();
		image->create(light_size, light_size, false, Image::FORMAT_RGBA8, data);
		storage->texture_allocate(light_texture, light_size, light_size, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
		storage->texture_set_data(light_texture, image, 0);
	}
	// Sized once and never grown: next_ptr and the canvas calls use addresses of its elements,
	// which a reallocation would leave dangling.
	std::vector<RasterizerCanvas::Light> lights(static_cast<size_t>(light_count));
	for (int i = 0; i < light_count; i++) {
		RasterizerCanvas::Light &light = lights[size_t(i)];
		light.mode = RedoruRezize::CANVAS_LIGHT_MODE_ADD;
		light.texture = light_texture;
		light.color = Color(0.02f, 0.02f, 0.02f, 1);
		// Unlit, y is 360 + 64 + (0 to 295), so 424 to 719. A light reaches 32 pixels up from its
		// centre, to 392 at the highest, and the items end at 359, so nothing overlaps. Lit, y
		// covers the full height, 0 to 719.
		const float y = lit ? float((i * 127) % H) : float(H / 2 + light_size + (i * 127) % (H / 2 - light_size));
		light.xform.elements[2] = Vector2(float((i * 211) % W), y);
		// Centred on the light's origin, -32 to 32 on both axes; the position comes from xform.
		light.rect_cache = Rect2(-light_size / 2, -light_size / 2, light_size, light_size);
		// No rendering server runs here, so the derived fields are filled by hand, and before
		// light_internal_update is given the light.
		light.xform_cache = light.xform;
		// Takes canvas positions into the light's own space: for unlit light 1, at (211, 551),
		// that point becomes (0, 0).
		light.light_shader_xform = light.xform.affine_inverse();
		light.light_shader_pos = light.xform[2];
		light.next_ptr = i + 1 < light_count ? &lights[size_t(i) + 1] : nullptr;
		// Owned by this row and released after the loop, while the canvas still exists.
		light.light_internal = canvas->light_internal_create();
		canvas->light_internal_update(light.light_internal, &light);
	}
	// With no lights the vector is empty and has no element 0 to point at, so the list is null.
	RasterizerCanvas::Light *first = light_count ? &lights[0] : nullptr;
	// Same sequence as Ours::frame, except that the light list goes to both
	// canvas_render_items_begin and canvas_render_items. The items stand still, so each frame
	// repeats the same light search.
	auto frame = [&]() {
		ours.driver->begin_frame(0.016);
		ours.driver->set_current_render_target(ours.target);
		ours.driver->clear_render_target(Color(0, 0, 0, 1));
		canvas->canvas_begin();
		canvas->canvas_render_items_begin(Color(1, 1, 1, 1), first, Transform2D());
		canvas->canvas_render_items(ours.items[0], 0, Color(1, 1, 1, 1), first, Transform2D());
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		ours.driver->set_current_render_target(RID());
		GLLoader::gl.Finish();
	};
	frame(); // compiles the program variants
	for (auto _ : state) {
		frame();
	}
	state.SetItemsProcessed(state.iterations() * count);
	ours.driver->begin_frame(0.016);
	state.counters["draws"] = storage->get_render_info(RedoruRezize::INFO_2D_DRAW_CALLS_IN_FRAME);
	// Light data and light texture are not known to Ours, so they must be freed before teardown
	// deletes the driver.
	for (RasterizerCanvas::Light &light : lights) {
		canvas->light_internal_free(light.light_internal);
	}
	storage->free(light_texture);
	ours.teardown();
}

// The batcher's own work for one frame of sprites: filling vertices, no GL.
struct FillOnly : public RasterizerCanvasBatcher<FillOnly, RasterizerStorageGLES3> {
	// Running total over all runs, which gives the filled vertices a visible use. It may wrap; the
	// benchmark reads it only to keep the work alive.
	uint32_t flushed = 0;
	void batch_set_clip_ignore(const RasterizerCanvas::Item *, bool) {}
	// Stands where a driver would upload and draw: it only counts the vertices waiting in the
	// buffer.
	void render_batches() { flushed += bdata.vertex_count; }
	void batch_draw_geometry(const RasterizerCanvas::Item *, const Transform2D &, const Color &, const RasterizerCanvas::Item::Command *) {}
	void batch_draw_single_rect(const RasterizerCanvas::Item *, const Transform2D &, const Color &, const RasterizerCanvas::Item::CommandRect *) {}
	bool batch_draw_streamed(const RasterizerCanvas::Item *, const Transform2D &, const Color &, const RasterizerCanvas::Item::Command *) { return false; }
	void batch_draw_command(const RasterizerCanvas::Item *, const Transform2D &, const Color &, const RasterizerCanvas::Item::Command *) {}
	// The sprites have no texture: no storage record to measure.
	const RasterizerStorageGLES3::Texture *batch_storage_texture(RID) const { return nullptr; }
	bool batch_npot_repeat() const { return true; }
	bool batch_item_sends_transforms() const { return false; }
	bool batch_item_skeleton() const { return false; }
	bool batch_skeleton_exists(RID) const { return false; }
	void batch_set_extra_matrix(const Transform2D &) {}
	// Walks the vector rather than the next chain, so the items need no linking. It fills every
	// sprite with a white modulate, then flushes.
	void run(const std::vector<RasterizerCanvas::Item *> &p_items) {
		const size_t n = p_items.size();
		for (size_t i = 0; i < n; i++) {
			// Each item far enough into the list is announced at distances 12, 8 and 4 before it
			// is filled. Near the end the missing ones are null: with 10,000 items and i = 9990, i
			// + 12 is past the end, while 9998 and 9994 are still passed.
			batch_prefetch_ahead(i + 12 < n ? p_items[i + 12] : nullptr, i + 8 < n ? p_items[i + 8] : nullptr, i + 4 < n ? p_items[i + 4] : nullptr);
			batch_fill_item(p_items[i], Color(1, 1, 1, 1));
		}
		// Ends the frame, so that sprites still waiting in the buffer are counted in this run and
		// not carried into the next.
		batch_flush();
	}
	int batch_item_formats() const { return BFVF_REGULAR; }
	FillOnly() { batch_initialize(); }
};

// Makes no GL call and asks for no context, so unlike the drawing rows it does not check for a
// display.
void BM_Canvas_Fill(benchmark::State &state) {
	const int count = int(state.range(0));
	// Null when a singleton already exists, so the delete at the end removes only what was made
	// here.
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	std::vector<RasterizerCanvas::Item *> items;
	for (int i = 0; i < count; i++) {
		RasterizerCanvas::Item *item = memnew(RasterizerCanvas::Item);
		RasterizerCanvas::Item::CommandRect *rect = item->alloc_command<RasterizerCanvas::Item::CommandRect>();
		rect->rect = Rect2(0, 0, 16, 16);
		rect->modulate = Color(1, 1, 1, 1);
		float x, y;
		sprite_pos(i, 0, 16, x, y);
		item->final_transform = Transform2D(0, Vector2(x, y));
		items.push_back(item);
	}
	FillOnly fill;
	for (auto _ : state) {
		fill.run(items);
		benchmark::DoNotOptimize(fill.flushed);
	}
	// Makes the rate count sprites: 10,000 sprites in 1 ms is 100 ns each.
	state.SetItemsProcessed(state.iterations() * count);
	for (RasterizerCanvas::Item *item : items) {
		memdelete(item);
	}
	if (settings) {
		memdelete(settings);
	}
}

// ---- a naive GL loop: one uniform update and one draw call per sprite ----

const char *NAIVE_VS = "#version 330\nlayout(location=0) in vec2 v; uniform vec4 r; uniform vec2 s; out vec2 uv;\n"
					   "void main() { uv = v; vec2 p = r.xy + r.zw * v; gl_Position = vec4(p.x * s.x - 1.0, 1.0 - p.y * s.y, 0.0, 1.0); }\n";
const char *NAIVE_FS = "#version 330\nuniform sampler2D t; in vec2 uv; out vec4 c; void main() { c = texture(t, uv); }\n";

// The baseline without any batching: it binds a texture and sets a uniform for each sprite, even
// when the texture is the one already bound.
void BM_GL_NaivePerSprite(benchmark::State &state) {
	if (!make_context()) {
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	const int count = int(state.range(0)), size = int(state.range(1)), ntex = int(state.range(2));
	// Four texture names at most; only the first ntex are created, used and deleted.
	GLuint fbo, color, vbo, vao, tex[4];
	gl.GenFramebuffers(1, &fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	gl.GenTextures(1, &color);
	gl.BindTexture(GL_TEXTURE_2D, color);
	// The null pointer allocates storage without contents. This texture is only drawn into, so it
	// gets no filter settings.
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
	std::vector<uint8_t> pixels(size_t(size) * size * 4, 200);
	gl.GenTextures(ntex, tex);
	for (int t = 0; t < ntex; t++) {
		gl.BindTexture(GL_TEXTURE_2D, tex[t]);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		// The default minifying filter expects mipmaps. With level 0 alone the texture would be
		// incomplete and would not sample its pixels.
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	}
	// Corners of a unit square in fan order. The vertex shader uses them twice, scaled to the
	// sprite's rect as the position and unchanged as the texture coordinate.
	const float quad[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
	gl.GenBuffers(1, &vbo);
	gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	gl.EnableVertexAttribArray(0);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
	GLuint program = gl.CreateProgram();
	const char *sources[2] = { NAIVE_VS, NAIVE_FS };
	const GLenum stages[2] = { GL_VERTEX_SHADER, GL_FRAGMENT_SHADER };
	for (int i = 0; i < 2; i++) {
		GLuint s = gl.CreateShader(stages[i]);
		gl.ShaderSource(s, 1, &sources[i], nullptr);
		gl.CompileShader(s);
		gl.AttachShader(program, s);
		// While attached, the shader is only marked for deletion; it goes away with the program.
		gl.DeleteShader(s);
	}
	gl.LinkProgram(program);
	gl.UseProgram(program);
	// Scale from pixels to clip space: x = 640 gives 640 * 2 / 1280 - 1 = 0, the middle. The
	// shader subtracts y from 1, so pixel row 0 is at the top.
	gl.Uniform2f(gl.GetUniformLocation(program, "s"), 2.0f / W, 2.0f / H);
	const GLint rect = gl.GetUniformLocation(program, "r");
	gl.Viewport(0, 0, W, H);
	gl.Enable(GL_BLEND);
	gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	int frame = 0;
	for (auto _ : state) {
		// Counts from 1 in the timed loop, like the batched rows, so the same iteration draws the
		// same positions.
		frame++;
		gl.ClearColor(0, 0, 0, 1);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		for (int i = 0; i < count; i++) {
			float x, y;
			sprite_pos(i, frame, size, x, y);
			gl.BindTexture(GL_TEXTURE_2D, tex[i % ntex]);
			gl.Uniform4f(rect, x, y, float(size), float(size));
			gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		}
		gl.Finish();
	}
	// The context outlives this row, so the objects are unbound before they are deleted; a program
	// still in use would only be marked for deletion.
	gl.UseProgram(0);
	gl.DeleteProgram(program);
	gl.BindVertexArray(0);
	gl.DeleteVertexArrays(1, &vao);
	gl.DeleteBuffers(1, &vbo);
	gl.DeleteTextures(ntex, tex);
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	gl.DeleteFramebuffers(1, &fbo);
	gl.DeleteTextures(1, &color);
	state.counters["draws"] = count;
}

// ---- SDL2's OpenGL renderer ----

#ifdef QV_BENCH_SDL2
void BM_SDL2_RenderCopy(benchmark::State &state) {
	// SDL opens its own window and context, so make_context is not called; the variable is checked
	// instead.
	if (!getenv("DISPLAY")) {
		state.SkipWithError("no X display");
		return;
	}
	const int count = int(state.range(0)), size = int(state.range(1)), ntex = int(state.range(2));
	// The renderer reads these hints when it is created, so they must be set before
	// SDL_CreateRenderer.
	SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
	SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
	SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		state.SkipWithError("SDL video does not start");
		return;
	}
	SDL_Window *sdl_window = SDL_CreateWindow("bench", 0, 0, W, H, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
	SDL_Renderer *renderer = sdl_window ? SDL_CreateRenderer(sdl_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) : nullptr;
	if (!renderer) {
		state.SkipWithError("no SDL OpenGL renderer");
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		return;
	}
	// ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie in memory as
	// R, G, B, A, matching the RGBA8 targets of the other rows.
	SDL_Texture *target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, W, H);
	SDL_Texture *tex[4];
	std::vector<uint8_t> pixels(size_t(size) * size * 4, 200);
	for (int t = 0; t < ntex; t++) {
		tex[t] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size, size);
		SDL_UpdateTexture(tex[t], nullptr, pixels.data(), size * 4);
		SDL_SetTextureBlendMode(tex[t], SDL_BLENDMODE_BLEND);
	}
	typedef void (*Finish)();
	// Looked up after the renderer exists, because SDL resolves GL functions for a context it has
	// created.
	Finish finish = (Finish)SDL_GL_GetProcAddress("glFinish");
	SDL_SetRenderTarget(renderer, target);
	int frame = 0;
	for (auto _ : state) {
		frame++;
		SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
		SDL_RenderClear(renderer);
		for (int i = 0; i < count; i++) {
			float x, y;
			sprite_pos(i, frame, size, x, y);
			// The casts lose nothing: sprite_pos returns whole numbers.
			const SDL_Rect dst = { int(x), int(y), size, size };
			SDL_RenderCopy(renderer, tex[i % ntex], nullptr, &dst);
		}
		// With batching on, SDL queues the copies. Without this flush glFinish could return before
		// they were even sent, and their cost would be missing from the frame.
		SDL_RenderFlush(renderer);
		finish();
	}
	// Textures go before the renderer, since destroying a renderer also frees the textures that
	// belong to it.
	for (int t = 0; t < ntex; t++) {
		SDL_DestroyTexture(tex[t]);
	}
	SDL_DestroyTexture(target);
	SDL_DestroyRenderer(renderer);
	SDL_DestroyWindow(sdl_window);
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

#else
// Keeps the name defined when SDL2 is absent, so the registration and the ratio below still
// compile and the row reports why it did not run.
void BM_SDL2_RenderCopy(benchmark::State &state) {
	state.SkipWithError("built without libsdl2-dev (scripts/install-deps.sh --timing)");
}
#endif

// ---- SFML's VertexArray: the sprites of each texture in one array ----

#ifdef QV_BENCH_SFML
void BM_SFML_VertexArray(benchmark::State &state) {
	if (!getenv("DISPLAY")) {
		state.SkipWithError("no X display");
		return;
	}
	const int count = int(state.range(0)), size = int(state.range(1)), ntex = int(state.range(2));
	sf::RenderTexture target;
	if (!target.create(W, H)) {
		state.SkipWithError("SFML makes no render texture");
		return;
	}
	sf::Image image;
	std::vector<uint8_t> pixels(size_t(size) * size * 4, 200);
	image.create(unsigned(size), unsigned(size), pixels.data());
	sf::Texture tex[4];
	// One array per texture, as an SFML user batches: the draw order
	// between textures is not kept (ours keeps it).
	sf::VertexArray arrays[4];
	for (int t = 0; t < ntex; t++) {
		tex[t].loadFromImage(image);
		arrays[t].setPrimitiveType(sf::Triangles);
		// Number of sprites that fall to texture t, times six vertices. With count 10 and ntex 4
		// the arrays hold 3, 3, 2 and 2 sprites, 10 in all.
		arrays[t].resize(size_t((count + ntex - 1 - t) / ntex) * 6);
	}
	typedef void (*Finish)();
	Finish finish = (Finish)glXGetProcAddressARB((const GLubyte *)"glFinish");
	const float s = float(size);
	int frame = 0;
	for (auto _ : state) {
		frame++;
		for (int i = 0; i < count; i++) {
			float x, y;
			sprite_pos(i, frame, size, x, y);
			// i % ntex picks the array and i / ntex the place in it: sprite 9 of 4 textures is in
			// array 1, place 2, vertices 12 to 17.
			sf::Vertex *v = &arrays[i % ntex][size_t(i / ntex) * 6];
			const sf::Vector2f corners[4] = { { x, y }, { x + s, y }, { x + s, y + s }, { x, y + s } };
			// SFML takes texture coordinates in pixels by default, so they run to s and not to 1.
			const sf::Vector2f uvs[4] = { { 0, 0 }, { s, 0 }, { s, s }, { 0, s } };
			// Two triangles per sprite that share the diagonal from corner 0 to corner 2.
			static const int ORDER[6] = { 0, 1, 2, 0, 2, 3 };
			for (int k = 0; k < 6; k++) {
				v[k].position = corners[ORDER[k]];
				v[k].texCoords = uvs[ORDER[k]];
				v[k].color = sf::Color::White;
			}
		}
		target.clear(sf::Color::Black);
		for (int t = 0; t < ntex; t++) {
			target.draw(arrays[t], sf::RenderStates(&tex[t]));
		}
		target.display();
		finish();
	}
	state.counters["draws"] = ntex;
}
#else
void BM_SFML_VertexArray(benchmark::State &state) {
	state.SkipWithError("built without libsfml-dev (scripts/install-deps.sh --timing)");
}
#endif

// Twelve combinations per benchmark. The order count, size, textures is what state.range(0) to
// range(2) read, and no texture count may exceed the four-entry arrays.
void sprite_args(benchmark::internal::Benchmark *b) {
	for (int count : { 1000, 10000, 50000 }) {
		for (int size : { 16, 64 }) {
			for (int textures : { 1, 4 }) {
				b->Args({ count, size, textures });
			}
		}
	}
	// Real time is needed because the wait in glFinish may use no CPU time, which would hide the
	// GPU's share.
	b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_Canvas_Batched)->Apply(sprite_args);
BENCHMARK(BM_GLES2_Canvas_Batched)->Apply(sprite_args);
BENCHMARK(BM_GL_NaivePerSprite)->Apply(sprite_args);
BENCHMARK(BM_SDL2_RenderCopy)->Apply(sprite_args);
BENCHMARK(BM_SFML_VertexArray)->Apply(sprite_args);
// Takes only a count, and is judged on CPU time because no GPU work is involved.
BENCHMARK(BM_Canvas_Fill)->Arg(10000);
// 4,000 items under 48 lights, first with no light reaching an item, then with the lights spread
// over the whole target.
BENCHMARK(BM_Canvas_LitJoin)->Args({ 4000, 48, 0 })->Args({ 4000, 48, 1 })->Unit(benchmark::kMillisecond);

// The names are plain strings, so the compiler does not notice when a benchmark is renamed; change
// both together.
QV_BENCH_RATIO("BM_Canvas_Batched", "BM_GL_NaivePerSprite");
QV_BENCH_RATIO("BM_GLES2_Canvas_Batched", "BM_Canvas_Batched");
QV_BENCH_RATIO("BM_Canvas_Batched", "BM_SDL2_RenderCopy");
QV_BENCH_RATIO("BM_Canvas_Batched", "BM_SFML_VertexArray");
