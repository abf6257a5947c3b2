#ifndef QV_VIEWPORT_H
#define QV_VIEWPORT_H

// Viewport: a node that owns a rendering-server viewport with a canvas of
// its own, and the door through which input enters a part of the tree. Its
// rendering settings are stored on the node and forwarded to the rendering
// server at once, in the tree or not; only the size can be held back (the
// tree's root holds it until the tree starts, so that its render target is
// made once, after start-up has set how it is used). It has a real size (its render
// target's pixels), an optional overridden size its contents are laid out
// in (stretched onto the real size), and the canvas transforms.
//
// Input: the scene tree calls _vp_input and, while the event is unhandled,
// _vp_unhandled_input on every viewport of the group "_viewports"; each
// converts the event from window to its own coordinates and calls the
// "_input", then "_unhandled_input" and "_unhandled_key_input" callbacks of
// its nodes, last in tree order first. A viewport not shown on the screen
// (all-zero screen rectangle) takes no input from the tree.
//
// Worlds: the viewport always has a 2D world of its own (never its parent
// viewport's); its 3D world is its own copy, the one assigned, or its
// parent viewport's. Cameras and audio listeners register themselves here;
// canvas layers enter their canvases here; every ViewportTexture that shows
// the render target is listed here and unbound when the viewport goes.
//
// The GUI half (controls, focus, modal stack, drag and drop, tooltips)
// lives with the controls, an area above this one: the viewport reaches it
// through ViewportGui, made on first use by the factory that area installs.
// Without one, input reaches no control. The 2D and 3D nodes it deals with
// (cameras, listeners, collision objects) live in areas above as well: it
// keeps them as nodes and reaches them through the sides they implement
// (viewport_sides.h).

#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object/reference.h"
#include "core/templates/rid.h"
#include "core/templates/set.h"
#include "scene/main/node.h"
#include "scene/main/viewport_sides.h"

class CanvasLayer;
class InputEvent;
class ViewportTexture;
class World;
class World2D;

// The viewport's GUI half; see above.
class ViewportGui {
public:
	virtual void input_event(const Ref<InputEvent> &p_event) = 0;
	virtual void process(float p_delta) = 0; // the tooltip countdown
	virtual void exit_tree() = 0; // cancels the tooltip
	virtual void drop_mouse_focus_if_held() = 0; // the window lost the pointer
	virtual void remove_focus() = 0;
	virtual void post_grab_click_focus() = 0;
	virtual void show_tooltip() = 0;
	virtual void subwindow_visibility_changed() = 0;
	virtual bool has_modal_stack() const = 0;
	virtual Object *get_modal_stack_top() const = 0;
	virtual bool is_dragging() const = 0;
	virtual Variant get_drag_data() const = 0;
	virtual void input_text(const String &p_text) = 0; // committed text for the keyboard-focus owner
	virtual ~ViewportGui() {}
};

class Viewport : public Node {
	QVCLASS(Viewport, Node);

public:
	enum MSAA : int {
		MSAA_DISABLED,
		MSAA_2X,
		MSAA_4X,
		MSAA_8X,
		MSAA_16X,
	};

	enum Usage : int {
		USAGE_2D,
		USAGE_2D_NO_SAMPLING,
		USAGE_3D,
		USAGE_3D_NO_EFFECTS,
	};

	enum UpdateMode : int {
		UPDATE_DISABLED,
		UPDATE_ONCE,
		UPDATE_WHEN_VISIBLE,
		UPDATE_ALWAYS
	};

	enum ClearMode : int {
		CLEAR_MODE_ALWAYS,
		CLEAR_MODE_NEVER,
		CLEAR_MODE_ONLY_NEXT_FRAME
	};

	enum DebugDraw : int {
		DEBUG_DRAW_DISABLED,
		DEBUG_DRAW_UNSHADED,
		DEBUG_DRAW_OVERDRAW,
		DEBUG_DRAW_WIREFRAME,
	};

	enum ShadowAtlasQuadrantSubdiv : int {
		SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1,
		SHADOW_ATLAS_QUADRANT_SUBDIV_4,
		SHADOW_ATLAS_QUADRANT_SUBDIV_16,
		SHADOW_ATLAS_QUADRANT_SUBDIV_64,
		SHADOW_ATLAS_QUADRANT_SUBDIV_256,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1024,
		SHADOW_ATLAS_QUADRANT_SUBDIV_MAX,
	};

