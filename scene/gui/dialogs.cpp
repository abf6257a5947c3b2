/*
 * Implements movable, optionally resizable popup windows and the message and confirmation dialogs
 * built on them. A left press is hit-tested into drag_zone; while that is set, pointer motion goes
 * to _drag, which rewrites the rect, and the release clears it. Dismissal by the close button or a
 * cancel button runs _closed, which reports the cancel through virtual hooks and then hides.
 * Acceptance by the OK button or a registered text field runs _ok_pressed, which ends in the
 * confirmed signal. Connections find their handlers by the names registered in the _bind_methods
 * functions.
 */
#include "scene/gui/dialogs.h"

#include "core/os/input_event.h"
#include "core/object/class_db.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/resources/style_box.h"

namespace {

const StringName &window_dialog_type() {
	static const StringName name = "WindowDialog";
	return name;
}

const StringName &dialogs_type() {
	static const StringName name = "Dialogs";
	return name;
}

// The frame's extent beyond the rect, by side; only the two box kinds that
// have expand margins give any.
float frame_margin(const Ref<StyleBox> &p_box, Margin p_side) {
	if (p_box.is_null()) {
		return 0;
	}
	// The exact class name decides the cast, so a box that reports any other name counts as having
	// no margin, even if it derives from one of these two.
	const String kind = p_box->get_class();
	if (kind == "StyleBoxTexture") {
		return static_cast<const StyleBoxTexture *>(p_box.ptr())->get_expand_margin_size(p_side);
	}
	if (kind == "StyleBoxFlat") {
		return static_cast<const StyleBoxFlat *>(p_box.ptr())->get_expand_margin_size(p_side);
	}
	return 0;
}

} // namespace

// ---- WindowDialog -------------------------------------------------------------------------

WindowDialog::WindowDialog() {
	close_button = memnew(TextureButton);
	add_child(close_button);
	// The handler is looked up by name, so "_closed" must stay registered in _bind_methods.
	close_button->connect("pressed", this, "_closed");
}

void WindowDialog::set_title(const String &p_title) {
	if (title == p_title) {
		return;
	}
	title = p_title;
	// Stored before the size change is announced, because get_minimum_size measures
	// title_translated, not title.
	title_translated = tr(title);
	minimum_size_changed();
	update();
}

void WindowDialog::_closed() {
	// The hook runs while the dialog is still visible; AcceptDialog turns it into cancel_pressed.
	// Its cancel buttons are connected here too.
	_close_pressed();
	hide();
}

void WindowDialog::_post_popup() {
	drag_zone = ZONE_NONE; // a drag cut short by hiding does not carry over
}

void WindowDialog::_update_close_button() {
	close_button->set_normal_texture(get_icon("close", window_dialog_type()));
	close_button->set_pressed_texture(get_icon("close", window_dialog_type()));
	close_button->set_hover_texture(get_icon("close_highlight", window_dialog_type()));
	// With the left side anchored to the right edge, the negative offsets count from the top right
	// corner: close_h_ofs 18 and close_v_ofs 16 put the button's corner 18 pixels inside the right
	// edge and 16 above the client area, in the title bar.
	close_button->set_anchor(MARGIN_LEFT, ANCHOR_END, true);
	close_button->set_begin(Point2(-get_constant("close_h_ofs", window_dialog_type()), -get_constant("close_v_ofs", window_dialog_type())));
}

void WindowDialog::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			const Size2 size = get_size();
			const Ref<StyleBox> panel = get_stylebox("panel");
			if (panel.is_valid()) {
				draw_style_box(panel, Rect2(Point2(), size));
			}
			const Ref<Font> font = get_font("title_font", window_dialog_type());
			// Without a title font the panel is still drawn, just without text.
			if (font.is_null()) {
				break;
			}
			const Color color = get_color("title_color", window_dialog_type());
			const int title_height = get_constant("title_height", window_dialog_type());
			const int font_h = font_pixels(font->get_height() - font->get_descent() * 2);
			const int x = font_pixels((size.x - font->get_string_size(title_translated).x) * 0.5f);
			// The result is a baseline relative to the client area's top, so it is normally
			// negative. With a font height of 20, a descent of 4 and a title_height of 20, font_h
			// is 12 and y is (12 - 20) / 2 = -4, which centers the text in the bar above the rect.
			const int y = int((int64_t(font_h) - title_height) / 2);
			const int clip = int(size.x - (panel.is_valid() ? panel->get_minimum_size().x : 0));
			font->draw(get_canvas_item(), Point2(x, y), title_translated, color, clip, Color(1, 1, 1, 1));
		} break;
		// The button's icons and offsets are theme values, so they are fetched on entering the
		// tree and again whenever the theme changes.
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED:
			_update_close_button();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			// During a drag the pointer may run ahead of the dialog and leave it; the resize
			// cursor has to survive that.
			if (resizable && drag_zone == ZONE_NONE && get_default_cursor_shape() != CURSOR_ARROW) {
				set_default_cursor_shape(CURSOR_ARROW);
			}
			break;
		case NOTIFICATION_TRANSLATION_CHANGED: {
			// Translates from the untranslated title again, and redoes layout and drawing only if
			// the new locale gives a different text.
			const String t = tr(title);
			if (t != title_translated) {
				title_translated = t;
				minimum_size_changed();
				update();
			}
		} break;
		default:
			break;
	}
}

