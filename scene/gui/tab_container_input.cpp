// TabContainer's mouse: a press makes a tab current, works an arrow or
// opens the owner's popup under the menu button; motion highlights the
// menu button and the arrows. Also the hit test, and dragging a page to
// another place in this container or into another of the same group.
// A handler may free the container while it emits: nothing of it is used
// after a signal once it is gone.

#include "core/os/input_event.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/popup.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/texture_rect.h"

namespace {

bool tab_container_input_alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

} // namespace

// ---- The popup ------------------------------------------------------------------------------

void TabContainer::set_popup(Node *p_popup) {
	ERR_FAIL_NULL(p_popup);
	Popup *popup = Object::cast_to<Popup>(p_popup);
	popup_id = popup ? popup->get_instance_id() : 0;
	update();
}

// Held by id: a popup freed elsewhere silently takes the menu button away.
Popup *TabContainer::get_popup() const {
	if (popup_id) {
		Popup *popup = Object::cast_to<Popup>(ObjectDB::get_instance(popup_id));
		if (popup) {
			return popup;
		}
		popup_id = 0;
	}
	return nullptr;
}

// ---- Hit test -------------------------------------------------------------------------------

int TabContainer::get_tab_idx_at_point(const Point2 &p_point) const {
	const int count = get_tab_count();
	if (count == 0 || p_point.x < tab_row_offset || p_point.y > _get_top_margin()) {
		return -1;
	}
	int buttons = 0;
	if (get_popup()) {
		buttons += get_icon("menu")->get_width();
	}
	if (arrows_shown) {
		buttons += get_icon("increment")->get_width() + get_icon("decrement")->get_width();
	}
	if (p_point.x > get_size().width - buttons) {
		return -1;
	}
	int d = int(p_point.x) - tab_row_offset;
	// The last draw's range may name tabs removed since: their widths report
	// and count 0.
	for (int i = first_shown_tab; i <= last_shown_tab; i++) {
		const int w = _get_tab_width(i);
		if (d < w) {
			return i;
		}
		d -= w;
	}
	return -1;
}

// ---- Input ----------------------------------------------------------------------------------

void TabContainer::_gui_input(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (mb && mb->is_pressed() && mb->get_button_index() == BUTTON_LEFT) {
		_press(mb->get_position());
		return;
	}
	if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_motion(mm->get_position());
	}
}

void TabContainer::_press(const Point2 &p_pos) {
	const float width = get_size().width;
	if (p_pos.x < tab_row_offset || p_pos.y > _get_top_margin()) {
		return;
	}
	Popup *popup = get_popup();
	const int menu_width = popup ? get_icon("menu")->get_width() : 0;
	if (popup && p_pos.x > width - menu_width) {
		_open_popup();
		return;
	}
	const int count = get_tab_count();
	if (count == 0) {
		return;
	}
	if (arrows_shown) {
		const int incr = get_icon("increment")->get_width();
		const int decr = get_icon("decrement")->get_width();
		if (p_pos.x > width - menu_width - incr) {
			if (last_shown_tab < count - 1) {
				first_shown_tab++;
				update();
			}
			return;
		}
		if (p_pos.x > width - menu_width - incr - decr) {
			if (first_shown_tab > 0) {
				first_shown_tab--;
				update();
			}
			return;
		}
	}
	float x = p_pos.x - tab_row_offset;
	for (int i = first_shown_tab; i <= last_shown_tab; i++) {
		if (get_tab_hidden(i)) {
			continue;
		}
		const int w = _get_tab_width(i);
		if (x < w) {
			if (!get_tab_disabled(i)) {
				set_current_tab(i);
			}
			return;
		}
		x -= w;
	}
}

// The popup's right edge meets the container's, one menu icon below its
// top, whatever the scales. The handlers of "pre_popup_pressed" run first,
// so what they change of the popup counts.
void TabContainer::_open_popup() {
	const ObjectID self = get_instance_id();
	emit_signal("pre_popup_pressed");
	if (!tab_container_input_alive(self)) {
		return;
	}
	Popup *popup = get_popup(); // a handler may have freed it
	if (!popup) {
		return;
	}
	const Transform2D xform = get_global_transform();
	Vector2 pos = get_global_position();
	pos.x += get_size().width * xform.get_scale().x - popup->get_size().width * popup->get_global_transform().get_scale().x;
	pos.y += get_icon("menu")->get_height() * xform.get_scale().y;
	popup->set_global_position(pos);
	popup->popup();
}

