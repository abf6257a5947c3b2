#ifndef QV_TOUCH_SCREEN_BUTTON_H
#define QV_TOUCH_SCREEN_BUTTON_H

// TouchScreenButton: a 2D node that turns screen touches into a pressed
// state, outside GUI routing. It reads events in the "_input" pass, before
// any control, and never marks them handled. One finger holds it at a time;
// while held it keeps its input action pressed in the input singleton and
// feeds the matching action events into the tree. Whether a touch lands on
// it is decided by its shape, else its bit mask, else its texture's
// rectangle, all in local coordinates.

#include "scene/2d/node_2d.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/resources/texture.h"

class InputEvent;

class TouchScreenButton : public Node2D {
	QVCLASS(TouchScreenButton, Node2D);

public:
	enum VisibilityMode : int {
		VISIBILITY_ALWAYS,
		VISIBILITY_TOUCHSCREEN_ONLY
	};

private:
	Ref<Texture> texture;
	Ref<Texture> texture_pressed;
	Ref<BitMap> bitmask;
	Ref<Shape2D> shape; // "changed" connected to update while set
	bool shape_centered = true;
	bool shape_visible = true;
	Ref<RectangleShape2D> probe_square; // 1 x 1 around its origin; made once, never changed
	StringName action;
	bool passby_press = false;
	int touch_finger = -1; // the finger holding the button; -1 when released
	VisibilityMode visibility_mode = VISIBILITY_ALWAYS;

	bool _hidden_by_mode() const;
	bool _is_point_inside(const Vector2 &p_point);
	bool _mask_hit(const Vector2 &p_local) const;
	void _send_action_event(const StringName &p_action, bool p_pressed);
	void _press(int p_finger);
	void _release(bool p_exiting_tree);
	void _input_passby(const Ref<InputEvent> &p_event);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_pressed(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture_pressed() const { return texture_pressed; }
	void set_bitmask(const Ref<BitMap> &p_bitmask) { bitmask = p_bitmask; }
	Ref<BitMap> get_bitmask() const { return bitmask; }
	void set_shape(const Ref<Shape2D> &p_shape);
	Ref<Shape2D> get_shape() const { return shape; }
	void set_shape_centered(bool p_centered);
	bool is_shape_centered() const { return shape_centered; }
	void set_shape_visible(bool p_visible);
	bool is_shape_visible() const { return shape_visible; }
	void set_action(const String &p_action);
	String get_action() const { return action; }
	void set_visibility_mode(VisibilityMode p_mode);
	VisibilityMode get_visibility_mode() const { return visibility_mode; }
	void set_passby_press(bool p_enable) { passby_press = p_enable; }
	bool is_passby_press_enabled() const { return passby_press; }
	bool is_pressed() const { return touch_finger != -1; }
	Ref<RectangleShape2D> get_probe_square() const { return probe_square; } // read by tests

	void _input(const Ref<InputEvent> &p_event);

	Rect2 get_anchorable_rect() const override;

	TouchScreenButton();
};

#endif // QV_TOUCH_SCREEN_BUTTON_H
