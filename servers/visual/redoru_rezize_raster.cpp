#include "servers/visual/redoru_rezize_raster.h"

#include "core/object/object.h"
#include "core/os/os.h"
#include "core/string/ustring.h"
#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_scene.h"
#include "servers/visual/redoru_rezize_viewport.h"

#include <type_traits>

int RedoruRezizeRaster::changes = 0;
thread_local bool RedoruRezizeRaster::frame_signals_sent_by_proxy = false;

RasterizerStorage *RedoruRezizeGlobals::storage = nullptr;
RasterizerCanvas *RedoruRezizeGlobals::canvas_render = nullptr;
RasterizerScene *RedoruRezizeGlobals::scene_render = nullptr;
Rasterizer *RedoruRezizeGlobals::rasterizer = nullptr;
RedoruRezizeCanvas *RedoruRezizeGlobals::canvas = nullptr;
RedoruRezizeViewport *RedoruRezizeGlobals::viewport = nullptr;
RedoruRezizeScene *RedoruRezizeGlobals::scene = nullptr;

// The forwarders: operations that return nothing and are not const count
// as a change before they are passed on, whatever the part then does.
#define QV_RS_COUNT(R)                                                                                                                     \
	if (std::is_void<R>::value && !std::is_const<std::remove_pointer_t<decltype(this)>>::value) { \
		changes++;                                                                                                                         \
	}
#define QV_RS_FWD(R, n, P, A, c, m_target) \
	auto RedoruRezizeRaster::n P c -> R {           \
		QV_RS_COUNT(R)                      \
		return m_target->n A;               \
	}
#define QV_RS_FWD_ST(R, n, P, A, c) QV_RS_FWD(R, n, P, A, c, RSG::storage)
#define QV_RS_FWD_CV(R, n, P, A, c) QV_RS_FWD(R, n, P, A, c, RSG::canvas)
#define QV_RS_FWD_VP(R, n, P, A, c) QV_RS_FWD(R, n, P, A, c, RSG::viewport)
#define QV_RS_FWD_SC(R, n, P, A, c) QV_RS_FWD(R, n, P, A, c, RSG::scene)
#define QV_RS_FWD_SR(R, n, P, A, c) QV_RS_FWD(R, n, P, A, c, RSG::scene_render)
#define QV_RS_FWD_F(R, n, P, A, c)
#define QV_RS_FWD_I(R, n, P, A, c)
#define QV_RS_X(f, t, c, R, n, P, A, T) QV_RS_FWD_##t(R, n, P, A, QV_RS_CONST(c))
QV_RS_OPS
#undef QV_RS_X

// ---- the facade's own operations ----

RID RedoruRezizeRaster::directional_light_create() {
	return RSG::storage->light_create(LIGHT_DIRECTIONAL);
}

RID RedoruRezizeRaster::omni_light_create() {
	return RSG::storage->light_create(LIGHT_OMNI);
}

RID RedoruRezizeRaster::spot_light_create() {
	return RSG::storage->light_create(LIGHT_SPOT);
}

void RedoruRezizeRaster::canvas_set_disable_scale(bool p_disable) {
	changes++;
	RSG::canvas->canvas_set_disable_scale(p_disable);
}

void RedoruRezizeRaster::black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {
	black_margin[MARGIN_LEFT] = p_left;
	black_margin[MARGIN_TOP] = p_top;
	black_margin[MARGIN_RIGHT] = p_right;
	black_margin[MARGIN_BOTTOM] = p_bottom;
}

void RedoruRezizeRaster::black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) {
	black_image[MARGIN_LEFT] = p_left;
	black_image[MARGIN_TOP] = p_top;
	black_image[MARGIN_RIGHT] = p_right;
	black_image[MARGIN_BOTTOM] = p_bottom;
}

