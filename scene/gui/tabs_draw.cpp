// Tabs: drawing the row (whole tabs only, then the arrows), the tab and
// close button under the pointer, mouse presses, the wheel, and dragging a
// tab to a new place in this row or into another of the same group.
// A handler may free the control while it emits: nothing of it is used
// after a signal once it is gone.

#include "core/os/input_event.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/tabs.h"
#include "scene/gui/texture_rect.h"
#include "scene/resources/font.h"

namespace {

// Draws the row and answers the mouse from what that draw left behind. Each draw stores the tabs'
// left edges, their close button areas, whether a tab was left out on the right and whether the
// arrows show; hover, presses and the wheel then test against those values, and a change asks for
// the next draw. Closing takes two events: a press on the button arms it and the release reports
// it. Code that emits a signal notes the object's id beforehand and looks it up here before
// touching a member again.
bool tabs_alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

} // namespace

// ---- Drawing --------------------------------------------------------------------------------

void Tabs::_draw() {
	// Setters such as set_tab_title only ask for a redraw, so the widths used below are brought up
	// to date here.
	_update_cache();
	const int h = font_pixels(get_size().height); // a font may make the row as tall as it likes
	// Widths a font makes may reach int's largest: summed in 64 bits.
	int64_t total = 0;
	for (int i = 0; i < tabs.size(); i++) {
		tabs.write[i].x = font_pixels(double(total));
		total += get_tab_width(i);
	}
	const int limit = _scroll_limit();
	// Centre and right alignment measure from the scroll limit, so that a
	// row that fits is never cut by the arrows' room.
	int64_t w = 0; // the pen, in 64 bits as the widths
	// With a limit of 276 and a row of 200, centring starts at 38 and right alignment at 76. A row
	// wider than the limit gives a negative start, which is raised to 0.
	if (tab_align == ALIGN_CENTER) {
		w = MAX(0, font_pixels((limit - total) * 0.5));
	} else if (tab_align == ALIGN_RIGHT) {
		w = MAX(int64_t(0), limit - total);
	}

	more_tabs_right = false;
	for (int i = 0; i < tabs.size(); i++) {
		if (i < tab_offset || more_tabs_right) {
			// A tab that is not drawn must not keep an old close area, or hover and presses would
			// still find a button there.
			tabs.write[i].close_rect = Rect2();
			continue;
		}
		tabs.write[i].x = font_pixels(double(w));
		if (w + tabs[i].width > limit) {
			more_tabs_right = true; // no tab is drawn in part
			tabs.write[i].close_rect = Rect2();
			continue;
		}
		_draw_tab(i, w, h);
	}
	_draw_arrows(limit);
}

// Moves the pen over the left margin, icon, title, close icon and right margin, with the
// separations between them, and leaves it where the next tab begins. These are the parts
// get_tab_width adds up, so a part added to one belongs in the other as well.
void Tabs::_draw_tab(int p_idx, int64_t &r_w, int p_h) {
	Tab &tab = tabs.write[p_idx];
	Ref<StyleBox> sb;
	Color color;
	if (tab.disabled) {
		sb = get_stylebox("tab_disabled");
		color = get_color("font_color_disabled");
	} else if (p_idx == current_tab) {
		sb = get_stylebox("tab_fg");
		color = get_color("font_color_fg");
	} else {
		sb = get_stylebox("tab_bg");
		color = get_color("font_color_bg");
	}
	draw_style_box(sb, Rect2(r_w, 0, tab.width, p_h));
	r_w += sb->get_margin(MARGIN_LEFT);
	const int mh = sb->get_minimum_size().height;
	const float ty = sb->get_margin(MARGIN_TOP);
	const int hseparation = get_constant("hseparation");

	if (tab.icon.is_valid()) {
		// Centred in the space inside the style: with height 30, top margin 4, style height 10 and
		// a 12 pixel icon, 4 + (30 - 10 - 12) * 0.5 = 8.
		draw_texture(tab.icon, Point2(r_w, font_pixels(ty + (int64_t(p_h) - mh - tab.icon->get_height()) * 0.5)));
		r_w += tab.icon->get_width();
		if (!tab.title.empty()) {
			r_w += hseparation;
		}
	}
	const Ref<Font> font = get_font("font");
	// The ascent is added because text is placed by its baseline, not by its top.
	draw_string(font, Point2(r_w, font_pixels(ty + (int64_t(p_h) - mh - font->get_height()) * 0.5 + font->get_ascent())), tab.display_title, color, tab.title_width);
	r_w += tab.title_width;

	if (_shows_close_button(p_idx)) {
		const Ref<StyleBox> button = get_stylebox("button");
		const Ref<Texture> close = get_icon("close");
		r_w += hseparation;
		Rect2 rect;
		rect.size = close->get_size() + button->get_minimum_size();
		rect.position.x = r_w;
		rect.position.y = ty + (int64_t(p_h) - mh - rect.size.y) * 0.5;
		if (!tab.disabled && close_hover == p_idx) {
			draw_style_box(close_pressing ? get_stylebox("button_pressed") : button, rect);
		}
		draw_texture(close, Point2(font_pixels(rect.position.x + button->get_margin(MARGIN_LEFT)), font_pixels(rect.position.y + button->get_margin(MARGIN_TOP))));
		r_w += close->get_width();
		tab.close_rect = rect;
	} else {
		tab.close_rect = Rect2();
	}
	r_w += sb->get_margin(MARGIN_RIGHT);
}