bool WindowDialog::has_point(const Point2 &p_point) const {
	const float t = get_constant("title_height", window_dialog_type());
	// The title bar and the outer resize border lie outside the control's rect, so they have to be
	// added here to receive the mouse. For a 200 x 100 dialog with a title of 20 and a border of
	// 4, the accepted area runs from (-4, -24) to (204, 104).
	Rect2 r(0, -t, get_size().x, get_size().y + t);
	if (resizable) {
		r = r.grow(get_constant("scaleborder_size", window_dialog_type()));
	}
	return r.has_point(p_point);
}

int WindowDialog::_drag_hit_test(const Point2 &p_pos) const {
	int zone = ZONE_NONE;
	if (resizable) {
		const float s = get_constant("scaleborder_size", window_dialog_type());
		const float t = get_constant("title_height", window_dialog_type());
		const Size2 size = get_size();
		// The bands reach s pixels inward from the outer edges, and the top one starts from the
		// title bar's upper edge. With size 200 x 100, s = 4 and t = 20, top is y < -16, bottom y
		// >= 96, left x < 4 and right x >= 196. The point (199, 99) gives ZONE_BOTTOM |
		// ZONE_RIGHT, which is 12.
		if (p_pos.y < s - t) {
			zone |= ZONE_TOP;
		} else if (p_pos.y >= size.y - s) {
			zone |= ZONE_BOTTOM;
		}
		if (p_pos.x < s) {
			zone |= ZONE_LEFT;
		} else if (p_pos.x >= size.x - s) {
			zone |= ZONE_RIGHT;
		}
	}
	// Edges win over the title bar, so ZONE_MOVE is never combined with an edge bit; _drag relies
	// on this when it compares for equality. In the example above, (100, -10) is a move.
	if (zone == ZONE_NONE && p_pos.y < 0) {
		zone = ZONE_MOVE;
	}
	return zone;
}

namespace {

// The resize cursor for a hit-test zone.
Control::CursorShape zone_cursor(int p_zone) {
	// Opposite corners share a diagonal cursor. ZONE_NONE and ZONE_MOVE both fall through to the
	// arrow.
	switch (p_zone) {
		case WindowDialog::ZONE_TOP:
		case WindowDialog::ZONE_BOTTOM:
			return Control::CURSOR_VSIZE;
		case WindowDialog::ZONE_RIGHT:
		case WindowDialog::ZONE_LEFT:
			return Control::CURSOR_HSIZE;
		case WindowDialog::ZONE_TOP | WindowDialog::ZONE_RIGHT:
		case WindowDialog::ZONE_BOTTOM | WindowDialog::ZONE_LEFT:
			return Control::CURSOR_BDIAGSIZE;
		case WindowDialog::ZONE_BOTTOM | WindowDialog::ZONE_RIGHT:
		case WindowDialog::ZONE_TOP | WindowDialog::ZONE_LEFT:
			return Control::CURSOR_FDIAGSIZE;
		default:
			return Control::CURSOR_ARROW;
	}
}

} // namespace

void WindowDialog::_gui_input(const Ref<InputEvent> &p_event) {
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			drag_zone = _drag_hit_test(mb->get_position());
			if (drag_zone != ZONE_NONE) {
				// Global coordinates are used because positions local to the dialog would shift as
				// the drag moves it. Both offsets are taken once, at the press, so the grabbed
				// point stays under the pointer and the rect does not jump on the first motion.
				const Point2 pointer = get_global_mouse_position();
				grab_offset = pointer - get_position();
				far_corner_offset = get_position() + get_size() - pointer;
			}
		} else if (drag_zone != ZONE_NONE) {
			drag_zone = ZONE_NONE;
		}
		return;
	}
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (!mm) {
		return;
	}
	if (drag_zone == ZONE_NONE) {
		// With no drag running, motion only previews what a press at this point would resize.
		const CursorShape wanted = resizable ? zone_cursor(_drag_hit_test(mm->get_position())) : CURSOR_ARROW;
		if (get_cursor_shape() != wanted) {
			set_default_cursor_shape(wanted);
		}
		return;
	}
	_drag(get_global_mouse_position());
}

