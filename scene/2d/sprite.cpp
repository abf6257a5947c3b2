/*
 * Draws one cell of a texture, or of a region of it, as a 2D node and answers questions about its
 * extent and its opaque pixels. The sheet is divided into hframes by vframes cells, and a single
 * frame number, counted row by row, selects one. _get_rects turns these settings into a source and
 * a destination rectangle, which drawing and the pixel test share so that both agree on what is
 * shown. Setters request a redraw, and those that alter the extent also report a changed
 * rectangle.
 */
#include "scene/2d/sprite.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "scene/resources/texture.h"
#include "scene/scene_string_names.h"

Sprite::Sprite() {}

Sprite::~Sprite() {}

void Sprite::_get_rects(Rect2 &r_src_rect, Rect2 &r_dst_rect, bool &r_filter_clip) const {
	Rect2 base_rect;
	// With the region off the texture must not be null; both callers check that first.
	if (region) {
		r_filter_clip = region_filter_clip;
		base_rect = region_rect;
	} else {
		r_filter_clip = false;
		base_rect = Rect2(0, 0, texture->get_width(), texture->get_height());
	}
	const Size2 frame_size = base_rect.size / Size2(hframes, vframes);
	// The remainder is the column and the quotient the row. A 128 x 64 texture with 4 x 2 cells
	// has cells of 32 x 32, and frame 5 is column 1, row 1, so its source starts at (32, 32).
	const Point2 frame_offset = Point2(frame % hframes, frame / hframes) * frame_size;
	r_src_rect.size = frame_size;
	r_src_rect.position = base_rect.position + frame_offset;

	Point2 dest_offset = offset;
	if (centered) {
		dest_offset -= frame_size / 2;
	}
	// Centering an odd size lands on half pixels: a cell 33 wide starts at -16.5, which snapping
	// moves down to -17.
	if (Engine::get_singleton()->get_use_pixel_snap()) {
		dest_offset = dest_offset.floor();
	}
	r_dst_rect = Rect2(dest_offset, frame_size);
	// A flip is expressed as a negative size with the position left as it is. Code that uses the
	// rectangle for geometry has to take the absolute size first, as is_pixel_opaque does.
	if (hflip) {
		r_dst_rect.size.x = -r_dst_rect.size.x;
	}
	if (vflip) {
		r_dst_rect.size.y = -r_dst_rect.size.y;
	}
}

void Sprite::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null()) {
		return;
	}
	Rect2 src_rect, dst_rect;
	bool filter_clip;
	_get_rects(src_rect, dst_rect, filter_clip);
	texture->draw_rect_region(get_canvas_item(), dst_rect, src_rect, Color(1, 1, 1), false, normal_map, filter_clip);
}

void Sprite::set_texture(const Ref<Texture> &p_texture) {
	// Setting the same texture again ends here, which also keeps the signal from being connected a
	// second time.
	if (p_texture == texture) {
		return;
	}
	const StringName &changed = SceneStringNames::get_singleton()->changed;
	// The old texture is disconnected before it is replaced; otherwise its later changes would
	// still redraw this sprite.
	if (texture.is_valid()) {
		texture->disconnect(changed, this, "_texture_changed");
	}
	texture = p_texture;
	if (texture.is_valid()) {
		texture->connect(changed, this, "_texture_changed");
	}
	update();
	emit_signal(SceneStringNames::get_singleton()->texture_changed);
	item_rect_changed();
}

Ref<Texture> Sprite::get_texture() const {
	return texture;
}

void Sprite::set_normal_map(const Ref<Texture> &p_texture) {
	normal_map = p_texture;
	update();
}

Ref<Texture> Sprite::get_normal_map() const {
	return normal_map;
}

void Sprite::set_centered(bool p_center) {
	centered = p_center;
	update();
	item_rect_changed();
}

void Sprite::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	update();
	item_rect_changed();
}

void Sprite::set_flip_h(bool p_flip) {
	hflip = p_flip;
	// Flipping mirrors the image inside the same rectangle, so no rectangle change is reported.
	update();
}

void Sprite::set_flip_v(bool p_flip) {
	vflip = p_flip;
	update();
}

void Sprite::set_region(bool p_region) {
	if (p_region == region) {
		return;
	}
	region = p_region;
	update();
}

void Sprite::set_region_rect(const Rect2 &p_region_rect) {
	if (region_rect == p_region_rect) {
		return;
	}
	region_rect = p_region_rect;
	if (region) {
		item_rect_changed();
	}
}

void Sprite::set_region_filter_clip(bool p_enable) {
	// Takes effect only while the region is on; _get_rects passes false otherwise.
	region_filter_clip = p_enable;
	update();
}

