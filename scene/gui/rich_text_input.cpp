// RichTextLabel input: presses, drags and double clicks select text, a
// release on a link reports it, the pointer over links reports hovering,
// the wheel, pan gestures and keys scroll, and the command key copies the
// selection. Also the settings that belong to them.

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"

namespace {

// The link around an item (or the item itself), if any.
RichTextLabel::ItemMeta *rich_text_meta_of(RichTextLabel::Item *p_item) {
	return p_item->type == RichTextLabel::ITEM_META ? static_cast<RichTextLabel::ItemMeta *>(p_item) : p_item->scope_meta;
}

} // namespace

// Assigning the event to a Ref of another event class leaves that Ref invalid, so each block picks
// out its own kind. Selecting spans several calls: a press stores the anchor in selection.click,
// motion stretches the selection from it, and the release drops it.
void RichTextLabel::_gui_input(const Ref<InputEvent> &p_event) {
	Ref<InputEventMouseButton> b = p_event;
	if (b.is_valid()) {
		if (_caches_stale()) {
			return; // nothing to hit-test until the next draw lays the lines out
		}
		const Point2i p(int(b->get_position().x), int(b->get_position().y));
		if (b->get_button_index() == BUTTON_LEFT) {
			if (b->is_pressed() && !b->is_doubleclick()) {
				scroll_moved = false;
				Item *item = nullptr;
				int ch = 0;
				_find_click(main, p, &item, &ch);
				if (item && selection.enabled) {
					selection.click = item;
					selection.click_char = ch;
					if (selection.active) {
						selection.from = nullptr;
						selection.from_char = 0;
						selection.to = nullptr;
						selection.to_char = 0;
						selection.active = false;
						update();
					}
				}
			} else if (b->is_pressed() && b->is_doubleclick() && selection.enabled) {
				Item *item = nullptr;
				int ch = 0;
				_find_click(main, p, &item, &ch);
				while (item && item->type != ITEM_TEXT) {
					item = _get_next_item(item, true);
				}
				int beg = 0, end = 0;
				if (item && select_word(static_cast<ItemText *>(item)->text, ch, beg, end)) {
					selection.from = item;
					selection.to = item;
					selection.from_char = beg;
					// select_word returns an end one past the word, while to_char is the last
					// selected character: a word at 4 to 7 is stored as 4 and 6.
					selection.to_char = end - 1;
					selection.active = true;
					update();
				}
			} else if (!b->is_pressed()) {
				selection.click = nullptr;
				// _scroll_changed sets scroll_moved and a press clears it, so a release after the
				// view has scrolled in between does not count as a click on a link.
				if (!b->is_doubleclick() && !scroll_moved) {
					Item *item = nullptr;
					int ch = 0;
					bool outside = false;
					_find_click(main, p, &item, &ch, &outside);
					ItemMeta *meta = item && !outside ? rich_text_meta_of(item) : nullptr;
					if (meta) {
						// A copy: a handler may clear the label and its items.
						const Variant value = meta->meta;
						emit_signal("meta_clicked", value);
					}
				}
			}
		}
		if (scroll_active && (b->get_button_index() == BUTTON_WHEEL_UP || b->get_button_index() == BUTTON_WHEEL_DOWN)) {
			// One notch moves a sixteenth of the page, scaled by the event's factor: with a page
			// of 160 and a factor of 1 that is 10.
			const double step = scroll_bar->get_page() * b->get_factor() * 0.5 / 8;
			scroll_bar->set_value(scroll_bar->get_value() + (b->get_button_index() == BUTTON_WHEEL_UP ? -step : step));
		}
	}

	Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		if (scroll_active) {
			scroll_bar->set_value(scroll_bar->get_value() + scroll_bar->get_page() * pan->get_delta().y * 0.5 / 8);
		}
		return;
	}

	Ref<InputEventKey> k = p_event;
	if (k.is_valid() && k->is_pressed() && !k->get_alt() && !k->get_shift()) {
		const uint32_t key = k->get_scancode();
		bool handled = _scroll_key(key);
		if ((key == KEY_C || key == KEY_INSERT) && k->get_command()) {
			_copy_selection(); // handled even when nothing is selected
			handled = true;
		}
		if (handled) {
			accept_event();
		}
	}

	Ref<InputEventMouseMotion> m = p_event;
	if (m.is_valid()) {
		if (_caches_stale()) {
			return;
		}
		Item *item = nullptr;
		int ch = 0;
		bool outside = false;
		_find_click(main, Point2i(int(m->get_position().x), int(m->get_position().y)), &item, &ch, &outside);
		if (selection.click) {
			// With no item under the pointer, the selection stays as the last motion left it.
			if (!item) {
				return;
			}
			selection.from = selection.click;
			selection.from_char = selection.click_char;
			selection.to = item;
			selection.to_char = ch;
			// The index gives the order of items in the text. Each end moves together with its
			// character, so from never lies behind to; _copy_selection depends on this because it
			// only walks forward.
			if (selection.from->index > selection.to->index) {
				SWAP(selection.from, selection.to);
				SWAP(selection.from_char, selection.to_char);
			} else if (selection.from == selection.to) {
				// Within one item the characters decide: pressing at 8 and dragging back to 3
				// selects 3 to 8.
				if (selection.from_char > selection.to_char) {
					SWAP(selection.from_char, selection.to_char);
				} else if (selection.from_char == selection.to_char) {
					selection.active = false; // back on the pressed character
					return;
				}
			}
			selection.active = true;
			update();
		}
		_hover_meta(item, outside);
	}
}

