// Tabs: the tabs themselves, the width of a tab, the layout pass, the
// minimum size and the scrolling of the row by whole tabs. The space right
// of the scroll limit is kept for the two arrows, shown or not.

#include "scene/gui/tabs.h"

#include "scene/resources/font.h"

// Keeps the tabs of one control as a vector of records and turns titles, icons and theme sizes
// into widths and left edges. Editing methods change a record and ask for a redraw; the draw runs
// the layout pass again, so setters that skip _update_cache still show with new widths. Scrolling
// is one number, tab_offset, which ensure_tab_visible moves to reach a tab and
// _ensure_no_over_offset moves back when the row has room to spare. The constructor connects the
// control's own exit signal by name, which relies on _on_mouse_exited staying bound.
Tabs::Tabs() {
	connect("mouse_exited", this, "_on_mouse_exited");
}

// The width rule, the minimum height and the draw all ask here, so the room measured for a button
// and the button drawn go together.
bool Tabs::_shows_close_button(int p_idx) const {
	return tab_close_display_policy == CLOSE_BUTTON_SHOW_ALWAYS || (tab_close_display_policy == CLOSE_BUTTON_SHOW_ACTIVE_ONLY && p_idx == current_tab);
}

// The usable width of the row: what the two arrows leave.
int Tabs::_scroll_limit() const {
	return get_size().width - get_icon("increment")->get_width() - get_icon("decrement")->get_width();
}

// ---- The tabs -----------------------------------------------------------------------------

void Tabs::add_tab(const String &p_title, const Ref<Texture> &p_icon) {
	Tab t;
	t.title = p_title;
	t.display_title = tr(p_title);
	t.icon = p_icon;
	tabs.push_back(t);
	_update_cache();
	// Deferred, since _update_hover may emit tab_hover and a handler would then run in the middle
	// of this change.
	call_deferred("_update_hover");
	update();
	minimum_size_changed();
}

void Tabs::remove_tab(int p_idx) {
	ERR_FAIL_INDEX(p_idx, tabs.size());
	tabs.remove(p_idx);
	// Keeps the same tab current when one before it goes: with current_tab 2, removing tab 1 gives
	// 1. Removing the current tab hands over to its left neighbour, or to the new first tab if it
	// had none.
	if (current_tab >= p_idx) {
		current_tab--;
	}
	_update_cache();
	call_deferred("_update_hover");
	update();
	minimum_size_changed();
	if (current_tab < 0) {
		current_tab = 0;
		previous_tab = 0;
	}
	if (tabs.size() == 0) {
		current_tab = -1;
	} else if (current_tab >= tabs.size()) {
		current_tab = tabs.size() - 1;
	}
	_ensure_no_over_offset();
}

// The guards' reports name the positions "from" and "to".
void Tabs::move_tab(int from, int to) {
	if (from == to) {
		return;
	}
	ERR_FAIL_INDEX(from, tabs.size());
	ERR_FAIL_INDEX(to, tabs.size());
	// A copy, because the element itself is gone after remove. The target counts in the shortened
	// row: moving 1 to 3 in A B C D gives A C D B.
	const Tab tab = tabs[from];
	tabs.remove(from);
	tabs.insert(to, tab);
	_update_cache();
	update();
}

void Tabs::set_current_tab(int p_current) {
	if (current_tab == p_current) {
		return;
	}
	ERR_FAIL_INDEX(p_current, get_tab_count());
	previous_tab = current_tab;
	current_tab = p_current;
	_update_cache();
	update();
	emit_signal("tab_changed", p_current);
}

void Tabs::set_tab_title(int p_tab, const String &p_title) {
	ERR_FAIL_INDEX(p_tab, tabs.size());
	tabs.write[p_tab].title = p_title;
	tabs.write[p_tab].display_title = tr(p_title);
	update();
	minimum_size_changed();
}

String Tabs::get_tab_title(int p_tab) const {
	ERR_FAIL_INDEX_V(p_tab, tabs.size(), "");
	return tabs[p_tab].title;
}

void Tabs::set_tab_icon(int p_tab, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_tab, tabs.size());
	tabs.write[p_tab].icon = p_icon;
	update();
	minimum_size_changed();
}

Ref<Texture> Tabs::get_tab_icon(int p_tab) const {
	ERR_FAIL_INDEX_V(p_tab, tabs.size(), Ref<Texture>());
	return tabs[p_tab].icon;
}

void Tabs::set_tab_disabled(int p_tab, bool p_disabled) {
	ERR_FAIL_INDEX(p_tab, tabs.size());
	tabs.write[p_tab].disabled = p_disabled;
	// The minimum size stays as it was: it takes the tallest of the three tab styles, whatever
	// state each tab is in.
	update();
}

bool Tabs::get_tab_disabled(int p_tab) const {
	ERR_FAIL_INDEX_V(p_tab, tabs.size(), false);
	return tabs[p_tab].disabled;
}

void Tabs::set_tab_align(TabAlign p_align) {
	ERR_FAIL_INDEX(p_align, ALIGN_MAX);
	tab_align = p_align;
	update();
}

void Tabs::set_tab_close_display_policy(CloseButtonDisplayPolicy p_policy) {
	ERR_FAIL_INDEX(p_policy, CLOSE_BUTTON_MAX);
	tab_close_display_policy = p_policy;
	update();
}