void WindowDialog::_drag(const Point2 &p_global) {
	Point2 g = p_global;
	g.y = MAX(g.y, 0.0f); // the title bar cannot go above the canvas
	Rect2 r = get_rect();
	const Size2 m = get_combined_minimum_size();
	if (drag_zone == ZONE_MOVE) {
		// The pointer keeps its distance to the dialog's origin; the size is untouched.
		r.position = g - grab_offset;
	} else {
		// Per axis: the near edge (top, left) stops where the far one would
		// leave less than the minimum size; the far edge follows the pointer.
		const struct {
			int axis;
			int near_edge;
			int far_edge;
		} edges[] = { { 1, ZONE_TOP, ZONE_BOTTOM }, { 0, ZONE_LEFT, ZONE_RIGHT } };
		// The axes are handled independently, so a corner drag changes both in one pass. The hit
		// test sets at most one edge bit per axis.
		for (const auto &e : edges) {
			const int a = e.axis;
			if (drag_zone & e.near_edge) {
				// The far edge stays fixed while the near one moves. With position 100, size 200
				// and minimum 120, far is 300 and limit is 180: a pointer that asks for 248 gets
				// position 180 and size 120.
				const int far = int(r.position[a] + r.size[a]);
				const int limit = int(far - m[a]);
				r.position[a] = MIN(g[a] - grab_offset[a], float(limit));
				r.size[a] = far - r.position[a];
			} else if (drag_zone & e.far_edge) {
				// far_corner_offset keeps the gap between pointer and edge seen at the press. A
				// dialog at 100 with size 200, grabbed at 299, has a gap of 1, so a pointer at 349
				// gives 349 - 100 + 1 = 250.
				r.size[a] = g[a] - r.position[a] + far_corner_offset[a];
			}
		}
	}
	set_size(r.size);
	set_position(r.position);
}

void WindowDialog::_fix_size() {
	const Point2 gp = get_global_position();
	const Point2i pos(int(gp.x), int(gp.y));
	const Point2i size(int(get_size().x), int(get_size().y));
	const Size2 vpf = get_viewport_rect().size;
	const Point2i vp(int(vpf.x), int(vpf.y));
	const Ref<StyleBox> panel = get_stylebox("panel", window_dialog_type());
	const float top = frame_margin(panel, MARGIN_TOP);
	const float left = frame_margin(panel, MARGIN_LEFT);
	const float bottom = frame_margin(panel, MARGIN_BOTTOM);
	const float right = frame_margin(panel, MARGIN_RIGHT);
	// MAX is applied last, so a dialog too wide for the viewport keeps its left side in view
	// rather than its right. With a viewport of 1024, a size of 300 and margins of 8, a position
	// of 900 becomes 716; with a size of 1100 it becomes 8.
	const int x = int(MAX(left, MIN(float(pos.x), vp.x - size.x - right)));
	const int y = int(MAX(top, MIN(float(pos.y), vp.y - size.y - bottom)));
	set_global_position(Point2(x, y));
	// Only a resizable dialog is also shrunk to fit between the margins: a width of 1100 becomes
	// 1024 - 8 - 8 = 1008 in that case.
	if (resizable) {
		const int w = int(MIN(float(size.x), vp.x - left - right));
		const int h = int(MIN(float(size.y), vp.y - top - bottom));
		set_size(Size2(w, h));
	}
}

Size2 WindowDialog::get_minimum_size() const {
	const Ref<Font> font = get_font("title_font", window_dialog_type());
	const int b = int(close_button->get_combined_minimum_size().x);
	const int w = font.is_valid() ? font_pixels(font->get_string_size(title_translated).x) : 0;
	// The title is centered, so one and a half button widths are kept free on both sides, though
	// the button sits on one. A title of 100 and a button of 16 need 100 + 2 * (16 + 8) = 148. The
	// height is a mere 1 because the title bar lies outside the rect.
	return Size2(float(int64_t(w) + 2 * (b + b / 2)), 1);
}

void WindowDialog::_bind_methods() {
	using C = WindowDialog;
	ClassDB::bind_method("_gui_input", &C::_gui_input);
	ClassDB::bind_method("set_title", &C::set_title);
	ClassDB::bind_method("get_title", &C::get_title);
	ClassDB::bind_method("set_resizable", &C::set_resizable);
	ClassDB::bind_method("get_resizable", &C::get_resizable);
	ClassDB::bind_method("_closed", &C::_closed);
	ClassDB::bind_method("get_close_button", &C::get_close_button);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "window_title", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_title", "get_title");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resizable", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_resizable", "get_resizable");
}