// The keys that move the view while the scroll bar shows; false for any
// other key and while the bar is hidden.
bool RichTextLabel::_scroll_key(uint32_t p_scancode) {
	const double value = scroll_bar->get_value();
	const double page = scroll_bar->get_page();
	double to = value;
	switch (p_scancode) {
		case KEY_PAGEUP:
			to = value - page;
			break;
		case KEY_PAGEDOWN:
			to = value + page;
			break;
		case KEY_UP:
			to = value - get_font("normal_font")->get_height();
			break;
		case KEY_DOWN:
			to = value + get_font("normal_font")->get_height();
			break;
		case KEY_HOME:
			to = 0;
			break;
		case KEY_END:
			// The bar limits the value itself, so the maximum serves as the target: with a maximum
			// of 500 and a page of 120 it stops at 380.
			to = scroll_bar->get_max();
			break;
		default:
			return false;
	}
	// Returning false leaves the event unaccepted, so the key stays free for other controls when
	// there is nothing to scroll.
	if (!scroll_bar->is_visible_in_tree()) {
		return false;
	}
	scroll_bar->set_value(to);
	return true;
}

// Moving within one link emits nothing. Going straight from one link to another ends the old one
// before the new one starts, so handlers see the two signals in pairs.
void RichTextLabel::_hover_meta(Item *p_item, bool p_outside) {
	ItemMeta *meta = p_item && !p_outside ? rich_text_meta_of(p_item) : nullptr;
	if (!meta) {
		_clear_hover();
		return;
	}
	if (meta == hovered_meta_item) {
		return;
	}
	// Copies: a handler of the first signal may clear the label.
	const Variant value = meta->meta;
	if (hovered_meta_item) {
		const Variant old = hovered_meta_value;
		emit_signal("meta_hover_ended", old);
	}
	hovered_meta_item = meta;
	hovered_meta_value = value;
	emit_signal("meta_hover_started", value);
}