void RedoruRezizeRaster::free(RID p_rid) {
	if (RSG::storage->free(p_rid)) {
		return;
	}
	if (!p_rid.is_valid()) {
		RSG::scene_render->free(p_rid);
		return;
	}
	if (RSG::canvas->free(p_rid)) {
		return;
	}
	if (RSG::viewport->free(p_rid)) {
		return;
	}
	if (RSG::scene->free(p_rid)) {
		return;
	}
	RSG::scene_render->free(p_rid);
}

void RedoruRezizeRaster::request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata) {
	ERR_FAIL_NULL(p_where);
	FrameDrawnCallbacks fdc;
	fdc.object = p_where->get_instance_id();
	fdc.method = p_method;
	fdc.param = p_userdata;
	fdc.depth = running_callback_depth + 1;
	frame_drawn_callbacks.push_back(fdc);
}

void RedoruRezizeRaster::draw(bool p_swap_buffers, double p_frame_step) {
	RedoruRezize *server = RedoruRezize::get_singleton();
	// Its receivers are scene objects that connect and disconnect on the
	// main thread; drawn on a render thread, the threaded proxy has already
	// sent it there, before queueing the frame.
	if (server && !frame_signals_sent_by_proxy) {
		server->emit_signal("frame_pre_draw");
	}
	changes = 0;

	RSG::rasterizer->begin_frame(p_frame_step);
	RSG::scene->update_dirty_instances();
	// Interfaces update their tracking once per drawn frame, XR viewports or not.
	Ref<ARVRInterface> arvr_interface;
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	if (arvr_server) {
		arvr_interface = arvr_server->get_primary_interface();
		arvr_server->_process();
	}
	RSG::viewport->draw_viewports(arvr_interface);
	RSG::scene->render_probes();
	RSG::canvas_render->draw_window_margins(black_margin, black_image);
	RSG::rasterizer->end_frame(p_swap_buffers);

	// Callbacks queued by a callback run in the same frame, after the older
	// ones (the list's depths only grow), unless the chain runs too deep.
	bool held_back = false;
	while (frame_drawn_callbacks.front()) {
		const FrameDrawnCallbacks fdc = frame_drawn_callbacks.front()->get();
		if (fdc.depth > FRAME_DRAWN_MAX_DEPTH) {
			held_back = true;
			break;
		}
		frame_drawn_callbacks.erase(frame_drawn_callbacks.front());
		running_callback_depth = fdc.depth;
		call_frame_drawn(fdc.object, fdc.method, fdc.param);
	}
	running_callback_depth = -1;
	if (held_back) {
		for (List<FrameDrawnCallbacks>::Element *E = frame_drawn_callbacks.front(); E; E = E->next()) {
			E->get().depth = 0;
		}
		report_frame_drawn_chain_held();
	}

	// Behind the threaded proxy the main thread sends it, once it sees the
	// frame finished: its receivers are scene objects.
	server = RedoruRezize::get_singleton();
	if (server && !frame_signals_sent_by_proxy) {
		server->emit_signal("frame_post_draw");
	}
}

void RedoruRezizeRaster::report_frame_drawn_chain_held() {
	ERR_PRINT(vformat("Frame-drawn callbacks kept asking for more callbacks, %d deep: the rest run after the next frame.", int(FRAME_DRAWN_MAX_DEPTH)));
}

void RedoruRezizeRaster::call_frame_drawn(ObjectID p_object, const StringName &p_method, const Variant &p_param) {
	QV_REPORTS_AS("draw"); // a step of draw, wherever the frame's end is seen
	Object *obj = ObjectDB::get_instance(p_object);
	if (!obj) {
		return;
	}
	Variant::CallError ce;
	const Variant *v = &p_param;
	obj->call(p_method, &v, 1, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		String err = Variant::get_call_error_text(obj, p_method, &v, 1, ce);
		ERR_PRINT("Error calling frame drawn function: " + err);
	}
}

void RedoruRezizeRaster::sync() {
}

bool RedoruRezizeRaster::has_changed() const {
	return changes > 0;
}

void RedoruRezizeRaster::init() {
	RSG::rasterizer->initialize();
}

