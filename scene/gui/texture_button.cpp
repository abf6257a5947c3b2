/*
 * Draws a button from the texture that suits its current state and decides which points count as
 * hits. On a draw notification a texture is picked through a fallback order, its placement is
 * worked out and stored in the drawn_ fields, and then it is painted. The hit test reads those
 * stored fields rather than working out the layout again, so placement must be set before painting
 * and changes whenever a redraw runs. Setters store a value and mostly ask for that redraw, and
 * the last part exposes everything to the class database.
 */
#include "scene/gui/texture_button.h"

#include "core/object/class_db.h"
#include "scene/resources/bit_map.h"

TextureButton::TextureButton() {
}

TextureButton::~TextureButton() {
}

// Fills a short preference list for the state and returns its first valid entry. Pressed tries
// pressed, hover, then normal, while hover and disabled fall back straight to normal. The result
// is a null reference when none is set, which the draw code checks for.
Ref<Texture> TextureButton::_texture_for(DrawMode p_mode) const {
	const Ref<Texture> *order[3] = { &normal, nullptr, nullptr };
	switch (p_mode) {
		case DRAW_PRESSED:
		case DRAW_HOVER_PRESSED:
			order[0] = &pressed_texture;
			order[1] = &hover;
			order[2] = &normal;
			break;
		case DRAW_HOVER:
			order[0] = &hover;
			order[1] = &normal;
			break;
		case DRAW_DISABLED:
			order[0] = &disabled_texture;
			order[1] = &normal;
			break;
		case DRAW_NORMAL:
		default:
			break;
	}
	// Unused slots stay nullptr, so the pointer is tested before the reference it points to.
	for (const Ref<Texture> *t : order) {
		if (t && t->is_valid()) {
			return *t;
		}
	}
	return Ref<Texture>();
}

// Sets drawn_region, drawn_rect and drawn_tiled for p_texture at the
// current size.
void TextureButton::_place(const Ref<Texture> &p_texture) {
	const Size2 tex = p_texture->get_size();
	const Size2 size = get_size();
	drawn_region = Rect2(Point2(), tex);
	drawn_tiled = false;
	Point2 ofs;
	Size2 shown = tex;
	// With expand off the defaults above stand: the whole texture, at its own size, at the origin.
	if (expand) {
		switch (stretch_mode) {
			case STRETCH_SCALE:
				shown = size;
				break;
			case STRETCH_TILE:
				shown = size;
				drawn_tiled = true;
				break;
			case STRETCH_KEEP:
				break;
			case STRETCH_KEEP_CENTERED:
				ofs = (size - tex) * 0.5;
				break;
			case STRETCH_KEEP_ASPECT:
			case STRETCH_KEEP_ASPECT_CENTERED: {
				const float w = p_texture->get_width();
				const float h = p_texture->get_height();
				// Fits the height first, then the width if that came out too wide. A 200x100
				// texture in a 100x100 control gives 200x100, which is too wide, so it becomes
				// 100x50; the centred mode then offsets it by (0, 25).
				shown = Size2(w * size.height / h, size.height);
				if (shown.width > size.width) {
					shown = Size2(size.width, h * size.width / w);
				}
				if (stretch_mode == STRETCH_KEEP_ASPECT_CENTERED) {
					ofs = (size - shown) * 0.5;
				}
			} break;
			case STRETCH_KEEP_ASPECT_COVERED: {
				shown = size;
				const float kx = size.width / tex.width;
				const float ky = size.height / tex.height;
				// The larger ratio fills both axes, and the overflow is cropped equally from both
				// sides. For a 200x100 texture in a 100x100 control, kx is 0.5 and ky is 1, so k
				// is 1 and the region starts at (50, 0) with size 100x100.
				const float k = kx > ky ? kx : ky;
				drawn_region = Rect2(Math::abs((tex.width * k - size.width) / k) * 0.5, Math::abs((tex.height * k - size.height) / k) * 0.5, size.width / k, size.height / k);
			} break;
			default:
				break;
		}
	}
	drawn_rect = Rect2(ofs, shown);
}

void TextureButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const Ref<Texture> texture = _texture_for(get_draw_mode());
	if (texture.is_valid()) {
		// Must run before the draw calls below, which take their rectangles from the fields it
		// sets.
		_place(texture);
		if (drawn_tiled) {
			draw_texture_rect(texture, drawn_rect, true);
		} else {
			draw_texture_rect_region(texture, drawn_rect, drawn_region, Color(1, 1, 1), false, Ref<Texture>(), false);
		}
	} else {
		// An empty rectangle makes has_point test the mask at its own size instead of using the
		// geometry of an earlier draw.
		drawn_rect = Rect2();
	}
	// Painted last so that it lies over the state texture, stretched to the same rectangle even
	// when that texture is tiled.
	if (has_focus() && focused.is_valid()) {
		draw_texture_rect(focused, drawn_rect, false);
	}
}

// Without a mask the base class decides. Otherwise the point is mapped from control coordinates to
// mask coordinates in at, checked against area, and the bit found there is the answer.
bool TextureButton::has_point(const Point2 &p_point) const {
	if (click_mask.is_null()) {
		return Control::has_point(p_point);
	}
	const Size2 mask = click_mask->get_size();
	Rect2 area(Point2(), mask);
	Point2 at = p_point;
	if (drawn_rect.size.width <= 0 || drawn_rect.size.height <= 0) {
		// Not drawn yet, or drawn without a texture: the mask at its own size.
	} else if (drawn_tiled) {
		if (drawn_rect.has_point(p_point) && mask.width > 0 && mask.height > 0) {
			// The mask repeats at its own size, and the point is moved back into the first copy.
			// With a mask 16 wide, x = 40 lies in column 2 and becomes 40 - 32 = 8.
			const int cols = int(Math::ceil(drawn_rect.size.width / mask.width));
			const int rows = int(Math::ceil(drawn_rect.size.height / mask.height));
			const int col = int(p_point.x / mask.width) % cols;
			const int row = int(p_point.y / mask.height) % rows;
			at = Point2(p_point.x - mask.width * col, p_point.y - mask.height * row);
		}
	} else {
		Point2 ofs = drawn_rect.position;
		// Mask pixels per drawn pixel on each axis. A mask 64 wide drawn 128 wide gives 0.5, so x
		// = 100 at offset 0 reads mask column 50.
		Size2 scale(mask.width / drawn_rect.size.width, mask.height / drawn_rect.size.height);
		if (stretch_mode == STRETCH_KEEP_ASPECT_COVERED) {
			// Covering scales both axes alike, so one factor serves both, and the offset moves
			// back by the cropped part. With a 200x100 texture and mask in a 100x100 control, the
			// scales are 2 and 1, m is 1 and the offset is -50, so x = 0 reads mask column 50, the
			// first one shown.
			const float m = MIN(scale.width, scale.height);
			scale = Size2(m, m);
			ofs -= drawn_region.position / m;
		}
		at = Point2((p_point.x - ofs.x) * scale.width, (p_point.y - ofs.y) * scale.height);
		area = Rect2(MAX(0.0f, drawn_region.position.x), MAX(0.0f, drawn_region.position.y), MIN(mask.width, drawn_region.size.width), MIN(mask.height, drawn_region.size.height));
	}
	if (!area.has_point(at)) {
		return false;
	}
	return click_mask->get_bit(Point2(int(at.x), int(at.y)));
}

// With expand off, the first one set of normal, pressed, hover and click mask replaces the base
// size, or zero if there is none; the disabled and focused textures do not count. With expand on,
// the base size stands and the button can shrink below its texture.
Size2 TextureButton::get_minimum_size() const {
	Size2 size = Control::get_minimum_size();
	if (!expand) {
		if (normal.is_valid()) {
			size = normal->get_size();
		} else if (pressed_texture.is_valid()) {
			size = pressed_texture->get_size();
		} else if (hover.is_valid()) {
			size = hover->get_size();
		} else if (click_mask.is_valid()) {
			size = click_mask->get_size();
		} else {
			size = Size2();
		}
	}
	return size.abs();
}

