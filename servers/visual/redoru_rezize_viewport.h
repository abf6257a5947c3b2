#ifndef QV_REDORU_REZIZE_VIEWPORT_H
#define QV_REDORU_REZIZE_VIEWPORT_H

// RedoruRezizeViewport: the server's viewports (a render target of the
// storage and what is drawn into it: canvases with their stacking, a 3D
// camera and scenario, clear and update modes, an optional rectangle of the
// window) and the frame step that draws them.
//
// Viewports are kept by a thread-safe owner and their render figures are
// atomic, because viewport_get_render_info is called directly from any
// thread while the server draws on its own. Everything else runs on the
// server's thread.

#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/rid_owner.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/redoru_rezize.h"

#include <atomic>

class RedoruRezizeViewport {
public:
	// What a viewport holds a canvas as (the canvas server's canvas derives from it).
	struct CanvasBase : public RID_Data {};

	// Orders handles by creation (their ids): canvases on one layer and
	// sublayer draw in the order they were made. Ordered by record address
	// instead, their stacking would follow which freed records the canvases
	// reuse, and a scene built again after other canvases were freed could
	// draw two equal layers (a HUD made after its background) the other way
	// round.
	struct RIDIdLess {
		bool operator()(const RID &p_a, const RID &p_b) const { return p_a.get_id() < p_b.get_id(); }
	};

	struct Viewport : public RID_Data {
		RID self;
		RID parent;
		bool use_arvr = false;
		int width = 0;
		int height = 0;
		RID camera;
		RID scenario;
		RedoruRezize::ViewportUpdateMode update_mode = RedoruRezize::VIEWPORT_UPDATE_WHEN_VISIBLE;
		RID render_target;
		RID render_target_texture;
		int viewport_to_screen = 0;
		Rect2 viewport_to_screen_rect;
		bool viewport_render_direct_to_screen = false;
		bool hide_scenario = false;
		bool hide_canvas = false;
		bool disable_environment = false;
		bool disable_3d = false;
		bool disable_3d_by_usage = false;
		bool keep_3d_linear = false;
		RID shadow_atlas;
		int shadow_atlas_size = 0;
		std::atomic<int> render_info[RedoruRezize::VIEWPORT_RENDER_INFO_MAX]; // read from any thread
		RedoruRezize::ViewportDebugDraw debug_draw = RedoruRezize::VIEWPORT_DEBUG_DRAW_DISABLED;
		RedoruRezize::ViewportClearMode clear_mode = RedoruRezize::VIEWPORT_CLEAR_ALWAYS;
		bool transparent_bg = false;
		Transform2D global_transform;

		struct CanvasKey {
			int64_t stacking = 0;
			RID canvas;
			bool operator<(const CanvasKey &p_key) const {
				if (stacking == p_key.stacking) {
					// By creation, as RIDIdLess, not by record address.
					return canvas.get_id() < p_key.canvas.get_id();
				}
				return stacking < p_key.stacking;
			}
			int get_layer() const { return int(stacking >> 32); }
			CanvasKey() {}
			CanvasKey(const RID &p_canvas, int p_layer, int p_sublayer) :
					canvas(p_canvas) {
				int64_t sign = p_layer < 0 ? -1 : 1;
				stacking = sign * (int64_t(p_layer < 0 ? -int64_t(p_layer) : p_layer) << 32) + int64_t(p_sublayer);
			}
		};

		struct CanvasData {
			CanvasBase *canvas = nullptr;
			Transform2D transform;
			int layer = 0;
			int sublayer = 0;
		};

		Map<RID, CanvasData, RIDIdLess> canvas_map;

		Viewport() {
			for (int i = 0; i < RedoruRezize::VIEWPORT_RENDER_INFO_MAX; i++) {
				render_info[i] = 0;
			}
		}
	};