// ---- AcceptDialog -------------------------------------------------------------------------

bool AcceptDialog::swap_ok_cancel = false;

AcceptDialog::AcceptDialog() {
	// Both constants are read once, at construction, and fix the label's offsets.
	const int margin = get_constant("margin", dialogs_type());
	const int button_margin = get_constant("button_margin", dialogs_type());

	label = memnew(Label);
	label->set_anchor(MARGIN_RIGHT, ANCHOR_END, true);
	label->set_anchor(MARGIN_BOTTOM, ANCHOR_END, true);
	label->set_begin(Point2(margin, margin));
	// Negative ends count from the right and bottom edges. With margin 8 and button_margin 32 the
	// label ends 8 pixels before the right edge and 42 above the bottom.
	label->set_end(Point2(-margin, -button_margin - 10));
	add_child(label);

	button_row = memnew(HBoxContainer);
	add_child(button_row);
	// Expanding spacers on both sides center the button; add_button keeps a spacer between
	// neighbors and at both ends.
	button_row->add_spacer(false);
	ok_button = memnew(Button);
	ok_button->set_text(RTR("OK"));
	button_row->add_child(ok_button);
	button_row->add_spacer(false);
	ok_button->connect("pressed", this, "_ok");

	set_as_toplevel(true);
	hide_on_ok = true;
	set_title(RTR("Alert!"));
}

bool AcceptDialog::_is_content(const Node *p_child) const {
	// The cast gives null for anything that is not a Control, so callers may static_cast a child
	// that passes. Top-level children, such as nested dialogs, place themselves and are left out.
	const Control *c = Object::cast_to<Control>(p_child);
	return c && c != button_row && c != label && c != get_close_button() && !c->is_set_as_toplevel();
}

void AcceptDialog::_update_child_rects() {
	const float m = get_constant("margin", dialogs_type());
	const Size2 size = get_size();
	// An empty message takes no height, so the content moves up to the top margin.
	const float lh = label->get_text().empty() ? 0 : label->get_minimum_size().y;
	const float rh = button_row->get_combined_minimum_size().y;
	const Point2 content_pos(m, m + lh);
	// Three margins are taken off: above the message, between content and buttons, and below the
	// buttons. For size 300 x 200, m = 8, lh = 20 and rh = 24, the content is 284 x 132 at (8, 28)
	// and the row starts at y = 168, leaving 8 below it.
	const Size2 content_size(size.x - 2 * m, size.y - 3 * m - rh - lh);
	for (int i = 0; i < get_child_count(); i++) {
		// Every content child gets the same rect, so several widgets belong in one container to
		// avoid overlapping.
		if (_is_content(get_child(i))) {
			Control *c = static_cast<Control *>(get_child(i));
			c->set_position(content_pos);
			c->set_size(content_size);
		}
	}
	button_row->set_position(Point2(m, m + lh + content_size.y + m));
	button_row->set_size(Size2(size.x - 2 * m, rh));
}

Size2 AcceptDialog::get_minimum_size() const {
	const float m = get_constant("margin", dialogs_type());
	Size2 size = label->get_combined_minimum_size();
	for (int i = 0; i < get_child_count(); i++) {
		if (_is_content(get_child(i))) {
			const Size2 cm = static_cast<const Control *>(get_child(i))->get_combined_minimum_size();
			size.x = MAX(size.x, cm.x);
			size.y = MAX(size.y, cm.y);
		}
	}
	const Size2 r = button_row->get_combined_minimum_size();
	size.x = MAX(r.x, size.x) + 2 * m;
	size.y += r.y + 3 * m;
	// The base class knows the width the title and close button need; its height of 1 adds nothing
	// here.
	size.x = MAX(size.x, WindowDialog::get_minimum_size().x);
	return size;
}

void AcceptDialog::_post_popup() {
	WindowDialog::_post_popup();
	// Focus goes to OK so that the keyboard can accept at once. A derived class that wants another
	// focus must set it after calling this method.
	ok_button->grab_focus();
}

void AcceptDialog::_close_pressed() {
	cancel_pressed();
}

void AcceptDialog::_ok_pressed() {
	// Hiding comes before the notifications, so a confirmed handler may pop the dialog up again
	// without this call closing it. With hide_on_ok off, the handler decides when to hide.
	if (hide_on_ok) {
		hide();
	}
	ok_pressed();
	emit_signal("confirmed");
}

