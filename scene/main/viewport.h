#ifndef QV_VIEWPORT_H
#define QV_VIEWPORT_H

// Viewport: a node that owns a rendering-server viewport with a canvas of
// its own, and the door through which input enters a part of the tree. Its
// rendering settings are stored on the node and forwarded to the rendering
// server at once, in the tree or not. It has a real size (its render
// target's pixels), an optional overridden size its contents are laid out
// in (stretched onto the real size), and the canvas transforms.
//
// Input: the scene tree calls _vp_input and, while the event is unhandled,
// _vp_unhandled_input on every viewport of the group "_viewports"; each
// converts the event from window to its own coordinates and calls the
// "_input", then "_unhandled_input" and "_unhandled_key_input" callbacks of
// its nodes, last in tree order first. A viewport not shown on the screen
// (all-zero screen rectangle) takes no input from the tree.

#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/templates/rid.h"
#include "scene/main/node.h"

class InputEvent;

class Viewport : public Node {
	QVCLASS(Viewport, Node);

public:
	enum MSAA {
		MSAA_DISABLED,
		MSAA_2X,
		MSAA_4X,
		MSAA_8X,
		MSAA_16X,
	};

	enum Usage {
		USAGE_2D,
		USAGE_2D_NO_SAMPLING,
		USAGE_3D,
		USAGE_3D_NO_EFFECTS,
	};

	enum UpdateMode {
		UPDATE_DISABLED,
		UPDATE_ONCE,
		UPDATE_WHEN_VISIBLE,
		UPDATE_ALWAYS
	};

	enum ClearMode {
		CLEAR_MODE_ALWAYS,
		CLEAR_MODE_NEVER,
		CLEAR_MODE_ONLY_NEXT_FRAME
	};

	enum DebugDraw {
		DEBUG_DRAW_DISABLED,
		DEBUG_DRAW_UNSHADED,
		DEBUG_DRAW_OVERDRAW,
		DEBUG_DRAW_WIREFRAME,
	};

	enum ShadowAtlasQuadrantSubdiv {
		SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1,
		SHADOW_ATLAS_QUADRANT_SUBDIV_4,
		SHADOW_ATLAS_QUADRANT_SUBDIV_16,
		SHADOW_ATLAS_QUADRANT_SUBDIV_64,
		SHADOW_ATLAS_QUADRANT_SUBDIV_256,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1024,
		SHADOW_ATLAS_QUADRANT_SUBDIV_MAX,
	};

private:
	RID viewport; // the rendering server's viewport; owned
	RID canvas; // this viewport's canvas; owned
	Viewport *parent = nullptr; // nearest viewport above, while inside a tree

	Size2 size; // floor of what set_size was given
	bool size_override = false;
	bool size_override_stretch = false;
	Size2 size_override_size = Size2(1, 1);
	Size2 size_override_margin;
	Transform2D stretch_transform; // identity unless override and stretch are both on
	Transform2D canvas_transform;
	Transform2D global_canvas_transform;
	Transform2D canvas_transform_override;
	bool override_canvas_transform = false;
	Rect2 to_screen_rect; // all zero: not shown on the screen
	int canvas_sort_index = 0; // next draw index handed to a root canvas item of this canvas

	// Rendering settings, as last forwarded.
	bool transparent_bg = false;
	bool vflip = false;
	bool arvr = false;
	bool disable_3d = false;
	bool keep_3d_linear = false;
	bool render_direct_to_screen = false;
	bool use_fxaa = false;
	bool hdr = true;
	MSAA msaa = MSAA_DISABLED;
	Usage usage = USAGE_3D;
	UpdateMode update_mode = UPDATE_WHEN_VISIBLE;
	ClearMode clear_mode = CLEAR_MODE_ALWAYS;
	DebugDraw debug_draw = DEBUG_DRAW_DISABLED;
	int shadow_atlas_size = 0;
	ShadowAtlasQuadrantSubdiv shadow_atlas_quadrant_subdiv[4] = { SHADOW_ATLAS_QUADRANT_SUBDIV_4, SHADOW_ATLAS_QUADRANT_SUBDIV_4, SHADOW_ATLAS_QUADRANT_SUBDIV_16, SHADOW_ATLAS_QUADRANT_SUBDIV_64 };

	// Input.
	StringName input_group; // "_vp_input" + instance id
	StringName unhandled_input_group;
	StringName unhandled_key_input_group;
	bool handle_input_locally = true; // false on the tree's root: the tree's flag counts
	bool locally_handled = false; // handled flag of the current event, local mode
	bool disable_input = false;
	bool physics_object_picking = false;
	List<Ref<InputEvent>> pending_pick_events; // worked off by picking, with the physics objects