// The sheet's cell count in 64 bits: the setters take any side of at least
// 1, and a sheet of 65536 x 65536 has more cells than an int counts.
static int64_t _cells(int p_hframes, int p_vframes) {
	return int64_t(p_vframes) * p_hframes;
}

void Sprite::set_frame(int p_frame) {
	// A 4 x 2 sheet takes 0 to 7. Any other number is reported and leaves the current frame in
	// place, with no signal.
	if (p_frame < 0 || p_frame >= _cells(hframes, vframes)) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_frame, _cells(hframes, vframes), "p_frame", "vframes * hframes");
		return;
	}
	if (frame != p_frame) {
		item_rect_changed();
	}
	frame = p_frame;
	// Emitted for every accepted call, also when the number is the one already set.
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void Sprite::set_frame_coords(const Vector2 &p_coord) {
	// A component no int holds is truncated to the nearest limit rather than
	// cast, which is undefined; NaN names no cell and is refused by the
	// guards (as the cast's INT_MIN would be), not taken as cell 0.
	const int x = Math::is_nan(p_coord.x) ? INT32_MIN : texture_truncate(p_coord.x);
	const int y = Math::is_nan(p_coord.y) ? INT32_MIN : texture_truncate(p_coord.y);
	// Each component is checked by itself, because the combined number could hide an error: on a
	// sheet 4 wide, (4, 0) would become 4, which is the cell (0, 1).
	if (x < 0 || x >= hframes) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, x, hframes, "int(p_coord.x)", "hframes");
		return;
	}
	if (y < 0 || y >= vframes) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, y, vframes, "int(p_coord.y)", "vframes");
		return;
	}
	// Multiplied in 64 bits because valid coordinates can still overflow an int: row 32768 on a
	// sheet 65536 wide starts at 2147483648, one past INT32_MAX.
	const int64_t index = int64_t(y) * hframes + x;
	ERR_FAIL_COND_MSG(index > INT32_MAX, "The cell's number is past what a frame number holds.");
	set_frame(int(index));
}

Vector2 Sprite::get_frame_coords() const {
	// The inverse of set_frame_coords for the current width: frame 5 is (1, 1) with 4 columns and
	// (2, 1) with 3.
	return Vector2(frame % hframes, frame / hframes);
}

void Sprite::set_vframes(int p_amount) {
	// Both sides must stay at least 1, since _get_rects and get_rect divide by them.
	ERR_FAIL_COND(p_amount < 1);
	vframes = p_amount;
	update();
	item_rect_changed();
}

void Sprite::set_hframes(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	hframes = p_amount;
	update();
	item_rect_changed();
}

Rect2 Sprite::get_rect() const {
	if (texture.is_null()) {
		return Rect2(0, 0, 1, 1);
	}
	const Size2 full = region ? region_rect.size : texture->get_size();
	Size2i s(texture_truncate(full.x), texture_truncate(full.y));
	// Whole-number division drops the rest: 100 pixels in 3 columns give a width of 33.
	s.width = s.width / hframes;
	s.height = s.height / vframes;
	Point2 ofs = offset;
	if (centered) {
		ofs -= Size2(s.width, s.height) / 2;
	}
	// Only when both sides come out as zero is a 1 x 1 size used in their place. The offset has
	// been computed by then and is not shifted by it.
	if (s == Size2i(0, 0)) {
		s = Size2i(1, 1);
	}
	return Rect2(ofs, Size2(s.width, s.height));
}

bool Sprite::is_pixel_opaque(const Point2 &p_point) const {
	if (texture.is_null() || texture->get_size().width == 0 || texture->get_size().height == 0) {
		return false;
	}
	Rect2 src_rect, dst_rect;
	bool filter_clip;
	_get_rects(src_rect, dst_rect, filter_clip);
	dst_rect.size = dst_rect.size.abs();
	if (!dst_rect.has_point(p_point)) {
		return false;
	}
	// Maps the point to a 0 to 1 position in the drawn rectangle, mirrors that for flips and
	// scales it into the source cell. For the centred 32 x 32 cell starting at (32, 32), the point
	// (0, 0) gives (0.5, 0.5) and then texel (48, 48).
	Vector2 q = (p_point - dst_rect.position) / dst_rect.size;
	if (hflip) {
		q.x = 1.0f - q.x;
	}
	if (vflip) {
		q.y = 1.0f - q.y;
	}
	q = q * src_rect.size + src_rect.position;

	const float w = texture->get_size().width;
	const float h = texture->get_size().height;
	const uint32_t flags = texture->get_flags();
	if (flags & Texture::FLAG_REPEAT) {
		const bool mirror = flags & Texture::FLAG_MIRRORED_REPEAT;
		// The tile number has to be taken before fmod brings the coordinate back into the first
		// tile.
		const int mx = mirror ? texture_truncate(q.x / w) : 0;
		const int my = mirror ? texture_truncate(q.y / h) : 0;
		q.x = Math::fmod(q.x, w);
		q.y = Math::fmod(q.y, h);
		// Odd tiles run backwards when mirrored. At x = 150 on a texture 128 wide the tile is 1
		// and the remainder 22, so texel 128 - 22 - 1 = 105 is read.
		if (mirror && mx % 2 == 1) {
			q.x = w - q.x - 1;
		}
		if (mirror && my % 2 == 1) {
			q.y = h - q.y - 1;
		}
	} else {
		// Without repeat, a region reaching past the right or bottom edge reads the last column or
		// row.
		q.x = MIN(q.x, w - 1);
		q.y = MIN(q.y, h - 1);
	}
	return texture->is_pixel_opaque(texture_truncate(q.x), texture_truncate(q.y));
}