void Tabs::_draw_arrows(int p_limit) {
	// The arrows show together or not at all. When just one direction has more tabs, the other
	// arrow is drawn faded, so neither changes place while the row scrolls.
	if (tab_offset <= 0 && !more_tabs_right) {
		offset_buttons_visible = false;
		return;
	}
	const Ref<Texture> incr = get_icon("increment");
	const Ref<Texture> decr = get_icon("decrement");
	const int y = (get_size().height - incr->get_height()) * 0.5;
	const Color faded(1, 1, 1, 0.5);
	if (tab_offset > 0) {
		draw_texture(arrow_hover == 0 ? get_icon("decrement_highlight") : decr, Point2(p_limit, y));
	} else {
		draw_texture(decr, Point2(p_limit, y), faded);
	}
	const Point2 right(p_limit + decr->get_width(), y);
	if (more_tabs_right) {
		draw_texture(arrow_hover == 1 ? get_icon("increment_highlight") : incr, right);
	} else {
		draw_texture(incr, right, faded);
	}
	offset_buttons_visible = true;
}

// ---- Hover ----------------------------------------------------------------------------------

int Tabs::_get_tab_at(const Point2 &p_pos) const {
	int found = -1;
	// Starts at the offset because the tabs before it have left edges that may lie under drawn
	// ones. The result is -1 when no tab is hit.
	for (int i = tab_offset; i < tabs.size(); i++) {
		if (get_tab_rect(i).has_point(p_pos)) {
			found = i;
		}
	}
	return found;
}

void Tabs::_update_hover() {
	if (!is_inside_tree()) {
		return;
	}
	const Point2 pos = get_local_mouse_position();
	int hover = -1;
	int button = -1;
	for (int i = tab_offset; i < tabs.size(); i++) {
		if (get_tab_rect(i).has_point(pos)) {
			hover = i;
		}
		if (!tabs[i].disabled && tabs[i].close_rect.has_point(pos)) {
			close_hover = i;
			button = i;
			break;
		}
	}
	if (hover != hovered_tab) {
		const ObjectID self = get_instance_id();
		// Stored before the signal, so a handler that leads back here finds the new value and the
		// same change is not reported twice.
		hovered_tab = hover;
		emit_signal("tab_hover", hover);
		if (!tabs_alive(self)) {
			return;
		}
	}
	if (button == -1) {
		close_hover = -1;
	}
}

void Tabs::_on_mouse_exited() {
	close_hover = -1;
	// Cleared without a tab_hover signal; coming back over the same tab differs from -1 and is
	// reported again.
	hovered_tab = -1;
	arrow_hover = -1;
	update();
}

// ---- Mouse ----------------------------------------------------------------------------------

void Tabs::_gui_input(const Ref<InputEvent> &p_event) {
	if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		const float px = mm->get_position().x;
		arrow_hover = -1;
		if (offset_buttons_visible) {
			const int limit = _scroll_limit();
			// With a limit of 276 and a left arrow 12 wide, x 280 is on the left arrow and x 290
			// on the right one.
			if (px > limit + get_icon("decrement")->get_width()) {
				arrow_hover = 1;
			} else if (px > limit) {
				arrow_hover = 0;
			}
		}
		const ObjectID self = get_instance_id();
		_update_hover();
		if (tabs_alive(self)) {
			update();
		}
		return;
	}
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_mouse_button(mb);
	}
}

