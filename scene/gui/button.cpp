/*
 * Measures and draws the button, and holds its setters. A minimum-size query reads the theme
 * directly, while a draw takes its theme items from the record in look, which is refilled when the
 * draw mode or the theme's lookup generation changes. The draw paints the background, the focus
 * box, the text and then the icon, placing the text from the icon's width and the reserved
 * margins. Setters store their value and ask for a redraw, and those that affect the measure also
 * report a new minimum size.
 */
#include "scene/gui/button.h"

#include "core/object/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/theme.h"

namespace {

struct ButtonItems {
	StringName normal = "normal";
	StringName pressed = "pressed";
	StringName hover = "hover";
	StringName disabled = "disabled";
	StringName hover_pressed = "hover_pressed";
	StringName focus = "focus";
	StringName font = "font";
	StringName font_color = "font_color";
	StringName font_color_pressed = "font_color_pressed";
	StringName font_color_hover = "font_color_hover";
	StringName font_color_disabled = "font_color_disabled";
	StringName font_color_hover_pressed = "font_color_hover_pressed";
	StringName icon_color_normal = "icon_color_normal";
	StringName icon_color_pressed = "icon_color_pressed";
	StringName icon_color_hover = "icon_color_hover";
	StringName icon_color_disabled = "icon_color_disabled";
	StringName icon_color_hover_pressed = "icon_color_hover_pressed";
	StringName hseparation = "hseparation";
	StringName icon = "icon";
};

// Built on the first call and kept until exit, so the references that mode_look hands out stay
// valid after it returns.
const ButtonItems &button_items() {
	static const ButtonItems names;
	return names;
}

// What one draw mode draws with: the background box, the text colour and
// its fallback when the theme lacks it (empty: none), the icon colour.
struct ModeLook {
	const StringName &style;
	const StringName &text_color;
	const StringName &text_fallback; // the empty name: none
	const StringName &icon_color;
};

// A static, because ModeLook keeps a reference: a temporary empty name would be gone by the time
// _draw_look compares against it.
const StringName &no_item_name() {
	static const StringName none;
	return none;
}

// Picks names only; _draw_look does the lookups. The pressed looks name font_color as fallback, so
// a theme without font_color_pressed still gives pressed text the normal colour.
ModeLook mode_look(const Control *p_button, BaseButton::DrawMode p_mode) {
	const ButtonItems &n = button_items();
	switch (p_mode) {
		case BaseButton::DRAW_NORMAL:
			return { n.normal, n.font_color, no_item_name(), n.icon_color_normal };
		case BaseButton::DRAW_HOVER:
			return { n.hover, n.font_color_hover, no_item_name(), n.icon_color_hover };
		case BaseButton::DRAW_DISABLED:
			return { n.disabled, n.font_color_disabled, no_item_name(), n.icon_color_disabled };
		case BaseButton::DRAW_HOVER_PRESSED:
			// Only a box the button overrides itself makes hover-pressed look
			// different from pressed.
			if (p_button->has_stylebox(n.hover_pressed) && p_button->has_stylebox_override(n.hover_pressed)) {
				return { n.hover_pressed, n.font_color_hover_pressed, n.font_color, n.icon_color_hover_pressed };
			}
			// Without such an override the mode takes the whole pressed look, colours included. An
			// unknown mode ends there too.
			[[fallthrough]];
		case BaseButton::DRAW_PRESSED:
		default:
			return { n.pressed, n.font_color_pressed, n.font_color, n.icon_color_pressed };
	}
}

// A missing style box counts as zero size, so the minimum is then just the content's.
Size2 style_min(const Ref<StyleBox> &p_style) {
	return p_style.is_valid() ? p_style->get_minimum_size() : Size2();
}

} // namespace

Button::Button(const String &p_text) {
	set_mouse_filter(MOUSE_FILTER_STOP);
	set_text(p_text);
}

ToolButton::ToolButton() {
	set_flat(true);
}

// The draw makes the same choice from look.theme_icon; keep the two in step, or the measured icon
// is not the drawn one.
Ref<Texture> Button::_icon_in_use() const {
	if (icon.is_valid()) {
		return icon;
	}
	return has_icon(button_items().icon) ? get_icon(button_items().icon) : Ref<Texture>();
}

// Uses the normal box whatever the draw mode, so hovering or pressing does not resize the button.
// With text 60x14, an icon 16x20, hseparation 4 and a box minimum of 12x8, the width is 60 + 16 +
// 4 + 12 = 92 and the height is 20 + 8 = 28.
Size2 Button::get_minimum_size() const {
	const ButtonItems &n = button_items();
	const Ref<Font> font = get_font(n.font);
	Size2 size = font.is_valid() ? font->get_string_size(translated_text) : Size2();
	// Only the width is dropped: the line's height still counts.
	if (clip_text) {
		size.width = 0;
	}
	const Ref<Texture> shown_icon = _icon_in_use();
	if (!expand_icon && shown_icon.is_valid()) {
		size.height = MAX(size.height, shown_icon->get_height());
		size.width += shown_icon->get_width();
		if (!translated_text.empty()) {
			size.width += get_constant(n.hseparation);
		}
	}
	return size + style_min(get_stylebox(n.normal));
}

