#ifndef QV_TEXTURE_BUTTON_H
#define QV_TEXTURE_BUTTON_H

// TextureButton: a BaseButton drawn from one texture per state, with an
// overlay while focused and an optional 1-bit click mask that shapes where
// the pointer hits. The hit test maps the pointer through the geometry of
// the last draw, so the mask lines up with what is on screen in every
// stretch mode.

#include "scene/gui/base_button.h"

class BitMap;

class TextureButton : public BaseButton {
	QVCLASS(TextureButton, BaseButton);

public:
	enum StretchMode : int {
		STRETCH_SCALE,
		STRETCH_TILE,
		STRETCH_KEEP,
		STRETCH_KEEP_CENTERED,
		STRETCH_KEEP_ASPECT,
		STRETCH_KEEP_ASPECT_CENTERED,
		STRETCH_KEEP_ASPECT_COVERED,
	};

private:
	Ref<Texture> normal; // the last fallback of every state
	Ref<Texture> pressed_texture;
	Ref<Texture> hover;
	Ref<Texture> disabled_texture;
	Ref<Texture> focused; // overlay while focused; setting it alone does not redraw
	Ref<BitMap> click_mask; // null: the whole rectangle hits
	bool expand = false; // off: own size at the origin, and the minimum size
	StretchMode stretch_mode = STRETCH_SCALE; // stored unchecked; unknown modes draw as with expand off

	// The last draw's geometry; written by the draw only, read by has_point.
	Rect2 drawn_region; // texels shown
	Rect2 drawn_rect; // where, in local coordinates; empty after a draw without texture
	bool drawn_tiled = false;

	Ref<Texture> _texture_for(DrawMode p_mode) const;
	void _place(const Ref<Texture> &p_texture);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;
	bool has_point(const Point2 &p_point) const override;

	void set_normal_texture(const Ref<Texture> &p_texture);
	void set_pressed_texture(const Ref<Texture> &p_texture);
	void set_hover_texture(const Ref<Texture> &p_texture);
	void set_disabled_texture(const Ref<Texture> &p_texture);
	void set_focused_texture(const Ref<Texture> &p_texture);
	void set_click_mask(const Ref<BitMap> &p_mask);
	void set_expand(bool p_expand);
	void set_stretch_mode(StretchMode p_mode);
	Ref<Texture> get_normal_texture() const { return normal; }
	Ref<Texture> get_pressed_texture() const { return pressed_texture; }
	Ref<Texture> get_hover_texture() const { return hover; }
	Ref<Texture> get_disabled_texture() const { return disabled_texture; }
	Ref<Texture> get_focused_texture() const { return focused; }
	Ref<BitMap> get_click_mask() const;
	bool get_expand() const { return expand; }
	StretchMode get_stretch_mode() const { return stretch_mode; }

	TextureButton();
	~TextureButton() override;
};

#endif // QV_TEXTURE_BUTTON_H
