// TabContainer: which children are pages, their per-tab values, the
// current tab with its signals, the placing of the shown page, the minimum
// size, the header (its width, the tabs that fit, their alignment and the
// scrolling on resize) and the drawing.

#include "scene/gui/tab_container.h"

#include "scene/gui/popup.h"
#include "scene/resources/font.h"

namespace {

// Shows one child control at a time under a drawn row of tabs. A tab index is a page's position in
// a list of eligible children built anew on each request, so adding, moving or removing children
// shifts indexes. Drawing also computes state: overflow, scroll position and row offset stay in
// members that the resize handling and mouse code read until the next draw. Setters store their
// value and request a redraw, while removals and theme changes finish in deferred calls. Signal
// handlers may free the container, so the tab switch looks its id up again before touching
// members.
bool tab_container_alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

// A control set as top level inside the tree is not a page.
bool tab_container_is_page(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	return c && !(c->is_inside_tree() && c->is_set_as_toplevel());
}

} // namespace

TabContainer::TabContainer() {
	// No motion event arrives once the mouse has left, so this signal is what clears the highlight
	// of the menu button and arrows.
	connect("mouse_exited", this, "_on_mouse_exited");
}

// ---- The pages ------------------------------------------------------------------------------

Vector<Control *> TabContainer::_get_tabs() const {
	// Indexes follow child order and skip what is not a page: with children Timer, A, B (top level
	// in the tree) and C, A is tab 0 and C is tab 1.
	Vector<Control *> controls;
	for (int i = 0; i < get_child_count(); i++) {
		Node *n = get_child(i);
		if (tab_container_is_page(n)) {
			controls.push_back(static_cast<Control *>(n));
		}
	}
	return controls;
}

int TabContainer::get_tab_count() const {
	return _get_tabs().size();
}

Control *TabContainer::get_tab_control(int p_idx) const {
	const Vector<Control *> tabs = _get_tabs();
	// Out of range gives null without an error report; the callers decide whether that is a
	// failure.
	return p_idx >= 0 && p_idx < tabs.size() ? tabs[p_idx] : nullptr;
}

Control *TabContainer::get_current_tab_control() const {
	return get_tab_control(current_tab);
}

Ref<Texture> TabContainer::_tab_icon_of(const Control *p_control) const {
	if (!p_control->has_meta("_tab_icon")) {
		return Ref<Texture>();
	}
	// The cast turns an entry that holds something other than a texture into a null reference,
	// which callers treat like no icon.
	return Ref<Texture>(Object::cast_to<Texture>(p_control->get_meta("_tab_icon").operator Object *()));
}

// The "_tab_name" entry translated, else the node name (translated only
// when drawn: widths measure the name as it is).
String TabContainer::_tab_text_of(const Control *p_control, bool p_translate_name) const {
	if (p_control->has_meta("_tab_name")) {
		return tr(String(p_control->get_meta("_tab_name")));
	}
	const String name = p_control->get_name();
	return p_translate_name ? String(tr(name)) : name;
}

void TabContainer::set_tab_title(int p_tab, const String &p_title) {
	Control *child = get_tab_control(p_tab);
	ERR_FAIL_COND(!child);
	child->set_meta("_tab_name", p_title);
	// A redraw is enough here: the minimum size counts the font's height but no text widths.
	update();
}

String TabContainer::get_tab_title(int p_tab) const {
	Control *child = get_tab_control(p_tab);
	ERR_FAIL_COND_V(!child, "");
	// The title comes back untranslated, so what set_tab_title stored can be read and stored again
	// unchanged.
	return child->has_meta("_tab_name") ? String(child->get_meta("_tab_name")) : String(child->get_name());
}

void TabContainer::set_tab_icon(int p_tab, const Ref<Texture> &p_icon) {
	Control *child = get_tab_control(p_tab);
	ERR_FAIL_COND(!child);
	child->set_meta("_tab_icon", p_icon);
	update();
}