	enum RenderInfo : int {
		RENDER_INFO_OBJECTS_IN_FRAME,
		RENDER_INFO_VERTICES_IN_FRAME,
		RENDER_INFO_MATERIAL_CHANGES_IN_FRAME,
		RENDER_INFO_SHADER_CHANGES_IN_FRAME,
		RENDER_INFO_SURFACE_CHANGES_IN_FRAME,
		RENDER_INFO_DRAW_CALLS_IN_FRAME,
		RENDER_INFO_2D_ITEMS_IN_FRAME,
		RENDER_INFO_2D_DRAW_CALLS_IN_FRAME,
		RENDER_INFO_MAX
	};

	// The GUI half's factory, installed by the controls' area.
	static ViewportGui *(*gui_factory)(Viewport *p_viewport);

private:
	RID viewport; // the rendering server's viewport; owned
	Viewport *parent = nullptr; // nearest viewport above, set on entering a tree

	// Worlds.
	Ref<World2D> world_2d; // never null
	Ref<World> world; // as assigned; may be null
	Ref<World> own_world; // private copy of world (or a fresh one); null when unused
	RID current_canvas; // world_2d's canvas, attached while inside the tree

	// Cameras and listeners: kept by Camera and Listener themselves; every
	// entry is a ViewportCamera or a ViewportListener.
	Node *camera = nullptr;
	Set<Node *> cameras;
	Node *listener = nullptr;
	Set<Node *> listeners;
	bool audio_listener = false;
	bool audio_listener_2d = false;
	struct CameraOverride {
		Transform transform;
		int projection = 0; // 0 perspective, 1 orthogonal
		float fov = 70;
		float size = 1;
		float z_near = 0.05f;
		float z_far = 100;
		RID rid; // empty while the override is off
	} camera_override;

	// Canvas layers drawn here; the null entry stands for the own canvas
	// and, being the smallest address, comes first.
	Set<CanvasLayer *> canvas_layers;

	// Render target textures.
	RID texture_rid; // the render target's texture, for the viewport's life
	uint32_t texture_flags = 0;
	Ref<ViewportTexture> default_texture; // bound to this viewport
	Set<ViewportTexture *> viewport_textures; // every texture bound here; not owned

	Size2 size; // floor of what set_size was given
	bool server_size_held = false; // while true the server's viewport keeps its last size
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
	bool snap_controls_to_pixels = true; // read by the controls
	bool physics_object_picking = false;
	List<Ref<InputEvent>> pending_pick_events; // worked off in each physics frame
	bool physics_has_last_mousepos = false;
	Vector2 physics_last_mousepos = Vector2(Math_INF, Math_INF);
	struct {
		bool alt = false;
		bool control = false;
		bool shift = false;
		bool meta = false;
		int mouse_mask = 0; // bit b - 1 while button b is held
	} physics_last_mouse_state;
	// 2D collision objects under the pointer, by id, with the physics frame
	// in which each was last hit; ids, so a freed object is simply missed.
	Map<ObjectID, uint64_t> physics_2d_mouseover;
	ObjectID physics_object_over = 0; // the 3D collision object under the pointer
	ObjectID physics_object_capture = 0; // the 3D object holding the pointer while the left button is down
	// The 3D object that last received an input event, its transform and
	// the camera's then: a made-up motion reaches it only when one changed.
	Transform physics_last_object_transform;
	Transform physics_last_camera_transform;
	ObjectID physics_last_id = 0;

	ViewportGui *gui = nullptr; // made on first use; owned
	float tooltip_delay = 0.5; // "gui/timers/tooltip_delay_sec" as construction read it

	// The sides of registered nodes (null for null).
	static ViewportCamera *_camera_side(Node *p_node) { return dynamic_cast<ViewportCamera *>(p_node); }
	static ViewportListener *_listener_side(Node *p_node) { return dynamic_cast<ViewportListener *>(p_node); }

	void _update_stretch_transform();
	RID _own_canvas() const;
	void _send_canvas_transform();
	Transform2D _input_transform() const;
	void _set_scenario();
	void _own_world_connect(bool p_connect);
	void _enter_tree();
	void _exit_tree();
	void _ready();
	void _process_picking();
	void _pick_2d_event(const Ref<InputEvent> &p_event, const Vector2 &p_pos, bool p_is_mouse);
	struct PickRun3D; // what one picking run remembers between its events
	void _pick_3d_event(const Ref<InputEvent> &p_event, const Vector2 &p_pos, bool p_is_mouse, PickRun3D &r_run);
	void _pick_3d_call(ObjectID p_id, bool p_enter);
	void _pick_send(ObjectID p_id, int p_what, const Ref<InputEvent> &p_event, int p_shape);

protected:
	void _notification(int p_notification);
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	RID get_viewport_rid() const { return viewport; }
	// The canvas this viewport's own 2D nodes draw on (its 2D world's).
	RID get_canvas() const;
	Vector2 _get_window_offset() const;
	String get_configuration_warning() const override;
	int get_render_info(RenderInfo p_info);

