/*
 * Builds one texture from others placed at offsets, and answers drawing and pixel queries by
 * walking the piece list in index order. The walks call into the stored textures with no null
 * test, and a loop would recurse without end, so null, self and loops are turned away when a piece
 * is added or replaced. The declared size matters to draw_rect but not to draw or
 * draw_rect_region. Loading rebuilds the list through add_piece, so saved pieces meet the same
 * checks.
 */
#include "scene/resources/texture_large.h"

#include "core/object/class_db.h"

// Catches indirect loops, such as a piece that is itself a large texture holding this one. Null
// and this texture itself are not refused here, so callers test for both first.
bool LargeTexture::_piece_refused(const Ref<Texture> &p_texture) const {
	ERR_FAIL_COND_V_MSG(p_texture.is_valid() && p_texture != this && p_texture->leads_to(this), true, "The piece leads back to this texture.");
	return false;
}

// Returns the new piece's index, or -1 with the list unchanged when the texture is refused.
int LargeTexture::add_piece(const Vector2 &p_offset, const Ref<Texture> &p_texture) {
	ERR_FAIL_COND_V(p_texture.is_null(), -1);
	ERR_FAIL_COND_V(p_texture == this, -1);
	if (_piece_refused(p_texture)) {
		return -1;
	}
	Piece p;
	p.offset = p_offset;
	p.texture = p_texture;
	pieces.push_back(p);
	return pieces.size() - 1;
}

void LargeTexture::set_piece_offset(int p_idx, const Vector2 &p_offset) {
	ERR_FAIL_INDEX(p_idx, pieces.size());
	pieces.write[p_idx].offset = p_offset;
}

void LargeTexture::set_piece_texture(int p_idx, const Ref<Texture> &p_texture) {
	ERR_FAIL_COND(p_texture == this);
	ERR_FAIL_COND(p_texture.is_null());
	ERR_FAIL_INDEX(p_idx, pieces.size());
	if (_piece_refused(p_texture)) {
		return;
	}
	pieces.write[p_idx].texture = p_texture;
}

void LargeTexture::set_size(const Size2 &p_size) {
	width = texture_truncate(p_size.width);
	height = texture_truncate(p_size.height);
}

void LargeTexture::clear() {
	pieces.resize(0);
	width = 0;
	height = 0;
}

Vector2 LargeTexture::get_piece_offset(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, pieces.size(), Vector2());
	return pieces[p_idx].offset;
}

Ref<Texture> LargeTexture::get_piece_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, pieces.size(), Ref<Texture>());
	return pieces[p_idx].texture;
}

// The length must be odd: offset and texture pairs, then the size. With 5 elements, i takes 0 and
// 2, and element 4 is the size. Both length checks come before clear, so a wrong length leaves the
// current pieces alone. A pair that add_piece refuses is skipped, and later pieces move down one
// index.
void LargeTexture::_set_data(const Array &p_array) {
	ERR_FAIL_COND(p_array.size() < 1);
	ERR_FAIL_COND(!(p_array.size() & 1));
	clear();
	for (int i = 0; i < p_array.size() - 1; i += 2) {
		add_piece(p_array[i], p_array[i + 1]);
	}
	set_size(p_array[p_array.size() - 1]);
}

// Without pieces the array still holds the size, and _set_data accepts that length of 1.
Array LargeTexture::_get_data() const {
	Array data;
	for (int i = 0; i < pieces.size(); i++) {
		data.push_back(pieces[i].offset);
		data.push_back(pieces[i].texture);
	}
	data.push_back(Size2(width, height));
	return data;
}

bool LargeTexture::has_alpha() const {
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture->has_alpha()) {
			return true;
		}
	}
	return false;
}

// Changes the piece textures themselves, so anything else using them is affected too; a piece
// added later keeps its own flags.
void LargeTexture::set_flags(uint32_t p_flags) {
	for (int i = 0; i < pieces.size(); i++) {
		pieces.write[i].texture->set_flags(p_flags);
	}
}

uint32_t LargeTexture::get_flags() const {
	return pieces.empty() ? 0 : pieces[0].texture->get_flags();
}

