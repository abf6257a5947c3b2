/*
 * Shows a rectangle of another texture, optionally with empty margins around it, as a texture of
 * its own. Queries and draws that need the atlas get it through _followed_atlas, and fall back to
 * a neutral answer or draw nothing when it returns null. Drawing converts between this texture's
 * coordinates, margins included, and atlas pixels, then sends one region command with the atlas's
 * RID. The setters announce changes through emit_changed.
 */
#include "scene/resources/texture_atlas.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// Component-wise equality as floats compare: a NaN never equals.
static bool _same_rect(const Rect2 &p_a, const Rect2 &p_b) {
	return p_a.position.x == p_b.position.x && p_a.position.y == p_b.position.y && p_a.size.x == p_b.size.x && p_a.size.y == p_b.size.y;
}

void AtlasTexture::set_atlas(const Ref<Texture> &p_atlas) {
	ERR_FAIL_COND(p_atlas == this);
	// Storing the same atlas again returns early, so no change signal is sent.
	if (atlas == p_atlas) {
		return;
	}
	// An atlas that leads back here through other textures is stored too;
	// the queries below stop at the loop.
	atlas = p_atlas;
	emit_changed();
}

// The returned pointer is borrowed from the atlas member and adds no reference, so it must not be
// kept beyond the query that asked for it.
Texture *AtlasTexture::_followed_atlas() const {
	// Followed round a loop of atlases, each query would call itself until
	// the stack ran out: a texture whose atlas leads back to it answers as
	// one without an atlas. Every loop holds such a texture, since the other
	// textures refuse a link that would close one, so every walk ends.
	if (atlas.is_null() || atlas->leads_to(this)) {
		return nullptr;
	}
	return atlas.ptr();
}

// An equal rectangle is dropped without a signal; one holding a NaN compares unequal to itself and
// so is stored and announced each time.
void AtlasTexture::set_region(const Rect2 &p_region) {
	if (_same_rect(region, p_region)) {
		return;
	}
	region = p_region;
	emit_changed();
}

void AtlasTexture::set_margin(const Rect2 &p_margin) {
	if (_same_rect(margin, p_margin)) {
		return;
	}
	margin = p_margin;
	emit_changed();
}

void AtlasTexture::set_filter_clip(bool p_enable) {
	filter_clip = p_enable;
	emit_changed();
}

// A region width of 0 means the atlas's full width, and the margin is not added in that case.
// Otherwise a region 32 wide with a margin width of 4 reports 36. Height is decided separately by
// the same rule.
int AtlasTexture::get_width() const {
	if (region.size.width == 0) {
		Texture *a = _followed_atlas();
		return a ? a->get_width() : 1;
	}
	return texture_truncate(region.size.width + margin.size.width);
}

int AtlasTexture::get_height() const {
	if (region.size.height == 0) {
		Texture *a = _followed_atlas();
		return a ? a->get_height() : 1;
	}
	return texture_truncate(region.size.height + margin.size.height);
}

// This is the RID of the whole atlas; the region is not part of it, which is why the draw methods
// are overridden to pass the region along.
RID AtlasTexture::get_rid() const {
	Texture *a = _followed_atlas();
	return a ? a->get_rid() : RID();
}

bool AtlasTexture::has_alpha() const {
	Texture *a = _followed_atlas();
	return a && a->has_alpha();
}

// The flags belong to the atlas, so setting them here changes them for everything else that draws
// from it.
void AtlasTexture::set_flags(uint32_t p_flags) {
	Texture *a = _followed_atlas();
	if (a) {
		a->set_flags(p_flags);
	}
}

uint32_t AtlasTexture::get_flags() const {
	Texture *a = _followed_atlas();
	return a ? a->get_flags() : 0;
}

// Fills in each zero axis from the atlas and keeps the position. A region of size 0 x 16 on a 128
// x 64 atlas becomes 128 x 16. The pointer must not be null; callers pass the result of
// _followed_atlas after testing it.
Rect2 AtlasTexture::_effective_region(const Texture *p_atlas) const {
	Rect2 rc = region;
	if (rc.size.width == 0) {
		rc.size.width = p_atlas->get_width();
	}
	if (rc.size.height == 0) {
		rc.size.height = p_atlas->get_height();
	}
	return rc;
}

void AtlasTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	const Texture *a = _followed_atlas();
	if (!a) {
		return;
	}
	const Rect2 rc = _effective_region(a);
	// Drawn at the region's own size, shifted by the margin's position, so the left and top
	// margins stay empty.
	RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(p_pos + margin.position, rc.size), a->get_rid(), rc, p_modulate, p_transpose, normal_rid(p_normal_map), filter_clip);
}

void AtlasTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	const Texture *a = _followed_atlas();
	if (!a) {
		return;
	}
	// The region with its margins fills p_rect; a region is never tiled.
	const Rect2 rc = _effective_region(a);
	// A 20 x 20 region with a margin at (10, 10) of size (20, 20) drawn into 80 x 80 at the origin
	// gives scale 2, so the region lands at (20, 20) with size 40 x 40 and the rest stays empty.
	const Vector2 scale = p_rect.size / (rc.size + margin.size);
	const Rect2 dst(p_rect.position + margin.position * scale, rc.size * scale);
	RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, dst, a->get_rid(), rc, p_modulate, p_transpose, normal_rid(p_normal_map), filter_clip);
}

void AtlasTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	const Texture *a = _followed_atlas();
	if (!a) {
		return;
	}
	// Nothing visible still adds the (empty) command.
	Rect2 dst;
	Rect2 src;
	// The result is not tested: on false the outputs are left untouched, so both rectangles keep
	// their default values. The clip setting sent below is this texture's own filter_clip.
	get_rect_region(p_rect, p_src_rect, dst, src);
	RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, dst, a->get_rid(), src, p_modulate, p_transpose, normal_rid(p_normal_map), filter_clip);
}

// Cuts the requested source down to the part inside the region and shrinks the destination in
// proportion. Outputs are written only when the result is true.
bool AtlasTexture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	if (!_followed_atlas()) {
		return false;
	}
	Rect2 src = p_src_rect;
	// A source with no size on either axis stands for the region's size. This must come before the
	// scale, which divides by the source size.
	if (src.size.x == 0 && src.size.y == 0) {
		src.size = region.size;
	}
	const Vector2 scale = p_rect.size / src.size;
	// From this texture's coordinates (margins included) to atlas pixels.
	src.position = (region.position - margin.position) + src.position;

	// Rectangles that merely touch along an edge count as not overlapping.
	if (region.position.x >= src.position.x + src.size.x || src.position.x >= region.position.x + region.size.x ||
			region.position.y >= src.position.y + src.size.y || src.position.y >= region.position.y + region.size.y) {
		return false;
	}
	Rect2 clipped;
	// Take a region at (100, 50) of 32 x 32, a margin at (4, 4) of size (8, 8), and a 40 x 40
	// source and destination, both at the origin. The source moves to (96, 46), the clipped part
	// is the whole region, the offset is (4, 4), and the result is drawn at (4, 4) with size 32 x
	// 32.
	clipped.position = Point2(MAX(region.position.x, src.position.x), MAX(region.position.y, src.position.y));
	const Point2 end(MIN(region.position.x + region.size.x, src.position.x + src.size.x), MIN(region.position.y + region.size.y, src.position.y + src.size.y));
	clipped.size = end - clipped.position;
	if (clipped.size.x == 0 && clipped.size.y == 0) {
		return false;
	}

	Vector2 offset = clipped.position - src.position;
	// A mirrored destination puts the clipped part at the mirrored place.
	if (scale.x < 0) {
		// The bracketed term is the right margin minus the left one. With 4 on the left, 8 on the
		// right, the full source and scale -1, the offset goes from 4 to -8, and multiplying by
		// the scale puts the part 8 in from the start: the margins have changed sides. The y axis
		// does the same with top and bottom.
		offset.x = -(offset.x + ((margin.size.x - margin.position.x) - margin.position.x));
	}
	if (scale.y < 0) {
		offset.y = -(offset.y + ((margin.size.y - margin.position.y) - margin.position.y));
	}
	r_rect = Rect2(p_rect.position + offset * scale, clipped.size * scale);
	r_src_rect = clipped;
	return true;
}

bool AtlasTexture::is_pixel_opaque(int p_x, int p_y) const {
	const Texture *a = _followed_atlas();
	if (!a) {
		return true;
	}
	// Shifts the point into atlas pixels: with the region at x 100 and a left margin of 4, column
	// 10 becomes 106.
	const int x = texture_truncate(p_x + region.position.x - margin.position.x);
	const int y = texture_truncate(p_y + region.position.y - margin.position.y);
	// Points that fall outside the atlas are transparent, while a texture with no atlas to follow
	// answers opaque above.
	if (x < 0 || x >= a->get_width() || y < 0 || y >= a->get_height()) {
		return false;
	}
	return a->is_pixel_opaque(x, y);
}

// The properties name the setters above, so values set through them get the same checks and send
// the same change signals as direct calls.
void AtlasTexture::_bind_methods() {
	ClassDB::bind_method("set_atlas", &AtlasTexture::set_atlas);
	ClassDB::bind_method("get_atlas", &AtlasTexture::get_atlas);
	ClassDB::bind_method("set_region", &AtlasTexture::set_region);
	ClassDB::bind_method("get_region", &AtlasTexture::get_region);
	ClassDB::bind_method("set_margin", &AtlasTexture::set_margin);
	ClassDB::bind_method("get_margin", &AtlasTexture::get_margin);
	ClassDB::bind_method("set_filter_clip", &AtlasTexture::set_filter_clip);
	ClassDB::bind_method("has_filter_clip", &AtlasTexture::has_filter_clip);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "atlas", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_atlas", "get_atlas");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region"), "set_region", "get_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "margin"), "set_margin", "get_margin");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter_clip"), "set_filter_clip", "has_filter_clip");
}