void Sprite::_texture_changed() {
	if (texture.is_valid()) {
		update();
	}
}

void Sprite::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "frame") {
		p_property.hint = PROPERTY_HINT_RANGE;
		// The range follows the current grid: 4 x 2 cells give "0,7,1".
		p_property.hint_string = "0," + itos(_cells(hframes, vframes) - 1) + ",1";
		p_property.usage |= 33554432; // refreshed in editors when the grid changes
	}
	if (p_property.name == "frame_coords") {
		p_property.usage |= 33554432;
	}
}

void Sprite::_bind_methods() {
	ClassDB::bind_method("set_texture", &Sprite::set_texture);
	ClassDB::bind_method("get_texture", &Sprite::get_texture);
	ClassDB::bind_method("set_normal_map", &Sprite::set_normal_map);
	ClassDB::bind_method("get_normal_map", &Sprite::get_normal_map);
	ClassDB::bind_method("set_centered", &Sprite::set_centered);
	ClassDB::bind_method("is_centered", &Sprite::is_centered);
	ClassDB::bind_method("set_offset", &Sprite::set_offset);
	ClassDB::bind_method("get_offset", &Sprite::get_offset);
	ClassDB::bind_method("set_flip_h", &Sprite::set_flip_h);
	ClassDB::bind_method("is_flipped_h", &Sprite::is_flipped_h);
	ClassDB::bind_method("set_flip_v", &Sprite::set_flip_v);
	ClassDB::bind_method("is_flipped_v", &Sprite::is_flipped_v);
	ClassDB::bind_method("set_region", &Sprite::set_region);
	ClassDB::bind_method("is_region", &Sprite::is_region);
	ClassDB::bind_method("is_pixel_opaque", &Sprite::is_pixel_opaque);
	ClassDB::bind_method("set_region_rect", &Sprite::set_region_rect);
	ClassDB::bind_method("get_region_rect", &Sprite::get_region_rect);
	ClassDB::bind_method("set_region_filter_clip", &Sprite::set_region_filter_clip);
	ClassDB::bind_method("is_region_filter_clip_enabled", &Sprite::is_region_filter_clip_enabled);
	ClassDB::bind_method("set_frame", &Sprite::set_frame);
	ClassDB::bind_method("get_frame", &Sprite::get_frame);
	ClassDB::bind_method("set_frame_coords", &Sprite::set_frame_coords);
	ClassDB::bind_method("get_frame_coords", &Sprite::get_frame_coords);
	ClassDB::bind_method("set_vframes", &Sprite::set_vframes);
	ClassDB::bind_method("get_vframes", &Sprite::get_vframes);
	ClassDB::bind_method("set_hframes", &Sprite::set_hframes);
	ClassDB::bind_method("get_hframes", &Sprite::get_hframes);
	ClassDB::bind_method("get_rect", &Sprite::get_rect);
	// Bound because set_texture connects the texture's signal to this method by name.
	ClassDB::bind_method("_texture_changed", &Sprite::_texture_changed);

	ADD_SIGNAL(MethodInfo("frame_changed"));
	ADD_SIGNAL(MethodInfo("texture_changed"));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");
	ADD_GROUP("Offset", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
	ADD_GROUP("Animation", "");
	// The limit of 16384 is a hint and is not enforced by the setter. Two sides at that limit give
	// 268435456 cells, which an int still holds.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "hframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_hframes", "get_hframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "vframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_vframes", "get_vframes");
	// Registered after hframes and vframes because set_frame checks against the grid: when
	// properties are set in this order, frame 5 meets the larger grid and not the default one.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame"), "set_frame", "get_frame");
	// Carries the editor usage alone and so is not marked for storage; the frame number already
	// holds the same choice.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "frame_coords", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_frame_coords", "get_frame_coords");
	ADD_GROUP("Region", "region_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_enabled"), "set_region", "is_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_filter_clip"), "set_region_filter_clip", "is_region_filter_clip_enabled");
}