	RID_Owner<Viewport, true> viewport_owner;
	Vector<Viewport *> active_viewports; // in activation order, sorted by each frame
	Color clear_color = Color(0, 0, 0, 1);

private:
	// Draw order: viewports off the screen first, then those on it; within
	// each group the order they were in, except that a viewport comes before
	// its ancestors in the same group, so a parent shows its children's
	// current picture. A pairwise "is my parent" sort alone misses a child
	// activated under a parent with an unrelated viewport between them: it
	// stays drawn after its parent, whose picture of it is then a frame old
	// every frame. Unrelated viewports keep their order, so of two on the
	// screen the later-activated one is blitted on top; ranking by the depth
	// of the parent chain would move a viewport whose parent is off the
	// screen ahead of the root, whose blit then covers it.
	struct ViewportDrawStep {
		uint32_t index = 0; // in the list being ordered
		uint32_t next_child = 0; // where the search for its next child goes on
	};
	// The draw-order walk's state, reused by every frame.
	LocalVector<Viewport *, uint32_t> draw_order;
	LocalVector<uint8_t, uint32_t> draw_order_placed;
	LocalVector<ViewportDrawStep, uint32_t> draw_order_walk;
	struct DrawnCanvas {
		Viewport::CanvasKey key;
		Viewport::CanvasData *data = nullptr;
	};
	// A viewport's canvases in drawing order (layer, sublayer, creation),
	// refilled for each viewport drawn; reused, so a frame allocates nothing.
	LocalVector<DrawnCanvas, uint32_t> drawn_canvases;
	Transform2D _canvas_get_transform(Viewport *p_viewport, CanvasBase *p_canvas, Viewport::CanvasData *p_canvas_data, const Vector2 &p_vp_size);
	void _draw_3d(Viewport *p_viewport);
	void _draw_viewport(Viewport *p_viewport);
	// Draws each eye through the XR interface and hands it over to the device.
	void _draw_arvr_viewport(Viewport *p_viewport, const Ref<ARVRInterface> &p_interface);
	// The XR interface and eye of the viewport being drawn; null for a plain view.
	Ref<ARVRInterface> drawing_arvr_interface;
	ARVRInterface::Eyes drawing_arvr_eye = ARVRInterface::EYE_MONO;
	// Puts active_viewports in drawing order (see ViewportDrawStep).
	void _sort_active_viewports();

public:
	RID viewport_create();
	void viewport_set_use_arvr(RID p_viewport, bool p_use_arvr);
	void viewport_set_size(RID p_viewport, int p_width, int p_height);
	void viewport_set_active(RID p_viewport, bool p_active);
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport);
	void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen);
	void viewport_set_render_direct_to_screen(RID p_viewport, bool p_enable);
	void viewport_detach(RID p_viewport);
	void viewport_set_update_mode(RID p_viewport, RedoruRezize::ViewportUpdateMode p_mode);
	void viewport_set_vflip(RID p_viewport, bool p_enable);
	void viewport_set_clear_mode(RID p_viewport, RedoruRezize::ViewportClearMode p_clear_mode);
	RID viewport_get_texture(RID p_viewport) const;
	void viewport_set_hide_scenario(RID p_viewport, bool p_hide);
	void viewport_set_hide_canvas(RID p_viewport, bool p_hide);
	void viewport_set_disable_environment(RID p_viewport, bool p_disable);
	void viewport_set_disable_3d(RID p_viewport, bool p_disable);
	void viewport_set_keep_3d_linear(RID p_viewport, bool p_keep_3d_linear);
	void viewport_attach_camera(RID p_viewport, RID p_camera);
	void viewport_set_scenario(RID p_viewport, RID p_scenario);
	void viewport_attach_canvas(RID p_viewport, RID p_canvas);
	void viewport_remove_canvas(RID p_viewport, RID p_canvas);
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset);
	void viewport_set_transparent_background(RID p_viewport, bool p_enabled);
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform);
	void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer);
	void viewport_set_shadow_atlas_size(RID p_viewport, int p_size);
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv);
	void viewport_set_msaa(RID p_viewport, RedoruRezize::ViewportMSAA p_msaa);
	void viewport_set_use_fxaa(RID p_viewport, bool p_fxaa);
	void viewport_set_hdr(RID p_viewport, bool p_enabled);
	void viewport_set_usage(RID p_viewport, RedoruRezize::ViewportUsage p_usage);
	// Safe from any thread: a locked lookup and an atomic read.
	virtual int viewport_get_render_info(RID p_viewport, RedoruRezize::ViewportRenderInfo p_info);
	virtual void viewport_set_debug_draw(RID p_viewport, RedoruRezize::ViewportDebugDraw p_draw);

	// p_arvr_interface: the XR server's primary interface at the start of the
	// frame; the viewports set to XR use are drawn through it while it is valid.
	void draw_viewports(const Ref<ARVRInterface> &p_arvr_interface = Ref<ARVRInterface>());

	bool free(RID p_rid);

	virtual ~RedoruRezizeViewport();
};

#endif // QV_REDORU_REZIZE_VIEWPORT_H
