#ifndef QV_BUTTON_H
#define QV_BUTTON_H

// Button: a BaseButton that shows one line of (translated) text and an
// optional icon over the style box of its draw mode. Every draw and every
// minimum-size query looks the theme items up again, under the control's
// own class name, so CheckBox, MenuButton and the others that draw through
// this code read their own entries. A subclass keeps room for an icon of
// its own at the left or right through the reserved margins, which the
// text layout avoids and the minimum size ignores.
//
// ToolButton: a Button that starts flat.

#include "scene/gui/base_button.h"

class Button : public BaseButton {
	QVCLASS(Button, BaseButton);

public:
	enum TextAlign : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
	};

private:
	bool flat = false; // no background box; the focus box is still drawn
	String text; // as set, untranslated
	String translated_text; // tr(text), refreshed on set_text and locale changes; measured and drawn
	Ref<Texture> icon; // the button's own; the theme's "icon" stands in when null
	bool expand_icon = false; // the icon fits the content height and counts nothing in the minimum size
	bool clip_text = false; // the text is cut and counts nothing in the minimum width
	TextAlign align = ALIGN_CENTER; // stored unchecked
	float reserved_margin[4] = { 0, 0, 0, 0 }; // by Margin; only left and right are read

	Ref<Texture> _icon_in_use() const;

	// The theme items a redraw in one draw mode reads, asked again only
	// once the mode changes or Theme::get_lookup_generation moves (the
	// control's own answers last as long); the resources as plain
	// pointers, held by whatever the answers came from meanwhile.
	struct DrawLook {
		bool asked = false; // false until the first redraw
		uint64_t generation = 0;
		int mode = 0; // the DrawMode asked for
		class StyleBox *style = nullptr;
		Color text_color;
		Color icon_color;
		class Font *font = nullptr;
		Texture *theme_icon = nullptr; // stands in for a null icon
		float hseparation = 0;
		bool focus_asked = false; // the focus box is asked only when focused
		class StyleBox *focus = nullptr;
	};
	DrawLook look;
	const DrawLook &_draw_look(DrawMode p_mode);
	class StyleBox *_focus_look();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	// Room a subclass keeps for its own icon; no redraw, no size change.
	void set_reserved_margin(Margin p_margin, float p_value) { reserved_margin[p_margin] = p_value; }

public:
	Size2 get_minimum_size() const override;

	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_icon(const Ref<Texture> &p_icon);
	Ref<Texture> get_icon() const { return icon; }
	using Control::get_icon; // the theme's icons, by name
	void set_expand_icon(bool p_expand);
	bool is_expand_icon() const { return expand_icon; }
	void set_flat(bool p_flat);
	bool is_flat() const { return flat; }
	void set_clip_text(bool p_clip);
	bool get_clip_text() const { return clip_text; }
	void set_text_align(TextAlign p_align);
	TextAlign get_text_align() const { return align; }

	Button(const String &p_text = String());
};

class ToolButton : public Button {
	QVCLASS(ToolButton, Button);

public:
	ToolButton();
};

#endif // QV_BUTTON_H
