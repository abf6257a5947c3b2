/*
 * Draws one texture in a control according to a stretch mode. On a draw notification, _draw turns
 * the mode into a target size, an offset and, for the covering mode, a source region, then applies
 * the mirroring and makes one draw call. Nothing computed is kept between draws, so the setters
 * store a value and ask for a redraw; those for the texture and the expand flag also report a new
 * minimum size.
 */
#include "scene/gui/texture_rect.h"

#include "core/object/class_db.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture_atlas.h"

#include <cmath>

namespace {

// The picture fitted inside p_control with its aspect kept, in whole
// pixels; (0, 0) for a texture without area.
Size2 texture_rect_fit(int p_width, int p_height, const Size2 &p_control) {
	if (p_width <= 0 || p_height <= 0) {
		return Size2();
	}
	// Held within the int range, the product taken in 64 bits: a large
	// texture in a control a script made large passes what an int holds.
	int width = style_box_trunc(float(p_width) * p_control.height / float(p_height));
	int height;
	// The width above is what the full control height would need. If it is too wide, the control's
	// width sets the limit and the height follows: 200x100 in a 100x100 control first gives 200,
	// so the result is 100x50.
	if (float(width) > p_control.width) {
		width = style_box_trunc(p_control.width);
		height = int(CLAMP(int64_t(p_height) * width / p_width, int64_t(INT32_MIN), int64_t(INT32_MAX)));
	} else {
		height = style_box_trunc(p_control.height);
	}
	return Size2(width, height);
}

} // namespace

TextureRect::TextureRect() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}

void TextureRect::_draw() {
	if (texture.is_null()) {
		return;
	}
	const Size2 control = get_size();
	const Size2 tex = texture->get_size();
	Size2 size;
	Point2 offset;
	Rect2 region;
	bool tile = false;
	switch (stretch_mode) {
		case STRETCH_SCALE_ON_EXPAND:
			size = expand ? control : tex;
			break;
		case STRETCH_SCALE:
			size = control;
			break;
		case STRETCH_TILE:
			size = control;
			tile = true;
			break;
		case STRETCH_KEEP:
			size = tex;
			break;
		case STRETCH_KEEP_CENTERED:
			size = tex;
			// Negative when the texture is the larger one: 140 pixels in a control of 100 start at
			// -20, with equal overflow on both sides.
			offset = (control - tex) * 0.5f;
			break;
		case STRETCH_KEEP_ASPECT:
		case STRETCH_KEEP_ASPECT_CENTERED:
			size = texture_rect_fit(texture->get_width(), texture->get_height(), control);
			if (stretch_mode == STRETCH_KEEP_ASPECT_CENTERED) {
				offset = (control - size) * 0.5f;
			}
			break;
		case STRETCH_KEEP_ASPECT_COVERED: {
			size = control;
			if (tex.width <= 0 || tex.height <= 0) {
				return; // nothing to scale up
			}
			// The larger ratio fills both axes, and dividing by it turns control pixels back into
			// texture pixels. For 100x50 in a 100x100 control the ratios are 1 and 2, so scale is
			// 2 and the region is 50x50 starting at (25, 0).
			const float scale = control.width / tex.width > control.height / tex.height ? control.width / tex.width : control.height / tex.height;
			const Size2 scaled = tex * scale;
			region.position = ((scaled - control) / scale).abs() * 0.5f;
			region.size = control / scale;
		} break;
	}
	// Outside the covering mode region keeps its zero size, so this is false and the whole texture
	// is drawn.
	const bool has_region = region.size.width > 0 && region.size.height > 0;
	const AtlasTexture *atlas = Object::cast_to<AtlasTexture>(texture.ptr());
	if (atlas && !has_region) {
		// Mirroring moves the atlas margin to the other side.
		const Point2 margin = atlas->get_margin().position;
		// The shift is in drawn pixels: an atlas texture 64 wide, drawn at 128 with a margin of 4,
		// moves by 2 * 4 * 2 = 16. It must come before the sizes are negated below, or it would go
		// the other way.
		if (flip_h && atlas->get_width() > 0) {
			offset.x += (size.width / atlas->get_width()) * margin.x * 2;
		}
		if (flip_v && atlas->get_height() > 0) {
			offset.y += (size.height / atlas->get_height()) * margin.y * 2;
		}
	}
	if (flip_h) {
		size.width = -size.width;
	}
	if (flip_v) {
		size.height = -size.height;
	}
	if (has_region) {
		draw_texture_rect_region(texture, Rect2(offset, size), region, Color(1, 1, 1), false, Ref<Texture>(), false);
	} else {
		draw_texture_rect(texture, Rect2(offset, size), tile);
	}
}

