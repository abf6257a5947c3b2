// LineEdit: drawing, notifications, the caret blink, the minimum size and
// the clear button's hit test.

#include "core/os/os.h"
#include "scene/gui/caret_blink.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// ---- Caret blink ----------------------------------------------------------------------------

void LineEdit::_toggle_draw_caret() {
	// The phase flips on each call, but a redraw is requested only when the caret could be seen.
	draw_caret = !draw_caret;
	if (is_visible_in_tree() && has_focus() && window_has_focus) {
		update();
	}
}

void LineEdit::cursor_set_blink_enabled(bool p_enabled) {
	caret_blink = p_enabled;
	caret_blink_switch(caret_blink_timer, p_enabled, has_focus());
	// Blinking may be switched off during the hidden phase, so the caret is made visible again.
	draw_caret = true;
}

void LineEdit::cursor_set_blink_speed(float p_speed) {
	// A zero or negative speed is refused and the timer keeps the one it has.
	ERR_FAIL_COND(p_speed <= 0);
	caret_blink_set_speed(caret_blink_timer, p_speed);
}

float LineEdit::cursor_get_blink_speed() const {
	return caret_blink_get_speed(caret_blink_timer);
}

// ---- Notifications --------------------------------------------------------------------------

void LineEdit::_show_virtual_keyboard() {
	OS *os = OS::get_singleton();
	if (!os->has_virtual_keyboard() || !virtual_keyboard_enabled) {
		return;
	}
	// A selection is passed as its begin and end columns; without one, the caret column takes the
	// start's place and -1 the end's.
	if (selection.enabled) {
		os->show_virtual_keyboard(text, get_global_rect(), false, max_length, selection.begin, selection.end);
	} else {
		os->show_virtual_keyboard(text, get_global_rect(), false, max_length, caret_position, -1);
	}
}

void LineEdit::_notification(int p_what) {
	OS *os = OS::get_singleton();
	switch (p_what) {
		case NOTIFICATION_RESIZED:
			first_visible_column = 0;
			set_cursor_position(caret_position);
			break;
		case NOTIFICATION_FOCUS_ENTER: {
			if (caret_blink) {
				caret_blink_timer->start();
			} else {
				// _draw() clears draw_caret when it runs unfocused, so a caret that does not blink
				// has to be switched on again here.
				draw_caret = true;
			}
			const float h = get_minimum_size().height;
			os->set_ime_active(true);
			// An estimate of one minimum height per column: column 3 at height 20 gives x 60. A
			// focused _draw() replaces it with the x it has measured.
			os->set_ime_position(get_global_position() + Point2(caret_position * h, h));
			_show_virtual_keyboard();
		} break;
		case NOTIFICATION_FOCUS_EXIT:
			if (caret_blink) {
				caret_blink_timer->stop();
			}
			os->set_ime_position(Point2());
			os->set_ime_active(false);
			// _draw() tests ime_text without asking for focus, so a composition left here would
			// still be drawn in the unfocused field.
			ime_text = String();
			ime_selection = Point2();
			if (os->has_virtual_keyboard() && virtual_keyboard_enabled) {
				os->hide_virtual_keyboard();
			}
			break;
		case NOTIFICATION_WM_FOCUS_IN:
		case NOTIFICATION_WM_FOCUS_OUT:
			draw_caret = window_has_focus = p_what == NOTIFICATION_WM_FOCUS_IN;
			update();
			break;
		case NOTIFICATION_TRANSLATION_CHANGED:
			placeholder_translated = tr(placeholder_text);
			// _draw() aligns the placeholder by its cached width, which goes stale when the
			// translated text changes.
			update_placeholder_width();
			update();
			break;
		case NOTIFICATION_OS_IME_UPDATE:
			if (has_focus()) {
				ime_text = os->get_ime_text();
				ime_selection = os->get_ime_selection();
				update();
			}
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
	}
}

// ---- Drawing -------------------------------------------------------------------------------

namespace {

// The values one draw pass shares between its steps.
struct LineEditPass {
	RID ci;
	Ref<Font> font;
	// Pen position: starts at the aligned left edge and moves on by the width of each character
	// drawn, text and composition alike.
	int x_ofs = 0;
	// Right limit: the first character that would cross it ends the run.
	int ofs_max = 0;
	int y_ofs = 0;
	int ascent = 0;
	// Also the height of the selection rectangles and the distance from y_ofs down to the
	// composition's underline.
	int caret_height = 0;
	Color font_color;
};

} // namespace