bool LargeTexture::is_pixel_opaque(int p_x, int p_y) const {
	for (int i = 0; i < pieces.size(); i++) {
		const Vector2 o = pieces[i].offset;
		const Size2 s = pieces[i].texture->get_size();
		// Right and bottom edges are exclusive, so adjoining pieces share no pixel: with 100-wide
		// pieces at x 0 and 100, x 100 belongs to the second, as its local x 0.
		if (o.x <= p_x && p_x < o.x + s.x && o.y <= p_y && p_y < o.y + s.y) {
			return pieces[i].texture->is_pixel_opaque(texture_truncate(p_x - o.x), texture_truncate(p_y - o.y));
		}
	}
	return true;
}

void LargeTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	for (int i = 0; i < pieces.size(); i++) {
		pieces[i].texture->draw(p_canvas_item, p_pos + pieces[i].offset, p_modulate, p_transpose, p_normal_map);
	}
}

void LargeTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (width == 0 || height == 0) {
		return;
	}
	// A declared 200x100 drawn into 400x100 gives scale (2, 1), so a 100x100 piece at (100, 0)
	// lands 200 to the right, 200x100 in size.
	const Vector2 scale = p_rect.size / Size2(width, height);
	for (int i = 0; i < pieces.size(); i++) {
		const Ref<Texture> &t = pieces[i].texture;
		t->draw_rect(p_canvas_item, Rect2(p_rect.position + pieces[i].offset * scale, t->get_size() * scale), false, p_modulate, p_transpose, p_normal_map);
	}
}

void LargeTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if (p_src_rect.size.x == 0 || p_src_rect.size.y == 0) {
		return;
	}
	const Vector2 scale = p_rect.size / p_src_rect.size;
	for (int i = 0; i < pieces.size(); i++) {
		const Ref<Texture> &t = pieces[i].texture;
		const Rect2 piece(pieces[i].offset, t->get_size());
		const Rect2 &src = p_src_rect;
		if (src.position.x >= piece.position.x + piece.size.x || piece.position.x >= src.position.x + src.size.x ||
				src.position.y >= piece.position.y + piece.size.y || piece.position.y >= src.position.y + src.size.y) {
			continue;
		}
		// The overlap is found in this texture's coordinates, then mapped twice: to the canvas and
		// to the piece's own pixels. With source (50, 0) 100x100, scale 2 and a 100x100 piece at
		// (100, 0), clip is (100, 0) 50x100, dst starts 100 right of p_rect at 100x200, and the
		// piece region is (0, 0) 50x100.
		Rect2 clip;
		clip.position = Point2(MAX(src.position.x, piece.position.x), MAX(src.position.y, piece.position.y));
		clip.size = Point2(MIN(src.position.x + src.size.x, piece.position.x + piece.size.x), MIN(src.position.y + src.size.y, piece.position.y + piece.size.y)) - clip.position;
		const Rect2 dst(p_rect.position + (clip.position - src.position) * scale, clip.size * scale);
		t->draw_rect_region(p_canvas_item, dst, Rect2(clip.position - pieces[i].offset, clip.size), p_modulate, p_transpose, p_normal_map, false);
	}
}

void LargeTexture::get_referenced_textures(Vector<Ref<Texture>> &r_textures) const {
	for (int i = 0; i < pieces.size(); i++) {
		r_textures.push_back(pieces[i].texture);
	}
}

void LargeTexture::_bind_methods() {
	ClassDB::bind_method("add_piece", &LargeTexture::add_piece);
	ClassDB::bind_method("set_piece_offset", &LargeTexture::set_piece_offset);
	ClassDB::bind_method("set_piece_texture", &LargeTexture::set_piece_texture);
	ClassDB::bind_method("set_size", &LargeTexture::set_size);
	ClassDB::bind_method("clear", &LargeTexture::clear);
	ClassDB::bind_method("get_piece_count", &LargeTexture::get_piece_count);
	ClassDB::bind_method("get_piece_offset", &LargeTexture::get_piece_offset);
	ClassDB::bind_method("get_piece_texture", &LargeTexture::get_piece_texture);
	ClassDB::bind_method("_set_data", &LargeTexture::_set_data);
	ClassDB::bind_method("_get_data", &LargeTexture::_get_data);
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_data", "_get_data");
}
