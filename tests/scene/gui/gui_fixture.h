#ifndef QV_TEST_GUI_FIXTURE_H
#define QV_TEST_GUI_FIXTURE_H

// GuiFixture: the canvas fixture with helpers for controls: making nodes
// under a parent, a frame of host control of known size, flushing the
// deferred calls, and the viewport's GUI half.

#include "core/object/message_queue.h"
#include "scene/gui/control.h"
#include "scene/resources/style_box.h"
#include "scene/gui/gui_router.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/support/input_event_builders.h"

// A style box with the margins and centre size a test gives it, which
// records where it was drawn.
class RecordingBox : public StyleBox {
	QVCLASS(RecordingBox, StyleBox);

public:
	float margins[4] = { 0, 0, 0, 0 }; // by Margin: the style's own
	Size2 center;
	mutable std::vector<Rect2> drawn;

	float get_style_margin(Margin p_margin) const override { return margins[p_margin]; }
	Size2 get_center_size() const override { return center; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override { drawn.push_back(p_rect); }
	static Ref<RecordingBox> make(float p_left, float p_top, float p_right, float p_bottom, const Size2 &p_center = Size2()) {
		Ref<RecordingBox> b;
		b.instance();
		b->margins[0] = p_left;
		b->margins[1] = p_top;
		b->margins[2] = p_right;
		b->margins[3] = p_bottom;
		b->center = p_center;
		return b;
	}
};

// Counts the theme changes it is told of.
class ThemeWatch : public Control {
	QVCLASS(ThemeWatch, Control);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_THEME_CHANGED) {
			theme_changes++;
		}
	}

public:
	int theme_changes = 0;
};

class GuiFixture : public Canvas2DFixture {
protected:
	using Canvas2DFixture::add; // the logging node
	// Registers the test's own classes the first time a test asks.
	template <class... T>
	static void register_classes() {
		const bool registered[] = { (ClassDB::class_exists(T::get_class_static()) || (ClassDB::register_class<T>(), true))... };
		(void)registered;
	}
	template <class T>
	T *add(Node *p_parent, const String &p_name = "") {
		T *n = memnew(T);
		if (!p_name.empty()) {
			n->set_name(p_name);
		}
		p_parent->add_child(n);
		return n;
	}
	// A control placed at p_rect under p_parent (anchors at the top left).
	template <class T = Control>
	T *placed(Node *p_parent, const Rect2 &p_rect, const String &p_name = "") {
		T *c = memnew(T);
		if (!p_name.empty()) {
			c->set_name(p_name);
		}
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		p_parent->add_child(c);
		return c;
	}
	void SetUp() override {
		Canvas2DFixture::SetUp();
		register_classes<RecordingBox, ThemeWatch>();
	}
	void flush() { MessageQueue::get_singleton()->flush(); }
	GuiRouter *gui() { return static_cast<GuiRouter *>(root()->get_gui()); }
	void button(const Vector2 &p_pos, int p_index, bool p_pressed, bool p_shift = false, float p_factor = 1) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		mb->set_shift(p_shift);
		mb->set_factor(p_factor);
		tree->input_event(mb);
	}
	void motion(const Vector2 &p_pos, const Vector2 &p_relative = Vector2(), int p_mask = 0) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(p_relative);
		mm->set_button_mask(p_mask);
		tree->input_event(mm);
	}
};

#endif // QV_TEST_GUI_FIXTURE_H