Ref<Texture> TabContainer::get_tab_icon(int p_tab) const {
	Control *child = get_tab_control(p_tab);
	ERR_FAIL_COND_V(!child, Ref<Texture>());
	return _tab_icon_of(child);
}

void TabContainer::set_tab_disabled(int p_tab, bool p_disabled) {
	Control *child = get_tab_control(p_tab);
	ERR_FAIL_COND(!child);
	// The flag changes the tab's style and makes presses ignore it; set_current_tab does not look
	// at it, so code can still select a disabled tab.
	child->set_meta("_tab_disabled", p_disabled);
	update();
}

bool TabContainer::get_tab_disabled(int p_tab) const {
	Control *child = get_tab_control(p_tab);
	ERR_FAIL_COND_V(!child, false);
	return child->has_meta("_tab_disabled") && child->get_meta("_tab_disabled").booleanize();
}

bool TabContainer::get_tab_hidden(int p_tab) const {
	Control *child = get_tab_control(p_tab);
	ERR_FAIL_COND_V(!child, false);
	// The class has no setter for this flag: it is read from metadata placed on the page directly.
	// A hidden tab keeps its index but has width 0 and is left out of the header.
	return child->has_meta("_tab_hidden") && child->get_meta("_tab_hidden").booleanize();
}

void TabContainer::get_translatable_strings(List<String> *p_strings) const {
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		// Node names that stand in for a missing title are not collected, only titles held as
		// metadata.
		if (!tabs[i]->has_meta("_tab_name")) {
			continue;
		}
		const String name = tabs[i]->get_meta("_tab_name");
		if (!name.empty()) {
			p_strings->push_back(name);
		}
	}
}

void TabContainer::add_child_notify(Node *p_child) {
	Container::add_child_notify(p_child);
	Control *c = Object::cast_to<Control>(p_child);
	// Unlike the page test above, this turns a top level control away even outside the tree, so it
	// gets no placing and no rename connection.
	if (!c || c->is_set_as_toplevel()) {
		return;
	}
	// The new child is already in the list here, so a count of 1 means that it is the only page.
	const bool first = get_tab_count() == 1;
	if (first) {
		c->show();
		current_tab = 0;
		previous_tab = 0;
	} else {
		c->hide();
	}
	_place_page(c);
	update();
	// The node name may be what the tab displays, so a rename has to trigger a redraw.
	p_child->connect("renamed", this, "_child_renamed_callback");
	// Emitted last: a handler may free the container, and no member is used after it.
	if (first) {
		emit_signal("tab_changed", current_tab);
	}
}

// The current index stays as it is: removing a page before the current one
// shows the page that moves into that index once the deferred clamp runs.
void TabContainer::remove_child_notify(Node *p_child) {
	Container::remove_child_notify(p_child);
	// The clamp needs the count as it is after the removal, so it waits for a deferred call.
	call_deferred("_update_current_tab");
	// Plain nodes and controls added as top level were never connected, hence the test before
	// disconnecting.
	if (p_child->is_connected("renamed", this, "_child_renamed_callback")) {
		p_child->disconnect("renamed", this, "_child_renamed_callback");
	}
	update();
}

void TabContainer::_child_renamed_callback() {
	update();
}

// ---- The current tab ------------------------------------------------------------------------

void TabContainer::set_current_tab(int p_current) {
	// An empty container refuses every index, 0 included.
	ERR_FAIL_INDEX(p_current, get_tab_count());
	const ObjectID self = get_instance_id();
	const int old = current_tab;
	// Must be written before _repaint, which picks the page to show by comparing indexes with
	// current_tab.
	current_tab = p_current;
	_repaint();
	// Selecting the same tab again keeps previous_tab, so it still names the tab left at the last
	// real change.
	if (old != current_tab) {
		previous_tab = old;
	}
	emit_signal("tab_selected", current_tab);
	if (!tab_container_alive(self)) {
		return;
	}
	// Going from 0 to 2 sends "tab_selected" and then "tab_changed", both with 2; choosing 2 again
	// sends "tab_selected" alone. The comparison uses the locals, so a handler that switches tabs
	// does not alter what this call reports.
	if (old != p_current) {
		emit_signal("tab_changed", p_current);
		if (!tab_container_alive(self)) {
			return;
		}
	}
	update();
}