// Holds one mode at a time and returns the member itself, so a later call with another mode
// changes what an earlier reference shows.
const Button::DrawLook &Button::_draw_look(DrawMode p_mode) {
	const uint64_t now = Theme::get_lookup_generation();
	if (look.asked && look.generation == now && look.mode == p_mode) {
		return look;
	}
	const ButtonItems &n = button_items();
	const ModeLook m = mode_look(this, p_mode);
	look.style = get_stylebox(m.style).ptr();
	look.text_color = (m.text_fallback != StringName() && !has_color(m.text_color)) ? get_color(m.text_fallback) : get_color(m.text_color);
	// White leaves the texture's own colours as they are when the theme names no icon colour.
	look.icon_color = has_color(m.icon_color) ? get_color(m.icon_color) : Color(1, 1, 1, 1);
	look.font = get_font(n.font).ptr();
	look.theme_icon = has_icon(n.icon) ? get_icon(n.icon).ptr() : nullptr;
	look.hseparation = get_constant(n.hseparation);
	// The focus box belongs to the same generation, so a refill forgets it and _focus_look asks
	// again.
	look.focus_asked = false;
	look.focus = nullptr;
	look.generation = now;
	look.mode = p_mode;
	look.asked = true;
	return look;
}

// Call after _draw_look in the same draw: that call is what discards a focus box from an older
// generation.
StyleBox *Button::_focus_look() {
	if (!look.focus_asked) {
		look.focus = get_stylebox(button_items().focus).ptr();
		look.focus_asked = true;
	}
	return look.focus;
}

void Button::_notification(int p_what) {
	if (p_what == NOTIFICATION_TRANSLATION_CHANGED) {
		// Starts from the untranslated text, since translating translated_text again would look up
		// the old locale's wording.
		translated_text = tr(text);
		minimum_size_changed();
		update();
		return;
	}
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const RID ci = get_canvas_item();
	const Size2 size = get_size();
	// The look's resources are the theme's and the overrides', which no
	// code run by this draw can drop: plain pointers, no reference counts.
	const DrawLook &l = _draw_look(get_draw_mode());
	StyleBox *const style = l.style;
	if (!flat && style) {
		style->draw(ci, Rect2(Point2(), size));
	}
	const Color text_color = l.text_color;
	// A copy, as the disabled alpha set below must not reach the cached look.
	Color icon_color = l.icon_color;
	if (has_focus()) {
		StyleBox *const focus = _focus_look();
		if (focus) {
			focus->draw(ci, Rect2(Point2(), size));
		}
	}

	Font *const font = l.font;
	Texture *const shown_icon = icon.is_valid() ? icon.ptr() : l.theme_icon;
	const Size2 text_size = font ? font->get_string_size(translated_text) : Size2();
	const Size2 s_min = style ? style->get_minimum_size() : Size2();
	const Point2 s_ofs = style ? style->get_offset() : Point2();
	const float hsep = l.hseparation;
	const float m_left = reserved_margin[MARGIN_LEFT];
	const float m_right = reserved_margin[MARGIN_RIGHT];

	Rect2 icon_rect;
	if (shown_icon) {
		if (is_disabled()) {
			icon_color.a = 0.4;
		}
		const float lead = m_left > 0 ? m_left + hsep : 0;
		const float iw = shown_icon->get_width();
		const float ih = shown_icon->get_height();
		if (expand_icon) {
			// With a 100x40 button, offset (6, 4), hsep 4, no lead and text 50 wide, the room is
			// 34x32. A 32x16 icon at full height would be 64 wide, so it becomes 34x17, centred at
			// y = 4 + (32 - 17) / 2 = 11.5.
			float avail_w = size.width - 2 * s_ofs.x - (hsep + lead);
			if (!clip_text) {
				avail_w -= text_size.width;
			}
			const float avail_h = size.height - 2 * s_ofs.y;
			float w = iw * avail_h / ih;
			float h = avail_h;
			if (w > avail_w) {
				w = avail_w;
				h = ih * avail_w / iw;
			}
			icon_rect = Rect2(s_ofs.x + lead, s_ofs.y + (avail_h - h) / 2, w, h);
		} else {
			const int v = int(size.height - s_min.height);
			// Rounds down to a whole pixel, also below zero: an icon of 20 in a height of 15
			// starts 3 above the content.
			icon_rect = Rect2(s_ofs.x + lead, s_ofs.y + Math::floor((double(v) - ih) / 2.0), iw, ih);
		}
	}
	const float advance = shown_icon ? icon_rect.size.width + hsep : 0;

	// The width left for clipped text: 100 wide, box minimum 12 and advance 20 leave 68, and a
	// left margin of 20 with hsep 4 leaves 44.
	int clip_w = int(size.width - s_min.width - advance);
	if (m_left > 0) {
		clip_w = int(clip_w - (hsep + m_left));
	}
	if (m_right > 0) {
		clip_w = int(clip_w - (hsep + m_right));
	}

	// Relative to the content area; the cases below add the box offset. The margins shift the
	// centre by half their difference, so a left margin of 20 moves the text 10 to the right.
	Point2 text_pos((size.width - s_min.width - advance - text_size.width - (m_right - m_left)) / 2, (size.height - s_min.height - text_size.height) / 2);
	const float style_left = style ? style->get_margin(MARGIN_LEFT) : 0;
	const float style_right = style ? style->get_margin(MARGIN_RIGHT) : 0;
	switch (align) {
		case ALIGN_LEFT:
			text_pos.x = style_left + advance + (m_left > 0 ? m_left + hsep : 0);
			text_pos.y += s_ofs.y;
			break;
		case ALIGN_CENTER:
			// Text wider than its room gives a negative x; the clamp starts it right after the
			// icon instead of over it.
			text_pos.x = MAX(text_pos.x, 0.0f) + advance + s_ofs.x;
			text_pos.y += s_ofs.y;
			break;
		case ALIGN_RIGHT:
			// The icon stands at the left, so advance plays no part here.
			text_pos.x = size.width - style_right - text_size.width - (m_right > 0 ? m_right + hsep : 0);
			text_pos.y += s_ofs.y;
			break;
		default:
			break; // an unknown alignment keeps the first position, without the box offset
	}
	if (font) {
		// The position so far is the top of the line, while the font draws from the baseline.
		text_pos.y += font->get_ascent();
		font->draw(ci, text_pos.floor(), translated_text, text_color, clip_text ? clip_w : -1, Color(1, 1, 1));
	}
	// An expanded icon gets no width, or a negative one, when the text takes all the room; it is
	// then left out.
	if (shown_icon && icon_rect.size.width > 0) {
		draw_texture_rect_region(Ref<Texture>(shown_icon), icon_rect, Rect2(Point2(), shown_icon->get_size()), icon_color, false, Ref<Texture>(), false);
	}
}