void RichTextLabel::_copy_selection() {
	if (!selection.active || !selection.enabled) {
		return;
	}
	String text;
	for (Item *it = selection.from; it; it = _get_next_item(it, true)) {
		if (it->type == ITEM_TEXT) {
			const String &t = static_cast<ItemText *>(it)->text;
			if (it == selection.from && it == selection.to) {
				// Both ends are included, hence the + 1: characters 4 to 6 are substr(4, 3).
				text += t.substr(selection.from_char, selection.to_char - selection.from_char + 1);
			} else if (it == selection.from) {
				text += t.substr(selection.from_char, t.length() - selection.from_char);
			} else if (it == selection.to) {
				text += t.substr(0, selection.to_char + 1);
			} else {
				text += t;
			}
		} else if (it->type == ITEM_NEWLINE) {
			// Line breaks are items of their own and must be put back here. Other items without
			// text, such as images, add nothing but are still walked through.
			text += "\n";
		}
		if (it == selection.to) {
			break;
		}
	}
	// An empty result leaves the clipboard as it was.
	if (!text.empty()) {
		OS::get_singleton()->set_clipboard(text);
	}
}

Control::CursorShape RichTextLabel::get_cursor_shape(const Point2 &p_pos) const {
	if (!meta_underlined) {
		return CURSOR_ARROW;
	}
	// While a press is held for selecting, the text cursor wins, even over a link.
	if (selection.click) {
		return CURSOR_IBEAM;
	}
	if (_caches_stale()) {
		return CURSOR_ARROW;
	}
	Item *item = nullptr;
	bool outside = false;
	// A hit test reads the caches only.
	const_cast<RichTextLabel *>(this)->_find_click(main, Point2i(int(p_pos.x), int(p_pos.y)), &item, nullptr, &outside);
	return item && !outside && rich_text_meta_of(item) ? CURSOR_POINTING_HAND : CURSOR_ARROW;
}

void RichTextLabel::scroll_to_line(int p_line) {
	ERR_FAIL_INDEX(p_line, main->lines.size());
	_validate_line_caches(main);
	scroll_bar->set_value(main->lines[p_line].accumulated_height - main->lines[p_line].height_cache);
}

void RichTextLabel::_scroll_changed(double p_value) {
	if (setting_scroll_bar) {
		return;
	}
	// With a maximum of 500 and a page of 120, a value of 380 or more counts as the end. Scrolling
	// up from there stops the following until the view comes back down.
	scroll_at_end = scroll_follow && p_value >= scroll_bar->get_max() - scroll_bar->get_page();
	scroll_moved = true;
	update();
}

void RichTextLabel::set_scroll_active(bool p_active) {
	if (scroll_active == p_active) {
		return;
	}
	scroll_active = p_active;
	scroll_bar->set_drag_node_enabled(p_active);
	// The bar itself is shown or hidden by the next draw, in _update_scroll_bar_visibility.
	update();
}

void RichTextLabel::set_scroll_follow(bool p_follow) {
	scroll_follow = p_follow;
	// Turning this on in the middle of the text does not jump to the end. A hidden bar counts as
	// being at the end, so text that later outgrows the view is followed.
	if (!scroll_bar->is_visible_in_tree() || scroll_bar->get_value() >= scroll_bar->get_max() - scroll_bar->get_page()) {
		scroll_at_end = true;
	}
}

int RichTextLabel::get_visible_line_count() const {
	return is_visible() ? visible_line_count : 0;
}

void RichTextLabel::set_selection_enabled(bool p_enabled) {
	selection.enabled = p_enabled;
	if (p_enabled) {
		// Keys go to the control that has the focus, so copying a selection by keyboard needs this
		// mode.
		set_focus_mode(FOCUS_ALL);
		return;
	}
	if (selection.active) {
		selection.active = false;
		update();
	}
	if (has_focus()) {
		release_focus();
	}
	set_focus_mode(FOCUS_NONE);
}

void RichTextLabel::set_meta_underline(bool p_underline) {
	meta_underlined = p_underline;
	update();
}

void RichTextLabel::set_tab_size(int p_spaces) {
	tab_size = p_spaces;
	// Tabs take part in the line layout, so every line is measured again; set_meta_underline above
	// leaves the layout alone and only redraws.
	main->first_dirty_line = 0;
	update();
}