// Run deferred after removals. The index is written before the call, so
// the call sees no change: only "tab_selected" goes out.
void TabContainer::_update_current_tab() {
	const int count = get_tab_count();
	// The scroll position follows too, so that no draw shows an empty row.
	first_shown_tab = MAX(0, MIN(first_shown_tab, count - 1));
	if (current_tab >= count) {
		current_tab = count - 1;
	}
	// With no pages left the clamp above gives -1. The index rests at 0, ready for the next first
	// page, and no signal is sent because set_current_tab would reject it.
	if (current_tab < 0) {
		current_tab = 0;
		return;
	}
	// Needed even when the index did not change, since another page may now sit at it and still be
	// hidden.
	set_current_tab(current_tab);
}

// ---- Layout ---------------------------------------------------------------------------------

void TabContainer::set_tab_align(TabAlign p_align) {
	ERR_FAIL_INDEX(p_align, 3);
	tab_align = p_align;
	update();
}

void TabContainer::set_tabs_visible(bool p_visible) {
	if (p_visible == tabs_visible) {
		return;
	}
	tabs_visible = p_visible;
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		tabs[i]->set_margin(MARGIN_TOP, tabs_visible ? _get_top_margin() : 0);
	}
	update();
	// get_minimum_size adds the header's height only while the tabs are visible, so the switch
	// changes the result.
	minimum_size_changed();
}

int TabContainer::_get_top_margin() const {
	if (!tabs_visible) {
		return 0;
	}
	// The tallest of the three styles counts, so the header keeps its height when a tab becomes
	// current or disabled. With style heights 8, 10 and 6, a font of 14 and an icon of 16, the
	// result is 10 + 16 = 26.
	const int tab_height = MAX(MAX(get_stylebox("tab_bg")->get_minimum_size().height, get_stylebox("tab_fg")->get_minimum_size().height), get_stylebox("tab_disabled")->get_minimum_size().height);
	int content_height = font_pixels(get_font("font")->get_height());
	// Every icon counts, also those of hidden tabs.
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		const Ref<Texture> icon = _tab_icon_of(tabs[i]);
		if (icon.is_valid()) {
			content_height = MAX(content_height, int(icon->get_size().height));
		}
	}
	return font_pixels(double(int64_t(tab_height) + content_height)); // a font's height may be int's largest
}

int TabContainer::_get_tab_width(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, get_tab_count(), 0);
	const Control *control = get_tab_control(p_index);
	// A control outside the tree can be top level and still be listed as a page; it takes no room
	// in the row.
	if (control->is_set_as_toplevel() || get_tab_hidden(p_index)) {
		return 0;
	}
	const String text = _tab_text_of(control, false);
	// In 64 bits: a font's width may reach int's ends.
	int64_t width = font_pixels(get_font("font")->get_string_size(text).width);
	const Ref<Texture> icon = _tab_icon_of(control);
	if (icon.is_valid()) {
		// The separation counts only between an icon and a text. Text 40, icon 16, separation 4
		// and a style minimum of 10 give a width of 70.
		width += icon->get_width();
		if (!text.empty()) {
			width += get_constant("hseparation");
		}
	}
	// Disabled wins over current, in the same order as in _draw_tab; if the two differed, the
	// measured width would belong to another style than the one drawn.
	const char *style = get_tab_disabled(p_index) ? "tab_disabled" : p_index == current_tab ? "tab_fg" : "tab_bg";
	return font_pixels(float(width) + get_stylebox(style)->get_minimum_size().width);
}

