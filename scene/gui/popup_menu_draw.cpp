// PopupMenu's construction, row layout, minimum size, drawing, hit testing,
// tooltips, accelerator texts and notifications. Rows stack from the panel's
// top offset, each as high as its icon or the font, with "vseparation"
// between them; sizing truncates the font height, drawing does not.

#include "core/os/input.h"
#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"

// Lays out and paints the menu's rows, and tells which row lies under a point. Sizing, painting
// and hit testing each walk the items from the top and take heights from _row_height, so a change
// to the spacing in one walk has to be matched in the others. Painting also records where each row
// starts, which the input code reads to place submenus. _notification ties this to the engine: it
// starts the painting, refreshes translated texts and resets the state shared with the input code,
// where -1 in current_index or submenu_target means no row.
PopupMenu::PopupMenu() {
	set_focus_mode(FOCUS_ALL);
	// A submenu is looked up by node path and may be a child of this menu; as a toplevel it does
	// not inherit the parent's transform, so _activate_submenu hands it a global position and
	// scale.
	set_as_toplevel(true);
	submenu_timer = memnew(Timer);
	submenu_timer->set_wait_time(0.3);
	// Fires once for each start() from a hover; _submenu_timeout then clears submenu_target, ready
	// for the next row.
	submenu_timer->set_one_shot(true);
	submenu_timer->connect("timeout", this, "_submenu_timeout");
	add_child(submenu_timer);
}

bool PopupMenu::_accel_shown(int p_item) const {
	const Item &item = items[p_item];
	// A ShortCut object that holds no event does not count by itself, since its text would read
	// "None".
	return item.accelerator != 0 || (item.shortcut.is_valid() && item.shortcut->is_valid());
}

// Width of the mark column with its gap: marks 16 and 18 wide with an hseparation of 4 give 22. A
// missing texture counts as 0.
float PopupMenu::_check_column_width() const {
	const Ref<Texture> check = get_icon("checked");
	const Ref<Texture> radio = get_icon("radio_checked");
	const float w = MAX(check.is_valid() ? check->get_width() : 0, radio.is_valid() ? radio->get_width() : 0);
	return w + get_constant("hseparation");
}

float PopupMenu::_row_height(const Item &p_item, float p_font_height) const {
	return p_item.icon.is_valid() ? MAX(float(p_item.icon->get_height()), p_font_height) : p_font_height;
}

Size2 PopupMenu::get_minimum_size() const {
	const int vsep = get_constant("vseparation");
	const int hsep = get_constant("hseparation");
	const Ref<StyleBox> panel = get_stylebox("panel");
	const Ref<Font> font = get_font("font");
	const float font_h = font.is_valid() ? float(font_pixels(font->get_height())) : 0;
	const float check_w = _check_column_width();
	const Ref<Texture> arrow = get_icon("submenu");

	Size2 size = panel.is_valid() ? panel->get_minimum_size() : Size2();
	float text_w = 0;
	float icon_w = 0;
	int accel_w = 0;
	bool any_checkable = false;
	for (int i = 0; i < items.size(); i++) {
		const Item &item = items[i];
		float h = _row_height(item, font_h);
		if (item.icon.is_valid()) {
			icon_w = MAX(icon_w, float(hsep + item.icon->get_width()));
		}
		// One checkable item reserves the column for every row, so that all texts start at the
		// same x.
		any_checkable = any_checkable || item.checkable_kind != CHECKABLE_NONE;
		float row_w = font.is_valid() ? font->get_string_size(item.translated_text).width : 0;
		// The gap goes between rows only: three rows of 20 with a gap of 4 need 68, not 72.
		if (i > 0) {
			h += vsep;
		}
		if (_accel_shown(i) && font.is_valid()) {
			accel_w = MAX(accel_w, font_pixels(2 * hsep + font->get_string_size(_get_accel_text(i)).width));
		}
		if (!item.submenu.empty() && arrow.is_valid()) {
			// The arrow is counted as part of its row's text, so it widens the menu only if that
			// row becomes the widest.
			row_w += arrow->get_width();
		}
		text_w = MAX(text_w, row_w);
		size.height += h;
	}
	// Each column is as wide as its widest entry, even if those come from different rows:
	// accelerator 50, icon 20, text 80 and marks 22 add 172 to the panel's own width.
	size.width += accel_w + icon_w + text_w + (any_checkable ? check_w : 0);
	return size;
}

namespace {

// Where an icon of height p_h sits in a row of height p_row starting at p_y.
float popup_menu_icon_y(float p_y, float p_row, float p_h) {
	// A row of 21 and an icon of 16 give floor(2.5) = 2. A mark taller than its row gets a
	// negative offset and overhangs: 20 and 25 give -3.
	return p_y + float(Math::floor((double(p_row) - double(p_h)) * 0.5));
}

} // namespace