void TextureRect::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

Size2 TextureRect::get_minimum_size() const {
	return (!expand && texture.is_valid()) ? texture->get_size() : Size2();
}

void TextureRect::set_texture(const Ref<Texture> &p_texture) {
	if (p_texture == texture) {
		return;
	}
	// The old texture is unlinked before its reference is replaced; otherwise its later changes
	// would still redraw this control.
	if (texture.is_valid()) {
		texture->disconnect("changed", this, "_texture_changed");
	}
	texture = p_texture;
	if (texture.is_valid()) {
		texture->connect("changed", this, "_texture_changed");
	}
	update();
	minimum_size_changed();
}

void TextureRect::_texture_changed() {
	if (texture.is_valid()) {
		update();
		minimum_size_changed();
	}
}

void TextureRect::set_expand(bool p_expand) {
	expand = p_expand;
	update();
	minimum_size_changed();
}

void TextureRect::set_flip_h(bool p_flip) {
	flip_h = p_flip;
	update();
}

void TextureRect::set_flip_v(bool p_flip) {
	flip_v = p_flip;
	update();
}

// The mode plays no part in get_minimum_size, so a redraw is enough.
void TextureRect::set_stretch_mode(StretchMode p_mode) {
	stretch_mode = p_mode;
	update();
}

void TextureRect::_bind_methods() {
	ClassDB::bind_method("set_texture", &TextureRect::set_texture);
	ClassDB::bind_method("get_texture", &TextureRect::get_texture);
	ClassDB::bind_method("set_expand", &TextureRect::set_expand);
	ClassDB::bind_method("has_expand", &TextureRect::has_expand);
	ClassDB::bind_method("set_flip_h", &TextureRect::set_flip_h);
	ClassDB::bind_method("is_flipped_h", &TextureRect::is_flipped_h);
	ClassDB::bind_method("set_flip_v", &TextureRect::set_flip_v);
	ClassDB::bind_method("is_flipped_v", &TextureRect::is_flipped_v);
	ClassDB::bind_method("set_stretch_mode", &TextureRect::set_stretch_mode);
	ClassDB::bind_method("get_stretch_mode", &TextureRect::get_stretch_mode);
	// Bound because set_texture connects the signal to this method by name.
	ClassDB::bind_method("_texture_changed", &TextureRect::_texture_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand"), "set_expand", "has_expand");
	// Names stand for values by position, starting at 0, so their order has to follow StretchMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_mode", PROPERTY_HINT_ENUM, "Scale On Expand (Compat),Scale,Tile,Keep,Keep Centered,Keep Aspect,Keep Aspect Centered,Keep Aspect Covered"), "set_stretch_mode", "get_stretch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");

	BIND_CONSTANT(STRETCH_SCALE_ON_EXPAND);
	BIND_CONSTANT(STRETCH_SCALE);
	BIND_CONSTANT(STRETCH_TILE);
	BIND_CONSTANT(STRETCH_KEEP);
	BIND_CONSTANT(STRETCH_KEEP_CENTERED);
	BIND_CONSTANT(STRETCH_KEEP_ASPECT);
	BIND_CONSTANT(STRETCH_KEEP_ASPECT_CENTERED);
	BIND_CONSTANT(STRETCH_KEEP_ASPECT_COVERED);
}
