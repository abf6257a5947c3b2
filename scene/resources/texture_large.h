#ifndef QV_TEXTURE_LARGE_H
#define QV_TEXTURE_LARGE_H

// LargeTexture: a texture assembled from pieces, each another texture at an
// offset, within a size the user declares (pieces may lie outside it). It
// owns no server texture: drawing visits the pieces in order (later pieces
// over earlier ones), scaled and clipped; opacity is the first piece's
// under the point. Saved as "_data": [offset, texture]... then the size.
//
// A piece that leads back to this texture is refused.

#include "scene/resources/texture.h"

class LargeTexture : public Texture {
	QVCLASS(LargeTexture, Texture);

public:
	struct Piece {
		Vector2 offset;
		Ref<Texture> texture; // never null, never leads back to this texture
	};

private:
	Vector<Piece> pieces; // in the order added
	int width = 0; // declared, not derived from the pieces
	int height = 0;

	void _set_data(const Array &p_array);
	Array _get_data() const;
	// Refuses a piece texture that is null or leads back here.
	bool _piece_refused(const Ref<Texture> &p_texture) const;

protected:
	static void _bind_methods();

public:
	int add_piece(const Vector2 &p_offset, const Ref<Texture> &p_texture);
	void set_piece_offset(int p_idx, const Vector2 &p_offset);
	void set_piece_texture(int p_idx, const Ref<Texture> &p_texture);
	void set_size(const Size2 &p_size);
	void clear();
	int get_piece_count() const { return pieces.size(); }
	Vector2 get_piece_offset(int p_idx) const;
	Ref<Texture> get_piece_texture(int p_idx) const;

	RID get_rid() const override { return RID(); }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	bool is_pixel_opaque(int p_x, int p_y) const override;
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;
	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	void get_referenced_textures(Vector<Ref<Texture>> &r_textures) const override;
	QV_RESOURCE_BASE_EXTENSION("largetex")
};

DECLARE_RELOCATABLE(LargeTexture::Piece)

#endif // QV_TEXTURE_LARGE_H