void PopupMenu::_draw() {
	const RID ci = get_canvas_item();
	const Size2 size = get_size();
	const Ref<StyleBox> panel = get_stylebox("panel");
	const Ref<StyleBox> hover = get_stylebox("hover");
	const Ref<StyleBox> separator = get_stylebox("separator");
	const Ref<StyleBox> sep_left = get_stylebox("labeled_separator_left");
	const Ref<StyleBox> sep_right = get_stylebox("labeled_separator_right");
	const Ref<Font> font = get_font("font");
	// The order matters: a mark is picked as 2 for radio plus 1 for checked, so a checked radio
	// item takes index 3.
	const Ref<Texture> icons[] = { get_icon("unchecked"), get_icon("checked"), get_icon("radio_unchecked"), get_icon("radio_checked") };
	const Ref<Texture> arrow = get_icon("submenu");
	const Color font_color = get_color("font_color");
	const Color font_color_hover = get_color("font_color_hover");
	const Color font_color_disabled = get_color("font_color_disabled");
	const Color font_color_accel = get_color("font_color_accel");
	const int vsep = get_constant("vseparation");
	const int hsep = get_constant("hseparation");
	if (panel.is_null() || font.is_null()) {
		return; // a theme without them leaves nothing to draw with
	}
	panel->draw(ci, Rect2(Point2(), size));

	const Point2 ofs = panel->get_offset();
	const float panel_w = panel->get_minimum_size().width;
	const float right_edge = size.width - panel->get_margin(MARGIN_RIGHT);
	const float font_h = font->get_height();
	const float ascent = font->get_ascent();
	if (items.empty()) {
		return;
	}
	float icon_col = 0;
	bool any_checkable = false;
	for (int i = 0; i < items.size(); i++) {
		if (items[i].icon.is_valid()) {
			icon_col = MAX(icon_col, float(items[i].icon->get_width()));
		}
		any_checkable = any_checkable || items[i].checkable_kind != CHECKABLE_NONE;
	}
	if (icon_col > 0) {
		icon_col += hsep;
	}
	const float check_col = any_checkable ? _check_column_width() : 0;

	float y = ofs.y;
	for (int i = 0; i < items.size(); i++) {
		// Write access is needed because the row's offset is stored at the end of the loop body.
		Item &item = items.write[i];
		if (i > 0) {
			y += vsep;
		}
		const float h = _row_height(item, font_h);
		const bool current = i == current_index;
		if (current && hover.is_valid()) {
			// The highlight reaches half a gap above and below the row: with y 28, height 20 and a
			// gap of 4 it covers 26 to 50.
			hover->draw(ci, Rect2(ofs.x - hsep, y - vsep / 2, size.width - panel_w + 2 * hsep, h + vsep));
		}
		if (item.separator) {
			const Ref<StyleBox> line = separator;
			const int sh = line.is_valid() ? int(line->get_minimum_size().height + line->get_center_size().height) : 0;
			const float sy = popup_menu_icon_y(y, h, sh);
			if (item.translated_text.empty()) {
				if (line.is_valid()) {
					line->draw(ci, Rect2(ofs.x, sy, size.width - panel_w, sh));
				}
			} else {
				// The two lines stop where the centred text begins and ends: a menu 200 wide with
				// a text of 60 leaves 70 to 130 free. A text that reaches the panel's edge drops
				// the line on that side.
				const int center = int(size.width) / 2;
				const int half = font_pixels(font->get_string_size(item.translated_text).width) / 2;
				const float left_end = center - half;
				const float right_start = center + half;
				if (left_end > ofs.x && sep_left.is_valid()) {
					sep_left->draw(ci, Rect2(ofs.x, sy, MAX(0.0f, left_end - ofs.x), sh));
				}
				if (right_edge > right_start && sep_right.is_valid()) {
					sep_right->draw(ci, Rect2(right_start, sy, MAX(0.0f, right_edge - right_start), sh));
				}
			}
		}
		// Textures show the disabled state by half opacity; the item's text uses its own colour
		// instead.
		const Color modulate(1, 1, 1, item.disabled ? 0.5f : 1.0f);
		if (item.checkable_kind != CHECKABLE_NONE) {
			const Ref<Texture> &mark = icons[(item.checkable_kind == CHECKABLE_RADIO_BUTTON ? 2 : 0) + (item.checked ? 1 : 0)];
			if (mark.is_valid()) {
				mark->draw(ci, Point2(ofs.x, popup_menu_icon_y(y, h, mark->get_height())), modulate);
			}
		}
		if (item.icon.is_valid()) {
			item.icon->draw(ci, Point2(ofs.x + check_col, popup_menu_icon_y(y, h, item.icon->get_height())), modulate);
		}
		if (!item.submenu.empty() && arrow.is_valid()) {
			// The floor comes before the halving here: the arrow may sit on a half pixel.
			const float ay = y + float(Math::floor(double(h) - double(arrow->get_height()))) / 2;
			arrow->draw(ci, Point2(right_edge - arrow->get_width(), ay), modulate);
		}
		// Text is drawn from its baseline, so the ascent is added to the centring offset: y 10,
		// ascent 11, row 20 and font 14 give 10 + 11 + 3 = 24.
		const float baseline = y + ascent + float(Math::floor((double(h) - double(font_h)) * 0.5));
		if (!item.separator) {
			const Color c = item.disabled ? font_color_disabled : (current ? font_color_hover : font_color);
			font->draw(ci, Point2(ofs.x + icon_col + check_col, baseline), item.translated_text, c, -1, Color(1, 1, 1, 1));
		} else if (!item.translated_text.empty()) {
			const int x = font_pixels((size.width - font->get_string_size(item.translated_text).width) / 2);
			font->draw(ci, Point2(x, baseline), item.translated_text, font_color_disabled, -1, Color(1, 1, 1, 1));
		}
		if (_accel_shown(i)) {
			const String text = _get_accel_text(i);
			const float w = font->get_string_size(text).width;
			font->draw(ci, Point2(right_edge - w, baseline), text, current ? font_color_hover : font_color_accel, -1, Color(1, 1, 1, 1));
		}
		// _activate_submenu reads this to align a submenu with its row and to build the autoclose
		// areas, so the value is as fresh as the last draw.
		item.cached_y_offset = int(y);
		y += h;
	}
}