void LineEdit::_draw() {
	const bool focused = has_focus();
	// Focus on the context menu counts as focus here, so the caret does not vanish while the menu
	// is used. The cleared flag is member state and outlasts this pass.
	if ((!focused && !(menu && menu->has_focus())) || !window_has_focus) {
		draw_caret = false;
	}
	Ref<StyleBox> style = get_stylebox("normal");
	if (!editable) {
		style = get_stylebox("read_only");
		draw_caret = false;
	}
	const float m_left = style->get_margin(MARGIN_LEFT);
	const float m_top = style->get_margin(MARGIN_TOP);
	const float m_right = style->get_margin(MARGIN_RIGHT);
	const float m_min_y = m_top + style->get_margin(MARGIN_BOTTOM);
	const float width = get_size().width;
	const float height = get_size().height;
	const int W = int(width);
	const int H = int(height);

	LineEditPass p;
	p.ci = get_canvas_item();
	p.font = get_font("font");
	style->draw(p.ci, Rect2(Point2(), get_size()));
	if (focused) {
		get_stylebox("focus")->draw(p.ci, Rect2(Point2(), get_size()));
	}

	// Composing in an empty field hides the placeholder too; the character loop then has nothing
	// to walk and the composition is drawn after it.
	const bool placeholder = text.empty() && ime_text.empty();
	const String &shown = placeholder ? placeholder_translated : text;
	const int w = placeholder ? cached_placeholder_width : cached_width;
	switch (align) {
		case ALIGN_CENTER:
			// Centres by the whole text's width: a field of 200 and a text of 80 start at 60. Text
			// that is scrolled or wider than the field starts at the left margin.
			p.x_ofs = first_visible_column != 0 ? int(m_left) : int(MAX(m_left, float(int(width - w) / 2)));
			break;
		case ALIGN_RIGHT:
			p.x_ofs = int(MAX(m_left, float(int(width - m_right - w))));
			break;
		default:
			p.x_ofs = int(m_left);
	}
	p.ofs_max = int(W - m_right);
	const int y_area = int(H - m_min_y);
	const float font_height = p.font->get_height();
	p.y_ofs = font_pixels((y_area - font_height) * 0.5 + m_top);
	p.ascent = font_pixels(p.font->get_ascent());

	const Color selection_color = get_color("selection_color");
	p.font_color = get_color(editable ? "font_color" : "font_color_uneditable");
	const Color font_color_selected = get_color("font_color_selected");
	const Color cursor_color = get_color("cursor_color");
	if (placeholder) {
		p.font_color.a *= placeholder_alpha;
	}

	Ref<Texture> icon;
	Color icon_color;
	// The clear button takes the place of right_icon, but only in an editable field that is not
	// showing its placeholder.
	if (!placeholder && editable && clear_button_enabled) {
		icon = get_icon("clear");
		icon_color = get_color(clear_press_started && clear_press_inside ? "clear_button_color_pressed" : "clear_button_color");
	} else if (right_icon.is_valid()) {
		icon = right_icon;
		icon_color = Color(1, 1, 1, editable ? 0.9 : 0.45);
	}
	if (icon.is_valid()) {
		const int iw = icon->get_width();
		const int ih = icon->get_height();
		icon->draw(p.ci, Point2((W - iw) - m_right, H / 2 - ih / 2), icon_color);
		if (align == ALIGN_CENTER) {
			if (first_visible_column == 0) {
				// The icon and a right margin on both sides come out of the free space: 200 - 80 -
				// 20 - 2 * 5 leaves 90, so the text starts at 45.
				p.x_ofs = int(MAX(m_left, float(int(width - w - iw - 2 * m_right) / 2)));
			}
		} else {
			// Right-aligned text moves left by the icon and the margin, from 115 to 90 for 20 and
			// 5. Left-aligned text is clamped back to its margin.
			p.x_ofs = int(MAX(m_left, (p.x_ofs - iw) - m_right));
		}
		p.ofs_max -= iw;
	}
	p.caret_height = font_pixels(MIN(font_height, float(y_area)));

	FontDrawer drawer(p.font, Color(1, 1, 1, 1));
	const CharType secret_char = secret_character[0];
	// Requiring a non-empty text keeps the placeholder readable in a secret field.
	const bool secret_shown = secret && !text.empty();
	// The IME composition, drawn at the current x offset and underlined.
	auto draw_ime = [&]() {
		for (int k = 0; k < ime_text.length(); k++) {
			const CharType c = secret_shown ? secret_char : ime_text[k];
			const CharType next = secret_shown ? secret_char : (k + 1 < ime_text.length() ? ime_text[k + 1] : 0);
			const int iw_k = font_pixels(p.font->get_char_size(c, next).width);
			// The sum is taken in 64 bits so that a huge width cannot wrap around and pass the
			// test.
			if (int64_t(p.x_ofs) + iw_k > p.ofs_max) {
				break;
			}
			// ime_selection holds a start and a length: (2, 3) covers characters 2 to 4, which get
			// the thicker underline.
			const bool in_sel = ime_selection.x <= k && k < ime_selection.x + ime_selection.y;
			draw_rect(Rect2(p.x_ofs, p.y_ofs + p.caret_height, iw_k, in_sel ? 3 : 1), p.font_color);
			drawer.draw_char(p.ci, Point2(p.x_ofs, p.y_ofs + p.ascent), c, next, p.font_color);
			p.x_ofs = font_pixels(double(int64_t(p.x_ofs) + iw_k)); // negative widths move it back
		}
	};

	int c = first_visible_column;
	for (; c < shown.length(); c++) {
		// The composition goes in before the caret's character and advances the shared pen, which
		// pushes the rest of the text to the right.
		if (c == caret_position && !ime_text.empty()) {
			draw_ime();
		}
		const CharType ch = secret_shown ? secret_char : shown[c];
		const CharType next = secret_shown ? secret_char : (c + 1 < shown.length() ? shown[c + 1] : 0);
		const int cw = font_pixels(p.font->get_char_size(ch, next).width);
		if (int64_t(p.x_ofs) + cw > p.ofs_max) {
			break;
		}
		// The end column is exclusive: begin 1 and end 3 select columns 1 and 2. The rectangle is
		// drawn before the character so that it lies behind it.
		const bool selected = selection.enabled && selection.begin <= c && c < selection.end;
		if (selected) {
			draw_rect(Rect2(p.x_ofs, p.y_ofs, cw, p.caret_height), selection_color);
		}
		const int baseline = font_pixels(double(font_pixels((p.caret_height - font_height) * 0.5 + p.y_ofs)) + p.ascent);
		drawer.draw_char(p.ci, Point2(p.x_ofs, baseline), ch, next, selected ? font_color_selected : p.font_color);
		if (c == caret_position && draw_caret && !placeholder && ime_text.empty()) {
			draw_rect(Rect2(p.x_ofs, p.y_ofs, 1, p.caret_height), cursor_color);
		}
		p.x_ofs = font_pixels(double(int64_t(p.x_ofs) + cw)); // negative widths move it back
	}

	bool end_caret = false;
	// The loop draws the caret only together with a character. Here c is the first column not
	// drawn, so a match means that the caret is at the text's end or that its character did not
	// fit. A caret further right is not drawn.
	if (c == caret_position) {
		if (!ime_text.empty()) {
			draw_ime();
		}
		end_caret = draw_caret && ime_text.empty();
	} else {
		end_caret = placeholder && draw_caret && ime_text.empty();
	}
	if (end_caret) {
		int x = p.x_ofs;
		if (placeholder) {
			// The pen has already moved past the placeholder, so the caret's x comes from the
			// alignment instead.
			x = align == ALIGN_CENTER ? p.ofs_max / 2 : align == ALIGN_RIGHT ? p.ofs_max : int(m_left);
		}
		draw_rect(Rect2(x, p.y_ofs, 1, p.caret_height), cursor_color);
	}
	if (focused) {
		OS::get_singleton()->set_ime_active(true);
		OS::get_singleton()->set_ime_position(get_global_position() + Point2(placeholder ? 0 : p.x_ofs, p.y_ofs + p.caret_height));
	}
}