Rect2 Tabs::get_tab_rect(int p_tab) const {
	ERR_FAIL_INDEX_V(p_tab, tabs.size(), Rect2());
	return Rect2(tabs[p_tab].x, 0, tabs[p_tab].width, get_size().height);
}

// ---- Widths, layout, minimum size ----------------------------------------------------------

int Tabs::get_tab_width(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, tabs.size(), 0);
	const Tab &tab = tabs[p_idx];
	const int hseparation = get_constant("hseparation");
	// Summed in 64 bits: a font's widths may reach int's ends.
	int64_t x = 0;
	if (tab.icon.is_valid()) {
		x += tab.icon->get_width();
		if (!tab.title.empty()) {
			x += hseparation;
		}
	}
	x += font_pixels(Math::ceil(get_font("font")->get_string_size(tab.display_title).width));
	const char *style = tab.disabled ? "tab_disabled" : p_idx == current_tab ? "tab_fg" : "tab_bg";
	x = font_pixels(float(x) + get_stylebox(style)->get_minimum_size().width);
	if (_shows_close_button(p_idx)) {
		x += get_icon("close")->get_width() + hseparation;
	}
	// With a 16 pixel icon, a separation of 4, a title of 40, 10 of style and a 12 pixel close
	// icon: 16 + 4 + 40 + 10 + 12 + 4 = 86.
	return font_pixels(double(x));
}

void Tabs::_update_cache() {
	const Ref<Font> font = get_font("font");
	for (int i = 0; i < tabs.size(); i++) {
		Tab &tab = tabs.write[i];
		tab.width = get_tab_width(i);
		tab.title_width = font_pixels(Math::ceil(font->get_string_size(tab.display_title).width));
	}
	// Tabs from the offset on are placed from 0; those before it keep their
	// place in the unscrolled row.
	int64_t before = 0;
	int64_t after = 0;
	for (int i = 0; i < tabs.size(); i++) {
		if (i < tab_offset) {
			// With widths 50, 60, 70, 80 and offset 2 the left edges become 0, 50, 0, 70.
			// Scrolled-out tabs thus overlap drawn ones, and hit tests have to start at
			// tab_offset.
			tabs.write[i].x = font_pixels(double(before));
			before += tabs[i].width;
		} else {
			tabs.write[i].x = font_pixels(double(after));
			after += tabs[i].width;
		}
	}
}

Size2 Tabs::get_minimum_size() const {
	const Ref<StyleBox> tab_bg = get_stylebox("tab_bg");
	const Ref<StyleBox> tab_fg = get_stylebox("tab_fg");
	const Ref<StyleBox> tab_disabled = get_stylebox("tab_disabled");
	float height = MAX(MAX(tab_bg->get_minimum_size().height, tab_fg->get_minimum_size().height), tab_disabled->get_minimum_size().height);
	height += get_font("font")->get_height();
	for (int i = 0; i < tabs.size(); i++) {
		if (tabs[i].icon.is_valid()) {
			height = MAX(height, tabs[i].icon->get_height());
		}
		if (_shows_close_button(i)) {
			height = MAX(height, get_icon("close")->get_height() + tab_bg->get_minimum_size().height);
		}
	}
	return Size2(0, height);
}

// ---- Scrolling ------------------------------------------------------------------------------

void Tabs::ensure_tab_visible(int p_idx) {
	if (!is_inside_tree() || tabs.size() == 0) {
		return;
	}
	ERR_FAIL_INDEX(p_idx, tabs.size());
	if (p_idx == tab_offset) {
		return;
	}
	if (p_idx < tab_offset) {
		tab_offset = p_idx;
		update();
		return;
	}
	const int previous_offset = tab_offset;
	const int limit = _scroll_limit();
	// One step for each tab up to p_idx that ends past the limit, by the positions already laid
	// out. Four tabs of 100 with a limit of 250 end at 100, 200, 300, 400: two are past it, so
	// offset 0 becomes 2.
	for (int i = previous_offset; i <= p_idx; i++) {
		if (tabs[i].x + tabs[i].width > limit) {
			tab_offset++;
		}
	}
	if (previous_offset != tab_offset) {
		update();
	}
}

// Scrolls back while the tabs from one before the offset on fit, so that a
// grown or shortened row leaves no gap on the right.
void Tabs::_ensure_no_over_offset() {
	if (!is_inside_tree()) {
		return;
	}
	const int limit = _scroll_limit();
	// Three tabs of 50, limit 120, offset 2: tabs 1 and 2 take 100, so the offset drops to 1; all
	// three take 150, so it stays there. An emptied row goes back to 0.
	while (tab_offset > 0) {
		int total = 0;
		for (int i = tab_offset - 1; i < tabs.size(); i++) {
			total += tabs[i].width;
		}
		if (total >= limit) {
			break;
		}
		tab_offset--;
		update();
	}
}

void Tabs::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_TRANSLATION_CHANGED:
			for (int i = 0; i < tabs.size(); i++) {
				tabs.write[i].display_title = tr(tabs[i].title);
			}
			minimum_size_changed();
			update();
			break;
		case NOTIFICATION_RESIZED:
			// Layout first: both scrolling steps below read the widths it stores.
			_update_cache();
			_ensure_no_over_offset();
			ensure_tab_visible(current_tab);
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		default:
			break;
	}
}