void RedoruRezizeRaster::finish() {
	if (test_cube.is_valid()) {
		free(test_cube);
	}
	RSG::storage->release_material_values();
	RSG::rasterizer->finalize();
}

int RedoruRezizeRaster::get_render_info(RenderInfo p_info) {
	return RSG::storage->get_render_info(p_info);
}

String RedoruRezizeRaster::get_video_adapter_name() const {
	return RSG::storage->get_video_adapter_name();
}

String RedoruRezizeRaster::get_video_adapter_vendor() const {
	return RSG::storage->get_video_adapter_vendor();
}

RID RedoruRezizeRaster::get_test_cube() {
	if (!test_cube.is_valid()) {
		test_cube = _make_test_cube();
	}
	return test_cube;
}

void RedoruRezizeRaster::canvas_item_add_glyph_run(RID p_item, RID p_texture, const GlyphRect *p_glyphs, int p_count, const Color &p_modulate) {
	// An empty run makes no call, as the glyph-by-glyph body would not.
	if (p_count <= 0) {
		return;
	}
	changes++;
	RSG::canvas->canvas_item_add_glyph_run(p_item, p_texture, p_glyphs, p_count, p_modulate);
}

void RedoruRezizeRaster::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	changes++;
	RSG::rasterizer->set_boot_image(p_image, p_color, p_scale, p_use_filter);
}

void RedoruRezizeRaster::set_default_clear_color(const Color &p_color) {
	RSG::viewport->clear_color = p_color;
}

void RedoruRezizeRaster::set_shader_time_scale(float p_scale) {
	RSG::rasterizer->set_shader_time_scale(p_scale);
}

bool RedoruRezizeRaster::has_feature(Features p_feature) const {
	return false;
}

// Whether the material's shader reads tangents or asks for correct
// normals: what CPU skinning must transform as well. Offered by the server
// (not only by the storage) because skinning asks from the scene's thread:
// behind the threaded proxy the storage then answers on the thread that
// owns it, never beside one of its shader updates.
bool RedoruRezizeRaster::material_uses_tangents(RID p_material) {
	return RSG::storage->material_uses_tangents(p_material);
}

bool RedoruRezizeRaster::material_uses_ensure_correct_normals(RID p_material) {
	return RSG::storage->material_uses_ensure_correct_normals(p_material);
}

bool RedoruRezizeRaster::has_os_feature(const String &p_feature) const {
	return RSG::storage->has_os_feature(p_feature);
}

void RedoruRezizeRaster::set_debug_generate_wireframes(bool p_generate) {
	RSG::storage->set_debug_generate_wireframes(p_generate);
}

void RedoruRezizeRaster::call_set_use_vsync(bool p_enable) {
	OS::get_singleton()->_set_use_vsync(p_enable);
}

bool RedoruRezizeRaster::is_low_end() const {
	return RSG::rasterizer->is_low_end();
}

RedoruRezizeRaster::RedoruRezizeRaster() {
	RSG::canvas = memnew(RedoruRezizeCanvas);
	RSG::viewport = memnew(RedoruRezizeViewport);
	RSG::scene = memnew(RedoruRezizeScene);
	RSG::rasterizer = Rasterizer::create();
	if (RSG::rasterizer) {
		RSG::storage = RSG::rasterizer->get_storage();
		RSG::canvas_render = RSG::rasterizer->get_canvas();
		RSG::scene_render = RSG::rasterizer->get_scene();
	}
}

RedoruRezizeRaster::~RedoruRezizeRaster() {
	memdelete(RSG::canvas);
	RSG::canvas = nullptr;
	memdelete(RSG::viewport);
	RSG::viewport = nullptr;
	// Instances a program never freed still sit in the storage's lists of
	// their bases' users: they go while those lists exist.
	memdelete(RSG::scene);
	RSG::scene = nullptr;
	if (RSG::rasterizer) {
		memdelete(RSG::rasterizer);
	}
	RSG::rasterizer = nullptr;
	RSG::storage = nullptr;
	RSG::canvas_render = nullptr;
	RSG::scene_render = nullptr;
}