// Fills the container minus the header and the panel's content margins,
// following its size through the anchors.
void TabContainer::_place_page(Control *p_control) {
	const Ref<StyleBox> panel = get_stylebox("panel");
	// Resets the margins first, so the additions below start afresh and do not pile up when a page
	// is placed repeatedly.
	p_control->set_anchors_and_margins_preset(PRESET_WIDE, PRESET_MODE_MINSIZE, 0);
	if (tabs_visible) {
		p_control->set_margin(MARGIN_TOP, _get_top_margin());
	}
	p_control->set_margin(MARGIN_TOP, p_control->get_margin(MARGIN_TOP) + panel->get_margin(MARGIN_TOP));
	p_control->set_margin(MARGIN_LEFT, p_control->get_margin(MARGIN_LEFT) + panel->get_margin(MARGIN_LEFT));
	// Right and bottom margins are offsets from the far edges and go negative inwards, hence the
	// subtraction. A header of 26 and panel margins of 4 give top 30, left 4, right -4 and bottom
	// -4.
	p_control->set_margin(MARGIN_RIGHT, p_control->get_margin(MARGIN_RIGHT) - panel->get_margin(MARGIN_RIGHT));
	p_control->set_margin(MARGIN_BOTTOM, p_control->get_margin(MARGIN_BOTTOM) - panel->get_margin(MARGIN_BOTTOM));
}

void TabContainer::_repaint() {
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		if (i == current_tab) {
			tabs[i]->show();
			// Hidden pages are not placed here; they get the current header height and panel
			// margins when they are next shown.
			_place_page(tabs[i]);
		} else {
			tabs[i]->hide();
		}
	}
}

Size2 TabContainer::get_minimum_size() const {
	Size2 ms;
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		if (!use_hidden_tabs_for_min_size && !tabs[i]->is_visible_in_tree()) {
			continue;
		}
		const Size2 cms = tabs[i]->get_combined_minimum_size();
		// Each axis takes its own largest value: pages of 100x50 and 80x90 need 100x90.
		ms.x = MAX(ms.x, cms.x);
		ms.y = MAX(ms.y, cms.y);
	}
	// The header adds height but no width for its tabs, because tabs that do not fit scroll.
	if (tabs_visible) {
		ms.y += MAX(MAX(get_stylebox("tab_bg")->get_minimum_size().height, get_stylebox("tab_fg")->get_minimum_size().height), get_stylebox("tab_disabled")->get_minimum_size().height);
		ms.y += get_font("font")->get_height();
	}
	return ms + get_stylebox("panel")->get_minimum_size();
}

void TabContainer::_on_theme_changed() {
	if (get_tab_count() > 0) {
		// The panel margins and header height come from the theme, so the shown page has to be
		// placed again.
		_repaint();
		update();
	}
}

// ---- The header -----------------------------------------------------------------------------

// Growing the container brings tabs scrolled off at the left back while
// they fit.
void TabContainer::_on_resized() {
	const int side_margin = get_constant("side_margin");
	const bool popup = get_popup() != nullptr;
	// Follows the arithmetic of _compute_header and has to stay in step with it, except that
	// arrows_shown is taken from the last draw.
	int header_width = get_size().width - side_margin * 2;
	if (popup) {
		header_width -= get_icon("menu")->get_width();
	}
	if (arrows_shown) {
		header_width -= get_icon("increment")->get_width() + get_icon("decrement")->get_width();
	}
	if (popup || arrows_shown) {
		header_width += side_margin;
	}
	const int count = get_tab_count();
	int64_t total = 0; // tab widths may reach int's ends
	// Starts with the tabs from the scroll position to the end; if these already overflow, the
	// loop below stops at its first nonzero width.
	for (int i = first_shown_tab; i < count; i++) {
		total += _get_tab_width(i);
	}
	// A scroll position past tabs removed since the last draw is clamped
	// later (deferred); the widths asked for past the end report and count 0.
	for (int i = first_shown_tab - 1; i >= 0; i--) {
		// With five tabs of 50, a scroll position of 3 and a header of 170, the total starts at
		// 100; tab 2 makes it 150 and is brought back, tab 1 would make it 200 and ends the loop.
		total += _get_tab_width(i);
		if (total > header_width) {
			break;
		}
		first_shown_tab = i;
	}
}

