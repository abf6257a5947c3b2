#ifndef QV_TEXTURE_RECT_H
#define QV_TEXTURE_RECT_H

// TextureRect: one texture in the control's rectangle, scaled, tiled, kept
// at its size (at the corner or centred), fitted with its aspect kept (at
// the corner or centred, in whole pixels) or covering the rectangle with
// the overflow cropped; optionally mirrored on either axis. It follows its
// texture's "changed" signal while the texture is set.

#include "scene/gui/control.h"

class TextureRect : public Control {
	QVCLASS(TextureRect, Control);

public:
	enum StretchMode : int {
		STRETCH_SCALE_ON_EXPAND,
		STRETCH_SCALE,
		STRETCH_TILE,
		STRETCH_KEEP,
		STRETCH_KEEP_CENTERED,
		STRETCH_KEEP_ASPECT,
		STRETCH_KEEP_ASPECT_CENTERED,
		STRETCH_KEEP_ASPECT_COVERED,
	};

private:
	bool expand = false; // the texture's size no longer sets the minimum size
	bool flip_h = false;
	bool flip_v = false;
	Ref<Texture> texture; // connected to its "changed" exactly while set
	StretchMode stretch_mode = STRETCH_SCALE_ON_EXPAND; // any value; unknown ones draw nothing

	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_expand(bool p_expand);
	bool has_expand() const { return expand; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return flip_h; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return flip_v; }
	void set_stretch_mode(StretchMode p_mode);
	StretchMode get_stretch_mode() const { return stretch_mode; }
	void _texture_changed();

	Size2 get_minimum_size() const override;

	TextureRect();
};

#endif // QV_TEXTURE_RECT_H
