#include "scene/resources/style_box.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

void StyleBox::set_default_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	content_margin[p_margin] = p_value;
	emit_changed();
}

float StyleBox::get_default_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return content_margin[p_margin];
}

float StyleBox::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return content_margin[p_margin] < 0 ? get_style_margin(p_margin) : content_margin[p_margin];
}

Size2 StyleBox::get_minimum_size() const {
	return Size2(get_margin(MARGIN_LEFT) + get_margin(MARGIN_RIGHT), get_margin(MARGIN_TOP) + get_margin(MARGIN_BOTTOM));
}

Point2 StyleBox::get_offset() const {
	return Point2(get_margin(MARGIN_LEFT), get_margin(MARGIN_TOP));
}

void StyleBox::_bind_methods() {
	ClassDB::bind_method("set_default_margin", &StyleBox::set_default_margin);
	ClassDB::bind_method("get_default_margin", &StyleBox::get_default_margin);
	ClassDB::bind_method("get_margin", &StyleBox::get_margin);
	ClassDB::bind_method("get_minimum_size", &StyleBox::get_minimum_size);
	ClassDB::bind_method("get_offset", &StyleBox::get_offset);
	ADD_GROUP("Content Margin", "content_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_left", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_right", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_top", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_bottom", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_BOTTOM);
}

void StyleBoxFlat::set_bg_color(const Color &p_color) {
	bg_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_border_color(const Color &p_color) {
	border_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_border_width_all(int p_width) {
	ERR_FAIL_COND(p_width < 0);
	border_width = p_width;
	emit_changed();
}

void StyleBoxFlat::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	emit_changed();
}

void StyleBoxFlat::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const Rect2 r = p_rect.abs();
	// Each side is clamped to half the box, so opposite sides meet and
	// never overlap.
	const float bx = MIN(float(border_width), r.size.width * 0.5f);
	const float by = MIN(float(border_width), r.size.height * 0.5f);
	if (border_width > 0 && border_color.a > 0) {
		const Rect2 sides[4] = {
			Rect2(r.position, Size2(r.size.width, by)),
			Rect2(r.position + Vector2(0, r.size.height - by), Size2(r.size.width, by)),
			Rect2(r.position + Vector2(0, by), Size2(bx, r.size.height - 2 * by)),
			Rect2(r.position + Vector2(r.size.width - bx, by), Size2(bx, r.size.height - 2 * by)),
		};
		for (const Rect2 &side : sides) {
			if (side.size.width > 0 && side.size.height > 0) {
				rs->canvas_item_add_rect(p_canvas_item, side, border_color);
			}
		}
	}
	const Rect2 inner = r.grow_individual(-bx, -by, -bx, -by);
	if (draw_center && inner.size.width > 0 && inner.size.height > 0) {
		rs->canvas_item_add_rect(p_canvas_item, inner, bg_color);
	}
}

void StyleBoxFlat::_bind_methods() {
	ClassDB::bind_method("set_bg_color", &StyleBoxFlat::set_bg_color);
	ClassDB::bind_method("get_bg_color", &StyleBoxFlat::get_bg_color);
	ClassDB::bind_method("set_border_color", &StyleBoxFlat::set_border_color);
	ClassDB::bind_method("get_border_color", &StyleBoxFlat::get_border_color);
	ClassDB::bind_method("set_border_width_all", &StyleBoxFlat::set_border_width_all);
	ClassDB::bind_method("get_border_width_min", &StyleBoxFlat::get_border_width_min);
	ClassDB::bind_method("set_draw_center", &StyleBoxFlat::set_draw_center);
	ClassDB::bind_method("is_draw_center_enabled", &StyleBoxFlat::is_draw_center_enabled);
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "bg_color"), "set_bg_color", "get_bg_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "border_color"), "set_border_color", "get_border_color");
}