void TabContainer::_compute_header(Header &r_header) {
	const int side_margin = get_constant("side_margin");
	const bool popup = get_popup() != nullptr;
	r_header.x = side_margin;
	r_header.width = get_size().width - side_margin * 2;
	r_header.height = _get_top_margin();
	if (popup) {
		r_header.width -= get_icon("menu")->get_width();
	}
	const int count = get_tab_count();
	int64_t sum = 0; // as the row below: tab widths may reach int's ends
	// Overflow is decided anew on each draw against the width without arrows. With size 300, side
	// margin 8, arrows of 16 each and four tabs of 80, the room is 284 and the sum 320, so the
	// arrows appear.
	arrows_shown = false;
	for (int i = 0; i < count; i++) {
		if (get_tab_hidden(i)) {
			continue;
		}
		sum += _get_tab_width(i);
		if (sum > r_header.width) {
			arrows_shown = true;
			r_header.width -= get_icon("decrement")->get_width() + get_icon("increment")->get_width();
			// Leaving at once also ensures that the arrows' widths are deducted a single time.
			break;
		}
	}
	if (popup || arrows_shown) {
		// The buttons sit flush with the right edge, so the right side margin is given back. In
		// the example above 284 - 32 + 8 = 260, which holds three tabs of 80.
		r_header.width += side_margin;
	}
	// Without arrows there would be no way to scroll back to tabs left of the position.
	if (!arrows_shown) {
		first_shown_tab = 0;
	}
	// The first visible tab is shown even when it is wider than the header.
	int64_t row_width = 0;
	for (int i = first_shown_tab; i < count; i++) {
		if (get_tab_hidden(i)) {
			continue;
		}
		const int w = _get_tab_width(i);
		if (row_width + w > r_header.width && r_header.shown.size() > 0) {
			break;
		}
		r_header.shown.push_back(i);
		r_header.widths.push_back(w);
		row_width += w;
	}
	// Kept in a member because the hit test and presses measure from it. For x 8, width 260 and a
	// row of 240 the offset is 8 on the left, 8 + 130 - 120 = 18 centred and 28 on the right.
	if (tab_align == ALIGN_LEFT) {
		tab_row_offset = r_header.x;
	} else if (tab_align == ALIGN_CENTER) {
		tab_row_offset = font_pixels(double(int64_t(r_header.x) + r_header.width / 2 - row_width / 2));
	} else {
		tab_row_offset = font_pixels(double(int64_t(r_header.x) + r_header.width - row_width));
	}
}

// ---- Drawing --------------------------------------------------------------------------------

void TabContainer::_draw() {
	const Size2 size = get_size();
	const Ref<StyleBox> panel = get_stylebox("panel");
	if (!tabs_visible) {
		draw_style_box(panel, Rect2(0, 0, size.width, size.height));
		return;
	}
	Header header;
	// Has to run before any tab or button is drawn, since it sets the row offset, the scroll
	// position and arrows_shown.
	_compute_header(header);
	draw_style_box(panel, Rect2(0, header.height, size.width, size.height - header.height));
	const Vector<Control *> tabs = _get_tabs();
	int64_t x = tab_row_offset;
	for (int k = 0; k < header.shown.size(); k++) {
		const int index = header.shown[k];
		_draw_tab(tabs[index], index, font_pixels(double(x)), header.widths[k], header.height);
		x += header.widths[k];
		// Ends as the last index drawn, which the right arrow and the hit test use as the end of
		// the row.
		last_shown_tab = index;
	}
	// Drawn after the tabs, so the buttons stay on top of a first tab that is wider than the
	// header.
	_draw_buttons(header.height);
}