void Button::set_text(const String &p_text) {
	if (text == p_text) {
		return;
	}
	text = p_text;
	translated_text = tr(p_text);
	update();
	minimum_size_changed();
}

void Button::set_icon(const Ref<Texture> &p_icon) {
	if (icon == p_icon) {
		return;
	}
	icon = p_icon;
	update();
	minimum_size_changed();
}

void Button::set_expand_icon(bool p_expand) {
	expand_icon = p_expand;
	update();
	minimum_size_changed();
}

// No new minimum size: the normal box is counted for a flat button too.
void Button::set_flat(bool p_flat) {
	flat = p_flat;
	update();
}

void Button::set_clip_text(bool p_clip) {
	clip_text = p_clip;
	update();
	minimum_size_changed();
}

void Button::set_text_align(TextAlign p_align) {
	align = p_align;
	update();
}

void Button::_bind_methods() {
	ClassDB::bind_method("set_text", &Button::set_text);
	ClassDB::bind_method("get_text", &Button::get_text);
	ClassDB::bind_method("set_button_icon", &Button::set_icon);
	// The cast picks the getter without arguments, as the header also brings in Control's get_icon
	// by name.
	ClassDB::bind_method("get_button_icon", static_cast<Ref<Texture> (Button::*)() const>(&Button::get_icon));
	ClassDB::bind_method("set_expand_icon", &Button::set_expand_icon);
	ClassDB::bind_method("is_expand_icon", &Button::is_expand_icon);
	ClassDB::bind_method("set_flat", &Button::set_flat);
	ClassDB::bind_method("set_clip_text", &Button::set_clip_text);
	ClassDB::bind_method("get_clip_text", &Button::get_clip_text);
	ClassDB::bind_method("set_text_align", &Button::set_text_align);
	ClassDB::bind_method("get_text_align", &Button::get_text_align);
	ClassDB::bind_method("is_flat", &Button::is_flat);

	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "icon", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_button_icon", "get_button_icon");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flat"), "set_flat", "is_flat");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_text"), "set_clip_text", "get_clip_text");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_text_align", "get_text_align");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand_icon"), "set_expand_icon", "is_expand_icon");
}