void TabContainer::_motion(const Point2 &p_pos) {
	const float width = get_size().width;
	if (p_pos.x < tab_row_offset || p_pos.y > _get_top_margin()) {
		if (menu_button_hovered || hovered_arrow != -1) {
			menu_button_hovered = false;
			hovered_arrow = -1;
			update();
		}
		return;
	}
	Popup *popup = get_popup();
	const int menu_width = popup ? get_icon("menu")->get_width() : 0;
	if (popup) {
		if (p_pos.x >= width - menu_width) {
			if (!menu_button_hovered) {
				menu_button_hovered = true;
				hovered_arrow = -1;
				update();
			}
			return;
		}
		if (menu_button_hovered) {
			menu_button_hovered = false;
			update();
		}
	}
	if ((get_tab_count() == 0 || !arrows_shown) && menu_button_hovered) {
		hovered_arrow = -1;
		update();
		return;
	}
	const int incr = get_icon("increment")->get_width();
	const int decr = get_icon("decrement")->get_width();
	int arrow = -1;
	if (p_pos.x >= width - incr - menu_width) {
		arrow = 1;
	} else if (p_pos.x >= width - incr - decr - menu_width) {
		arrow = 0;
	}
	if (arrow != hovered_arrow) {
		hovered_arrow = arrow;
		update();
	}
}

void TabContainer::_on_mouse_exited() {
	if (menu_button_hovered || hovered_arrow != -1) {
		menu_button_hovered = false;
		hovered_arrow = -1;
		update();
	}
}

// ---- Drag to rearrange ----------------------------------------------------------------------

Variant TabContainer::get_drag_data(const Point2 &p_point) {
	if (!drag_to_rearrange_enabled) {
		return Variant();
	}
	const int tab = get_tab_idx_at_point(p_point);
	if (tab < 0) {
		return Variant();
	}
	HBoxContainer *preview = memnew(HBoxContainer);
	const Ref<Texture> icon = get_tab_icon(tab);
	if (icon.is_valid()) {
		TextureRect *tf = memnew(TextureRect);
		tf->set_texture(icon);
		preview->add_child(tf);
	}
	preview->add_child(memnew(Label(get_tab_title(tab))));
	set_drag_preview(preview);
	if (!preview->get_parent()) {
		memdelete(preview); // refused: no drag is under way
	}
	Dictionary data;
	data["type"] = "tabc_element";
	data["tabc_element"] = tab;
	data["from_path"] = get_path();
	return data;
}

TabContainer *TabContainer::_rearrange_peer(const NodePath &p_path) const {
	if (tabs_rearrange_group == -1) {
		return nullptr;
	}
	TabContainer *peer = Object::cast_to<TabContainer>(get_node(p_path));
	return peer && peer->tabs_rearrange_group == tabs_rearrange_group ? peer : nullptr;
}

bool TabContainer::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	if (!drag_to_rearrange_enabled) {
		return false;
	}
	const Dictionary d = p_data;
	if (!d.has("type") || String(d.get_valid("type")) != "tabc_element") {
		return false;
	}
	const NodePath from_path = d.get_valid("from_path");
	return from_path == get_path() || _rearrange_peer(from_path);
}

void TabContainer::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (!drag_to_rearrange_enabled) {
		return;
	}
	int to = get_tab_idx_at_point(p_point);
	const Dictionary d = p_data;
	if (!d.has("type")) {
		return;
	}
	const ObjectID self = get_instance_id();
	if (String(d.get_valid("type")) == "tabc_element") {
		const int from = d.get_valid("tabc_element");
		const NodePath from_path = d.get_valid("from_path");
		if (from_path == get_path()) {
			// An index that names no page moves nothing (move_child reports
			// it); the tab the drop landed on is still selected.
			Control *moving = get_tab_control(from);
			if (to < 0) {
				to = get_tab_count() - 1;
			}
			move_child(moving, to);
			set_current_tab(to);
		} else if (TabContainer *peer = _rearrange_peer(from_path)) {
			Control *moving = peer->get_tab_control(from);
			// A page that holds this container would be taken out of its
			// own container and then refused by add_child (a node cannot go
			// under its own descendant): the page and all in it would be
			// lost from the scene.
			if (!moving || (moving != this && !moving->is_a_parent_of(this))) {
				peer->remove_child(moving);
				add_child(moving); // as the first page it is shown with "tab_changed" at once
				if (!tab_container_input_alive(self)) {
					return;
				}
				if (to < 0) {
					to = get_tab_count() - 1;
				}
				move_child(moving, to);
				set_current_tab(to);
				if (tab_container_input_alive(self)) {
					emit_signal("tab_changed", to);
				}
			}
		}
		if (!tab_container_input_alive(self)) {
			return;
		}
	}
	update();
}