void TextureButton::set_normal_texture(const Ref<Texture> &p_texture) {
	normal = p_texture;
	update();
	// The normal texture comes first in get_minimum_size, so a new one can alter the layout as
	// well as the picture.
	minimum_size_changed();
}

void TextureButton::set_pressed_texture(const Ref<Texture> &p_texture) {
	pressed_texture = p_texture;
	update();
}

void TextureButton::set_hover_texture(const Ref<Texture> &p_texture) {
	hover = p_texture;
	update();
}

void TextureButton::set_disabled_texture(const Ref<Texture> &p_texture) {
	disabled_texture = p_texture;
	update();
}

void TextureButton::set_focused_texture(const Ref<Texture> &p_texture) {
	focused = p_texture;
}

void TextureButton::set_click_mask(const Ref<BitMap> &p_mask) {
	click_mask = p_mask;
	update();
}

Ref<BitMap> TextureButton::get_click_mask() const {
	return click_mask;
}

void TextureButton::set_expand(bool p_expand) {
	expand = p_expand;
	// This flag decides whether textures count towards the minimum size at all.
	minimum_size_changed();
	update();
}

void TextureButton::set_stretch_mode(StretchMode p_mode) {
	stretch_mode = p_mode;
	// The minimum size does not depend on the mode, so a redraw is enough; it also refreshes the
	// geometry that has_point reads.
	update();
}

void TextureButton::_bind_methods() {
	ClassDB::bind_method("set_normal_texture", &TextureButton::set_normal_texture);
	ClassDB::bind_method("set_pressed_texture", &TextureButton::set_pressed_texture);
	ClassDB::bind_method("set_hover_texture", &TextureButton::set_hover_texture);
	ClassDB::bind_method("set_disabled_texture", &TextureButton::set_disabled_texture);
	ClassDB::bind_method("set_focused_texture", &TextureButton::set_focused_texture);
	ClassDB::bind_method("set_click_mask", &TextureButton::set_click_mask);
	ClassDB::bind_method("set_expand", &TextureButton::set_expand);
	ClassDB::bind_method("set_stretch_mode", &TextureButton::set_stretch_mode);
	ClassDB::bind_method("get_normal_texture", &TextureButton::get_normal_texture);
	ClassDB::bind_method("get_pressed_texture", &TextureButton::get_pressed_texture);
	ClassDB::bind_method("get_hover_texture", &TextureButton::get_hover_texture);
	ClassDB::bind_method("get_disabled_texture", &TextureButton::get_disabled_texture);
	ClassDB::bind_method("get_focused_texture", &TextureButton::get_focused_texture);
	ClassDB::bind_method("get_click_mask", &TextureButton::get_click_mask);
	ClassDB::bind_method("get_expand", &TextureButton::get_expand);
	ClassDB::bind_method("get_stretch_mode", &TextureButton::get_stretch_mode);

	ADD_GROUP("Textures", "texture_");
	// The setter and getter strings here must match names bound above.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_texture", "get_normal_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_pressed", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_pressed_texture", "get_pressed_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_hover", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_hover_texture", "get_hover_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_disabled", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_disabled_texture", "get_disabled_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_focused", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_focused_texture", "get_focused_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_click_mask", PROPERTY_HINT_RESOURCE_TYPE, "BitMap"), "set_click_mask", "get_click_mask");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand", PROPERTY_HINT_RESOURCE_TYPE, "bool"), "set_expand", "get_expand");
	// The hint labels are matched to values by position, so they must keep the order of
	// StretchMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_mode", PROPERTY_HINT_ENUM, "Scale,Tile,Keep,Keep Centered,Keep Aspect,Keep Aspect Centered,Keep Aspect Covered"), "set_stretch_mode", "get_stretch_mode");

	BIND_CONSTANT(STRETCH_SCALE);
	BIND_CONSTANT(STRETCH_TILE);
	BIND_CONSTANT(STRETCH_KEEP);
	BIND_CONSTANT(STRETCH_KEEP_CENTERED);
	BIND_CONSTANT(STRETCH_KEEP_ASPECT);
	BIND_CONSTANT(STRETCH_KEEP_ASPECT_CENTERED);
	BIND_CONSTANT(STRETCH_KEEP_ASPECT_COVERED);
}