	void _update_stretch_transform();
	void _send_canvas_transform();
	Transform2D _input_transform() const;
	Vector2 _get_window_offset() const;

protected:
	void _notification(int p_notification);
	static void _bind_methods();

public:
	RID get_viewport_rid() const { return viewport; }
	RID get_canvas() const { return canvas; }

	// Size and transforms.
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
	void set_size_override(bool p_enable, const Size2 &p_size = Size2(-1, -1), const Vector2 &p_margin = Vector2());
	Size2 get_size_override() const { return size_override_size; }
	bool is_size_override_enabled() const { return size_override; }
	void set_size_override_stretch(bool p_enable);
	bool is_size_override_stretch_enabled() const { return size_override_stretch; }
	Rect2 get_visible_rect() const;
	void set_canvas_transform(const Transform2D &p_transform);
	Transform2D get_canvas_transform() const { return canvas_transform; }
	void set_global_canvas_transform(const Transform2D &p_transform);
	Transform2D get_global_canvas_transform() const { return global_canvas_transform; }
	Transform2D get_final_transform() const { return stretch_transform * global_canvas_transform; }
	void set_canvas_transform_override(const Transform2D &p_transform);
	void enable_canvas_transform_override(bool p_enable);
	Transform2D get_stretch_transform() const { return stretch_transform; }
	void set_attach_to_screen_rect(const Rect2 &p_rect);
	Rect2 get_attach_to_screen_rect() const { return to_screen_rect; }
	void _update_canvas_items(Node *p_node);
	// The draw-order counter of the root canvas items on this viewport's canvas.
	int gui_get_canvas_sort_index() { return canvas_sort_index++; }
	void gui_reset_canvas_sort_index() { canvas_sort_index = 0; }

	// Rendering settings.
	void set_transparent_background(bool p_enable);
	bool has_transparent_background() const { return transparent_bg; }
	void set_vflip(bool p_enable);
	bool get_vflip() const { return vflip; }
	void set_use_arvr(bool p_use_arvr);
	bool use_arvr() const { return arvr; }
	void set_disable_3d(bool p_disable);
	bool is_3d_disabled() const { return disable_3d; }
	void set_keep_3d_linear(bool p_keep);
	bool get_keep_3d_linear() const { return keep_3d_linear; }
	void set_use_render_direct_to_screen(bool p_enable);
	bool is_using_render_direct_to_screen() const { return render_direct_to_screen; }
	void set_use_fxaa(bool p_fxaa);
	bool get_use_fxaa() const { return use_fxaa; }
	void set_hdr(bool p_hdr);
	bool get_hdr() const { return hdr; }
	void set_msaa(MSAA p_msaa);
	MSAA get_msaa() const { return msaa; }
	void set_usage(Usage p_usage);
	Usage get_usage() const { return usage; }
	void set_update_mode(UpdateMode p_mode);
	UpdateMode get_update_mode() const { return update_mode; }
	void set_clear_mode(ClearMode p_mode);
	ClearMode get_clear_mode() const { return clear_mode; }
	void set_debug_draw(DebugDraw p_debug_draw);
	DebugDraw get_debug_draw() const { return debug_draw; }
	void set_shadow_atlas_size(int p_size);
	int get_shadow_atlas_size() const { return shadow_atlas_size; }
	void set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv);
	ShadowAtlasQuadrantSubdiv get_shadow_atlas_quadrant_subdiv(int p_quadrant) const;

	// Input.
	void _vp_input(const Ref<InputEvent> &p_ev);
	void _vp_unhandled_input(const Ref<InputEvent> &p_ev);
	void _vp_input_text(const String &p_text) {}
	void input(const Ref<InputEvent> &p_event);
	void unhandled_input(const Ref<InputEvent> &p_event);
	Ref<InputEvent> _make_input_local(const Ref<InputEvent> &p_event);
	void set_input_as_handled();
	bool is_input_handled() const;
	void set_disable_input(bool p_disable) { disable_input = p_disable; }
	bool is_input_disabled() const { return disable_input; }
	void set_handle_input_locally(bool p_enable) { handle_input_locally = p_enable; }
	bool is_handling_input_locally() const { return handle_input_locally; }
	void set_physics_object_picking(bool p_enable);
	bool get_physics_object_picking() const { return physics_object_picking; }
	int get_pending_pick_event_count() const { return pending_pick_events.size(); }
	Vector2 get_mouse_position() const;
	void warp_mouse(const Vector2 &p_pos);

	// Called on "_viewports" after every pass; the worlds come later.
	void update_worlds() {}

	Viewport();
	~Viewport() override;
};

#endif // QV_VIEWPORT_H