// ---- Sizing, hit test and cursor -----------------------------------------------------------

Size2 LineEdit::get_minimum_size() const {
	const Ref<StyleBox> style = get_stylebox("normal");
	const Ref<Font> font = get_font("font");
	const int space = font_pixels(font->get_char_size(' ').width);
	// The floor is a number of spaces: 10 spaces of 4 pixels ask for 40. The product is 64-bit so
	// that a large constant does not overflow.
	Size2 min(float(int64_t(get_constant("minimum_spaces")) * space), font->get_height());
	if (expand_to_text_length) {
		min.width = MAX(min.width, font->get_string_size(text).width + space);
	}
	const Ref<Texture> icons[2] = { _is_clear_button_shown() ? get_icon("clear") : Ref<Texture>(), right_icon };
	// Icons raise the minimum to their own size and are not added to the text's width: 58 with an
	// icon of 16 stays 58.
	for (const Ref<Texture> &icon : icons) {
		if (icon.is_valid()) {
			min.width = MAX(min.width, float(icon->get_width()));
			min.height = MAX(min.height, float(icon->get_height()));
		}
	}
	return style->get_minimum_size() + min;
}

bool LineEdit::_is_over_clear_button(const Point2 &p_pos) const {
	// Beyond has_point() only x is compared, so the strip counts over the field's full height.
	// Callers check for themselves that the field is editable and has text.
	if (!clear_button_enabled || !has_point(p_pos)) {
		return false;
	}
	const int icon_w = get_icon("clear")->get_width();
	return p_pos.x > get_size().width - icon_w - int(get_stylebox("normal")->get_margin(MARGIN_LEFT));
}

Control::CursorShape LineEdit::get_cursor_shape(const Point2 &p_pos) const {
	if (!text.empty() && editable && _is_over_clear_button(p_pos)) {
		return CURSOR_ARROW;
	}
	return Control::get_cursor_shape(p_pos);
}