	// Worlds.
	void set_world_2d(const Ref<World2D> &p_world_2d);
	Ref<World2D> get_world_2d() const;
	Ref<World2D> find_world_2d() const;
	void set_world(const Ref<World> &p_world);
	Ref<World> get_world() const;
	Ref<World> find_world() const;
	void set_use_own_world(bool p_use);
	bool is_using_own_world() const;
	void _own_world_changed();
	void _propagate_enter_world(Node *p_node);
	void _propagate_exit_world(Node *p_node);
	void _propagate_viewport_notification(Node *p_node, int p_what);

	// Cameras, kept by Camera.
	Node *get_camera() const { return camera; }
	void _camera_set(Node *p_camera);
	bool _camera_add(Node *p_camera); // true when it is the only camera
	void _camera_remove(Node *p_camera);
	void _camera_make_next_current(Node *p_exclude);
	void enable_camera_override(bool p_enable);
	bool is_camera_override_enabled() const { return camera_override.rid.is_valid(); }
	void set_camera_override_transform(const Transform &p_transform);
	void set_camera_override_perspective(float p_fovy_degrees, float p_z_near, float p_z_far);
	void set_camera_override_orthogonal(float p_size, float p_z_near, float p_z_far);

	// Audio listeners, kept by Listener.
	void set_as_audio_listener(bool p_enable);
	bool is_audio_listener() const { return audio_listener; }
	void set_as_audio_listener_2d(bool p_enable);
	bool is_audio_listener_2d() const { return audio_listener_2d; }
	Node *get_listener() const { return listener; }
	void _listener_set(Node *p_listener);
	bool _listener_add(Node *p_listener); // true when it is the only listener
	void _listener_remove(Node *p_listener);
	void _listener_make_next_current(Node *p_exclude);

	// Canvas layers, kept by CanvasLayer.
	void _canvas_layer_add(CanvasLayer *p_layer) { canvas_layers.insert(p_layer); }
	void _canvas_layer_remove(CanvasLayer *p_layer) { canvas_layers.erase(p_layer); }
	int _get_canvas_layer_count() const { return canvas_layers.size(); } // with the null entry

	// Render target textures, kept by ViewportTexture.
	Ref<ViewportTexture> get_texture() const;
	RID _get_texture_rid() const { return texture_rid; }
	void _texture_bind(ViewportTexture *p_texture) { viewport_textures.insert(p_texture); }
	void _texture_unbind(ViewportTexture *p_texture) { viewport_textures.erase(p_texture); }
	bool _has_texture(ViewportTexture *p_texture) const { return viewport_textures.has(p_texture); }

	// The GUI half; null without the controls' area.
	ViewportGui *get_gui();
	float get_tooltip_delay() const { return tooltip_delay; }
	void _gui_remove_focus();
	void _post_gui_grab_click_focus();
	void _gui_show_tooltip();
	void _subwindow_visibility_changed();
	bool gui_has_modal_stack() const;
	Object *get_modal_stack_top() const;
	bool gui_is_dragging() const;
	Variant gui_get_drag_data() const;

	// Size and transforms.
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
	// Holding keeps later sizes from the server; letting go hands it the current one.
	void hold_server_size(bool p_hold);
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
	void set_snap_controls_to_pixels(bool p_enable) { snap_controls_to_pixels = p_enable; }
	bool is_snap_controls_to_pixels_enabled() const { return snap_controls_to_pixels; }
	void set_shadow_atlas_size(int p_size);
	int get_shadow_atlas_size() const { return shadow_atlas_size; }
	void set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv);
	ShadowAtlasQuadrantSubdiv get_shadow_atlas_quadrant_subdiv(int p_quadrant) const;

	// Input.
	void _vp_input(const Ref<InputEvent> &p_ev);
	void _vp_unhandled_input(const Ref<InputEvent> &p_ev);
	void _vp_input_text(const String &p_text);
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
	// Forgets the pointer and sends mouse-exit to every hovered object.
	void _drop_physics_mouseover();
	void _collision_object_input_event(Object *p_object, Node *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape);
	Vector2 get_mouse_position() const;
	void warp_mouse(const Vector2 &p_pos);

	// Called on "_viewports" after every pass: publishes the visible canvas
	// area to the 2D world and lets both worlds update their indexes.
	void update_worlds();

	Viewport();
	~Viewport() override;
};

#endif // QV_VIEWPORT_H