void AcceptDialog::_builtin_text_entered(const String &p_text) {
	// The entered text is not passed on; a confirmed handler reads the field itself.
	_ok_pressed();
}

void AcceptDialog::_custom_action(const String &p_action) {
	// Listeners hear of the action before the virtual hook does, the reverse of _ok_pressed. The
	// dialog stays open.
	emit_signal("custom_action", p_action);
	custom_action(p_action);
}

void AcceptDialog::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
		case NOTIFICATION_RESIZED:
			_update_child_rects();
			break;
		case NOTIFICATION_MODAL_CLOSE:
			// Reports the cancel only; unlike _closed, this path does not call hide.
			cancel_pressed();
			break;
		default:
			break;
	}
}

Button *AcceptDialog::add_button(const String &p_text, bool p_right, const String &p_action) {
	Button *b = memnew(Button);
	b->set_text(p_text);
	button_row->add_child(b);
	if (p_right) {
		button_row->add_spacer(false);
	} else {
		// A left button goes to the front and then gets a spacer before it. From spacer, OK,
		// spacer the row becomes button, spacer, OK, spacer, and then spacer, button, spacer, OK,
		// spacer.
		button_row->move_child(b, 0);
		button_row->add_spacer(true);
	}
	// The action is bound to the connection, so one handler serves all custom buttons. Without an
	// action nothing is connected and the caller does it, as add_cancel does.
	if (!p_action.empty()) {
		b->connect("pressed", this, "_custom_action", varray(p_action));
	}
	return b;
}

Button *AcceptDialog::add_cancel(const String &p_cancel) {
	const String text = p_cancel.empty() ? RTR("Cancel") : p_cancel;
	Button *b = add_button(text, swap_ok_cancel);
	b->connect("pressed", this, "_closed");
	return b;
}

void AcceptDialog::register_text_enter(Node *p_line_edit) {
	ERR_FAIL_NULL(p_line_edit);
	// A node of another class is ignored without an error.
	if (p_line_edit->is_class("LineEdit")) {
		p_line_edit->connect("text_entered", this, "_builtin_text_entered");
	}
}

void AcceptDialog::set_text(const String &p_text) {
	label->set_text(p_text);
	minimum_size_changed();
	// The message height decides where the content starts, so the children are laid out again even
	// if the dialog's size stays the same.
	_update_child_rects();
}

String AcceptDialog::get_text() const {
	return label->get_text();
}

void AcceptDialog::set_autowrap(bool p_autowrap) {
	label->set_autowrap(p_autowrap);
}

bool AcceptDialog::has_autowrap() {
	return label->has_autowrap();
}

void AcceptDialog::_bind_methods() {
	using C = AcceptDialog;
	// The registered name differs from the method's: the OK button connects to "_ok".
	ClassDB::bind_method("_ok", &C::_ok_pressed);
	ClassDB::bind_method("get_ok", &C::get_ok);
	ClassDB::bind_method("get_label", &C::get_label);
	ClassDB::bind_method("set_hide_on_ok", &C::set_hide_on_ok);
	ClassDB::bind_method("get_hide_on_ok", &C::get_hide_on_ok);
	ClassDB::bind_method("add_button", &C::add_button, false, String());
	ClassDB::bind_method("add_cancel", &C::add_cancel);
	ClassDB::bind_method("_builtin_text_entered", &C::_builtin_text_entered);
	ClassDB::bind_method("register_text_enter", &C::register_text_enter);
	ClassDB::bind_method("_custom_action", &C::_custom_action);
	ClassDB::bind_method("set_text", &C::set_text);
	ClassDB::bind_method("get_text", &C::get_text);
	ClassDB::bind_method("set_autowrap", &C::set_autowrap);
	ClassDB::bind_method("has_autowrap", &C::has_autowrap);
	ADD_SIGNAL(MethodInfo("confirmed"));
	ADD_SIGNAL(MethodInfo("custom_action", PropertyInfo(Variant::STRING, "action")));
	ADD_GROUP("Dialog", "dialog");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "dialog_text", PROPERTY_HINT_MULTILINE_TEXT, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "dialog_hide_on_ok"), "set_hide_on_ok", "get_hide_on_ok");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "dialog_autowrap"), "set_autowrap", "has_autowrap");
}

// ---- ConfirmationDialog -------------------------------------------------------------------

ConfirmationDialog::ConfirmationDialog() {
	// Replaces the title that the AcceptDialog constructor has already set.
	set_title(RTR("Please Confirm..."));
	cancel = add_cancel();
}

void ConfirmationDialog::_bind_methods() {
	ClassDB::bind_method("get_cancel", &ConfirmationDialog::get_cancel);
}
