#ifndef QV_TEST_GUI_FIXTURE_H
#define QV_TEST_GUI_FIXTURE_H

// GuiFixture: the canvas fixture with helpers for controls: making nodes
// under a parent, a frame of host control of known size, flushing the
// deferred calls, and the viewport's GUI half.

#include "core/object/message_queue.h"
#include "scene/gui/control.h"
#include "scene/gui/gui_router.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/support/input_event_builders.h"

class GuiFixture : public Canvas2DFixture {
protected:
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
