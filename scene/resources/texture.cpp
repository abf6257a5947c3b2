#include "scene/resources/texture.h"

#include "core/object/class_db.h"
#include "scene/resources/bit_map.h"
#include "servers/redoru_rezize.h"

bool Texture::leads_to(const Texture *p_texture) const {
	if (this == p_texture) {
		return true;
	}
	// Atlas textures ask this at every query: a texture that owns its pixels
	// answers without the walk's lists.
	Vector<Ref<Texture>> first;
	get_referenced_textures(first);
	if (first.empty()) {
		return false;
	}
	// A work list with a visited set: shared textures are walked once, and a
	// loop already present cannot hang the walk.
	Vector<const Texture *> pending;
	Vector<const Texture *> seen;
	pending.push_back(this);
	while (!pending.empty()) {
		const Texture *t = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		if (t == p_texture) {
			return true;
		}
		if (seen.find(t) != -1) {
			continue;
		}
		seen.push_back(t);
		Vector<Ref<Texture>> refs;
		t->get_referenced_textures(refs);
		for (int i = 0; i < refs.size(); i++) {
			if (refs[i].is_valid()) {
				pending.push_back(refs[i].ptr());
			}
		}
	}
	return false;
}

RID Texture::normal_rid(const Ref<Texture> &p_normal_map) {
	return p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
}

void Texture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	RedoruRezize::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, get_size()), get_rid(), false, p_modulate, p_transpose, normal_rid(p_normal_map));
}

void Texture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	RedoruRezize::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, get_rid(), p_tile, p_modulate, p_transpose, normal_rid(p_normal_map));
}

void Texture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, get_rid(), p_src_rect, p_modulate, p_transpose, normal_rid(p_normal_map), p_clip_uv);
}

bool Texture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	r_rect = p_rect;
	r_src_rect = p_src_rect;
	return true;
}

void Texture::_bind_methods() {
	// The script entry points call the virtual operations, so scripts reach
	// each concrete texture's own.
	ClassDB::bind_method("get_width", &Texture::get_width);
	ClassDB::bind_method("get_height", &Texture::get_height);
	ClassDB::bind_method("get_size", &Texture::get_size);
	ClassDB::bind_method("has_alpha", &Texture::has_alpha);
	ClassDB::bind_method("set_flags", &Texture::set_flags);
	ClassDB::bind_method("get_flags", &Texture::get_flags);
	ClassDB::bind_method("draw", &Texture::draw, Color(1, 1, 1), false, Variant());
	ClassDB::bind_method("draw_rect", &Texture::draw_rect, Color(1, 1, 1), false, Variant());
	ClassDB::bind_method("draw_rect_region", &Texture::draw_rect_region, Color(1, 1, 1), false, Variant(), true);
	ClassDB::bind_method("get_data", &Texture::get_data);

	ADD_GROUP("Flags", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic Linear,Convert to Linear,Mirrored Repeat,Video Surface"), "set_flags", "get_flags");
	ADD_GROUP("", "");

	BIND_CONSTANT(FLAGS_DEFAULT);
	BIND_CONSTANT(FLAG_MIPMAPS);
	BIND_CONSTANT(FLAG_REPEAT);
	BIND_CONSTANT(FLAG_FILTER);
	BIND_CONSTANT(FLAG_ANISOTROPIC_FILTER);
	BIND_CONSTANT(FLAG_CONVERT_TO_LINEAR);
	BIND_CONSTANT(FLAG_MIRRORED_REPEAT);
	BIND_CONSTANT(FLAG_VIDEO_SURFACE);
}

bool texture_pixel_opaque(const Texture *p_texture, Ref<BitMap> &r_mask, int p_x, int p_y, int p_width, int p_height) {
	if (r_mask.is_null()) {
		Ref<Image> img = p_texture->get_data();
		if (img.is_valid()) {
			if (img->is_compressed()) {
				img = img->duplicate();
				img->decompress();
			}
			r_mask.instance();
			r_mask->create_from_image_alpha(img, 0.1);
		}
		if (r_mask.is_null()) {
			return true;
		}
	}
	const int mask_w = int(r_mask->get_size().width);
	const int mask_h = int(r_mask->get_size().height);
	// A reported size of 0 gives the point no place in the mask, and the
	// mapping below would divide by it.
	if (mask_w == 0 || mask_h == 0 || p_width == 0 || p_height == 0) {
		return true;
	}
	// The products are taken in 64 bits: a drawn size above the mask's
	// (a size override) takes x times the mask width past 2^31, which in
	// 32-bit ints is undefined and wraps to the wrong column.
	const int64_t mx = CLAMP(int64_t(p_x) * mask_w / p_width, int64_t(0), int64_t(mask_w - 1));
	const int64_t my = CLAMP(int64_t(p_y) * mask_h / p_height, int64_t(0), int64_t(mask_h - 1));
	return r_mask->get_bit(Point2(mx, my));
}

int texture_truncate(double p_value) {
	const double v = p_value;
	if (v != v) {
		return 0;
	}
	if (v >= 2147483648.0) {
		return INT32_MAX;
	}
	if (v < -2147483648.0) {
		return INT32_MIN;
	}
	return int(v);
}

bool texture_is_resource_file(const String &p_path) {
	return p_path.begins_with("res://") && p_path.find("::") == -1;
}