void TabContainer::_draw_tab(const Control *p_control, int p_index, int p_x, int p_width, int p_height) {
	Ref<StyleBox> style;
	Color color;
	if (get_tab_disabled(p_index)) {
		style = get_stylebox("tab_disabled");
		color = get_color("font_color_disabled");
	} else if (p_index == current_tab) {
		style = get_stylebox("tab_fg");
		color = get_color("font_color_fg");
	} else {
		style = get_stylebox("tab_bg");
		color = get_color("font_color_bg");
	}
	const Rect2 rect(p_x, 0, p_width, p_height);
	draw_style_box(style, rect);
	const String text = _tab_text_of(p_control, true);
	int64_t content_x = font_pixels(rect.position.x + style->get_margin(MARGIN_LEFT));
	// Middle of the area inside the style's margins: top margin 4, tab height 26 and a style
	// minimum of 10 give 4 + 16 * 0.5 = 12.
	const int center_y = font_pixels(int(style->get_margin(MARGIN_TOP)) + (p_height - style->get_minimum_size().height) * 0.5);
	const Ref<Texture> icon = _tab_icon_of(p_control);
	if (icon.is_valid()) {
		draw_texture(icon, Point2(content_x, int64_t(center_y) - icon->get_height() / 2));
		if (!text.empty()) {
			content_x += icon->get_width() + get_constant("hseparation");
		}
	}
	const Ref<Font> font = get_font("font");
	// draw_string expects the baseline, so the ascent is added to the top of the centred line:
	// centre 12, font height 14 and ascent 11 give 12 - 7 + 11 = 16.
	draw_string(font, Point2(content_x, font_pixels(center_y - font->get_height() * 0.5 + font->get_ascent())), text, color);
}

// The menu button, then the arrows left of it, over whatever lies beneath.
void TabContainer::_draw_buttons(int p_header_height) {
	// Laid out from the right edge inwards as menu, increment, decrement. _press and _motion work
	// out the same strips on their own, so a change of order or width must be made there too.
	int x = get_size().width;
	if (get_popup()) {
		const Ref<Texture> menu = get_icon("menu");
		// The plain icon's width positions the button even while the highlight is drawn, so
		// hovering does not shift the arrows.
		x -= menu->get_width();
		const Ref<Texture> icon = menu_button_hovered ? get_icon("menu_highlight") : menu;
		draw_texture(icon, Point2(x, (p_header_height - icon->get_height()) / 2));
	}
	if (!arrows_shown) {
		return;
	}
	const Color faded(1, 1, 1, 0.5);
	const Ref<Texture> incr = get_icon("increment");
	x -= incr->get_width();
	const int incr_y = (p_header_height - incr->get_height()) / 2;
	// The same condition lets a press scroll on, so a faded arrow is also one that does nothing.
	if (last_shown_tab < get_tab_count() - 1) {
		draw_texture(hovered_arrow == 1 ? get_icon("increment_highlight") : incr, Point2(x, incr_y));
	} else {
		draw_texture(incr, Point2(x, incr_y), faded);
	}
	const Ref<Texture> decr = get_icon("decrement");
	x -= decr->get_width();
	const int decr_y = (p_header_height - decr->get_height()) / 2;
	if (first_shown_tab > 0) {
		draw_texture(hovered_arrow == 0 ? get_icon("decrement_highlight") : decr, Point2(x, decr_y));
	} else {
		draw_texture(decr, Point2(x, decr_y), faded);
	}
}

void TabContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_RESIZED:
			_on_resized();
			break;
		case NOTIFICATION_THEME_CHANGED:
			minimum_size_changed();
			// Called by name, so _on_theme_changed must stay registered in _bind_methods.
			call_deferred("_on_theme_changed");
			break;
		case NOTIFICATION_TRANSLATION_CHANGED:
			minimum_size_changed();
			update();
			break;
		default:
			break;
	}
}