void Tabs::_mouse_button(const InputEventMouseButton *p_mb) {
	const int button = p_mb->get_button_index();
	const bool pressed = p_mb->is_pressed();
	if (pressed && !p_mb->get_command() && scrolling_enabled && offset_buttons_visible) {
		// Wheel steps stop at both ends: upwards at offset 0, downwards once the last draw had
		// room for the final tab.
		if (button == BUTTON_WHEEL_UP && tab_offset > 0) {
			tab_offset--;
			update();
		} else if (button == BUTTON_WHEEL_DOWN && more_tabs_right) {
			tab_offset++;
			update();
		}
	}
	if (close_pressing && button == BUTTON_LEFT && !pressed) {
		// The owner decides whether the tab goes.
		if (close_hover != -1) {
			const ObjectID self = get_instance_id();
			emit_signal("tab_close", close_hover);
			if (!tabs_alive(self)) {
				return;
			}
		}
		// Disarmed wherever the button is released. If the pointer has left the close button,
		// close_hover is -1 and nothing was reported.
		close_pressing = false;
		update();
	}
	if (!pressed || !(button == BUTTON_LEFT || (select_with_rmb && button == BUTTON_RIGHT))) {
		return;
	}
	const Point2 pos = p_mb->get_position();
	if (offset_buttons_visible) {
		// The arrows' room is tested before the tabs and takes the press even when the arrow is
		// faded.
		const int limit = _scroll_limit();
		if (pos.x > limit + get_icon("decrement")->get_width()) {
			if (more_tabs_right) {
				tab_offset++;
				update();
			}
			return;
		}
		if (pos.x > limit) {
			if (tab_offset > 0) {
				tab_offset--;
				update();
			}
			return;
		}
	}
	for (int i = tab_offset; i < tabs.size(); i++) {
		// Tested before the column, since the button lies within its tab and the press would
		// otherwise select that tab.
		if (tabs[i].close_rect.has_point(pos)) {
			close_pressing = true;
			update();
			return;
		}
		// Only the column counts: the press is inside the control anyway.
		if (pos.x >= tabs[i].x && pos.x < tabs[i].x + tabs[i].width) {
			if (tabs[i].disabled) {
				return;
			}
			const ObjectID self = get_instance_id();
			// Sends tab_changed if the tab was not current yet; tab_clicked follows in either
			// case.
			set_current_tab(i);
			if (tabs_alive(self)) {
				emit_signal("tab_clicked", i);
			}
			return;
		}
	}
}

// ---- Drag to rearrange ----------------------------------------------------------------------

Variant Tabs::get_drag_data(const Point2 &p_point) {
	if (!drag_to_rearrange_enabled) {
		return Variant();
	}
	const int tab = _get_tab_at(p_point);
	if (tab == -1) {
		return Variant();
	}
	HBoxContainer *preview = memnew(HBoxContainer);
	if (tabs[tab].icon.is_valid()) {
		TextureRect *icon = memnew(TextureRect);
		icon->set_texture(tabs[tab].icon);
		preview->add_child(icon);
	}
	preview->add_child(memnew(Label(tabs[tab].display_title)));
	set_drag_preview(preview);
	if (!preview->get_parent()) {
		memdelete(preview); // refused: no drag is under way
	}
	Dictionary data;
	data["type"] = "tab_element";
	// An index, not the tab itself: it holds as long as the source row keeps its order.
	data["tab_element"] = tab;
	data["from_path"] = get_path();
	return data;
}

// Another Tabs that may trade tabs with this one: named by p_path and in
// the same group other than -1.
Tabs *Tabs::_rearrange_peer(const NodePath &p_path) const {
	if (tabs_rearrange_group == -1) {
		return nullptr;
	}
	Tabs *peer = Object::cast_to<Tabs>(get_node(p_path));
	return peer && peer->tabs_rearrange_group == tabs_rearrange_group ? peer : nullptr;
}

bool Tabs::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	if (!drag_to_rearrange_enabled) {
		return false;
	}
	const Dictionary d = p_data;
	if (!d.has("type") || String(d.get_valid("type")) != "tab_element") {
		return false;
	}
	const NodePath from_path = d.get_valid("from_path");
	return from_path == get_path() || _rearrange_peer(from_path);
}

void Tabs::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (!drag_to_rearrange_enabled) {
		return;
	}
	int to = _get_tab_at(p_point);
	const Dictionary d = p_data;
	if (!d.has("type")) {
		return;
	}
	const ObjectID self = get_instance_id();
	if (String(d.get_valid("type")) == "tab_element") {
		const int from = d.get_valid("tab_element");
		const NodePath from_path = d.get_valid("from_path");
		if (from_path == get_path()) {
			if (to < 0) {
				to = get_tab_count() - 1;
			}
			move_tab(from, to);
			emit_signal("reposition_active_tab_request", to);
			if (!tabs_alive(self)) {
				return;
			}
			set_current_tab(to);
		} else if (Tabs *peer = _rearrange_peer(from_path)) {
			// The same control under another spelling of its path moves
			// nothing: the copy would be taken from this very row.
			if (peer == this || from < 0 || from >= peer->get_tab_count()) {
				// The index was noted when the drag began, and the other row may have lost tabs
				// since.
				return;
			}
			_drop_from(peer, from, to);
		}
		if (!tabs_alive(self)) {
			return;
		}
	}
	update();
}

void Tabs::_drop_from(Tabs *p_from, int p_from_idx, int p_to) {
	const ObjectID self = get_instance_id();
	// Copied out before either row changes. The copy is inserted here first and the original is
	// then removed from its row.
	const Tab moving = p_from->tabs[p_from_idx];
	if (p_to < 0) {
		p_to = get_tab_count();
	}
	tabs.insert(p_to, moving);
	p_from->remove_tab(p_from_idx);
	set_current_tab(p_to);
	if (!tabs_alive(self)) {
		return;
	}
	// Sent even if p_to was already the current number: set_current_tab then returns silently,
	// although a different tab now stands at that place.
	emit_signal("tab_changed", p_to);
	if (!tabs_alive(self)) {
		return;
	}
	_update_cache();
}