// The gap below a row belongs to that row: with the top at 4, rows of 20 and a gap of 4, row 0
// answers for y from 4 up to 28, where row 1 is drawn. Above the first row or beyond the last the
// result is -1, which the input code takes as no item.
int PopupMenu::_get_mouse_over(const Point2 &p_pos) const {
	if (p_pos.x < 0 || p_pos.x >= get_size().width) {
		return -1;
	}
	const Ref<StyleBox> panel = get_stylebox("panel");
	const Ref<Font> font = get_font("font");
	const float font_h = font.is_valid() ? font->get_height() : 0;
	const int vsep = get_constant("vseparation");
	float y = panel.is_valid() ? panel->get_offset().y : 0;
	if (p_pos.y < y) {
		return -1;
	}
	for (int i = 0; i < items.size(); i++) {
		y += vsep;
		y += _row_height(items[i], font_h);
		if (y > p_pos.y) {
			return i;
		}
	}
	return -1;
}

String PopupMenu::get_tooltip(const Point2 &p_pos) const {
	const int over = _get_mouse_over(p_pos);
	if (over < 0 || over >= items.size()) {
		return String();
	}
	return items[over].tooltip;
}

String PopupMenu::_get_accel_text(int p_item) const {
	ERR_FAIL_INDEX_V(p_item, items.size(), String());
	const Item &item = items[p_item];
	if (item.shortcut.is_valid()) {
		return item.shortcut->get_as_text();
	}
	if (item.accelerator) {
		return keycode_get_string(item.accelerator);
	}
	return String();
}

// Null when the node is not a PopupMenu, so callers test the result. _activate_submenu does its
// own lookup because it accepts any Popup.
PopupMenu *PopupMenu::_submenu_node(const Item &p_item) const {
	Node *n = get_node(NodePath(p_item.submenu));
	return Object::cast_to<PopupMenu>(n);
}

void PopupMenu::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			if (PopupMenu *parent = Object::cast_to<PopupMenu>(get_parent())) {
				// Nested menus take over the delay of the menu above them on entering the tree.
				set_submenu_popup_delay(parent->get_submenu_popup_delay());
			}
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_MOUSE_ENTER:
			grab_focus();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			if (current_index >= 0) {
				// An index left past the end by remove_item has no submenu to keep open.
				const bool open_submenu = current_index < items.size() && !items[current_index].submenu.empty();
				// The highlight stays only while the row has a submenu and no hover is pending.
				// Leaving row 3 before its delay ends sets the index to -1, so the timeout finds
				// -1 against a target of 3 and opens nothing.
				if (!open_submenu || submenu_target != -1) {
					current_index = -1;
					update();
				}
			}
			break;
		case NOTIFICATION_POST_POPUP: {
			const Input *input = Input::get_singleton();
			// A button held now may activate an item by its release, which allows press, drag and
			// release in one movement; such a release over no item does not hide the menu.
			popup_button_mask = input ? input->get_mouse_button_mask() : 0;
			opened_during_click = popup_button_mask != 0;
		} break;
		case NOTIFICATION_POPUP_HIDE:
			if (current_index >= 0) {
				current_index = -1;
				update();
			}
			for (int i = 0; i < items.size(); i++) {
				if (items[i].submenu.empty()) {
					continue;
				}
				PopupMenu *sub = _submenu_node(items[i]);
				if (sub && sub->is_visible()) {
					sub->hide();
				}
			}
			break;
		case NOTIFICATION_WM_FOCUS_OUT:
			if (hide_on_window_lose_focus) {
				hide();
			}
			break;
		case NOTIFICATION_TRANSLATION_CHANGED:
			for (int i = 0; i < items.size(); i++) {
				// Sizing and drawing read this cached translation, so it must be renewed before
				// the new minimum size is requested.
				items.write[i].translated_text = tr(items[i].text);
			}
			minimum_size_changed();
			update();
			break;
		default:
			break;
	}
}
