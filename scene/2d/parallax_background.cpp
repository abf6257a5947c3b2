/*
 * Turns each camera report or scroll setting into one limited offset and places the layers by it.
 * Entering the tree joins the viewport's camera group; _camera_moved then overwrites the scroll
 * offset, scale and screen offset and runs _update_scroll, as the offset, base and limit setters
 * do. That step combines the values, clamps them and calls set_base_offset_and_scale on the
 * ParallaxLayer children. The result stays in final_offset, which a layer reads back when its own
 * motion settings change.
 */
#include "scene/2d/parallax_background.h"

#include "core/object/class_db.h"
#include "scene/2d/parallax_layer.h"
#include "scene/main/viewport.h"

ParallaxBackground::ParallaxBackground() {
	// Drawn before the canvas layers with higher numbers.
	set_layer(-100);
}

void ParallaxBackground::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		// The name is stored so that exit leaves the very group joined here, without asking for
		// the viewport again.
		camera_group = "__cameras_" + itos(get_viewport_rid().get_id());
		add_to_group(camera_group);
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		remove_from_group(camera_group);
	}
}

// Replaces whatever set_scroll_offset stored, so a scripted offset lasts until the next camera
// report. Layers take a single scale, hence the average of the axes: a camera scale of (2, 1)
// gives 1.5.
void ParallaxBackground::_camera_moved(const Transform2D &p_transform, const Vector2 &p_screen_offset) {
	screen_offset = p_screen_offset;
	const Vector2 scale = p_transform.get_scale();
	scroll_scale = 0.5f * scale.x + 0.5f * scale.y;
	scroll_offset = p_transform.get_origin();
	_update_scroll();
}

void ParallaxBackground::_update_scroll() {
	// Outside the tree there is no viewport to measure; the setters' values are kept and used by
	// the next update inside it.
	if (!is_inside_tree()) {
		return;
	}
	Vector2 ofs = scroll_base_offset + scroll_offset * scroll_base_scale;
	const Size2 vps = get_viewport()->get_visible_rect().size;
	// The limits apply to the view's top left corner in scroll space, which is the negated offset.
	// With limits 0 to 1000, a view 300 wide and an offset of -800, n is 800; 800 + 300 passes
	// 1000, so n becomes 700 and the offset -700.
	Vector2 n = -ofs;
	for (int axis = 0; axis < 2; axis++) {
		const float begin = scroll_limit_begin[axis];
		const float end = scroll_limit_end[axis];
		if (begin < end) {
			if (n[axis] < begin) {
				n[axis] = begin;
			} else if (n[axis] + vps[axis] > end) {
				n[axis] = end - vps[axis];
			}
		}
	}
	ofs = -n;
	// Stored before the loop, so a layer that asks for it while being placed gets this scroll's
	// value.
	final_offset = ofs;

	// A layer's placement may run scripts that change the children: the list
	// is read again for each child.
	for (int i = 0; i < get_child_count(); i++) {
		ParallaxLayer *layer = Object::cast_to<ParallaxLayer>(get_child(i));
		if (!layer) {
			continue;
		}
		if (scroll_ignore_camera_zoom) {
			// Divides the distance from screen_offset by the zoom and passes scale 1, so layers
			// keep their size. With scale 2, screen offset 400 and offset -100 the result is (400
			// - 100) / 2 = 150: the distance of -500 becomes -250.
			layer->set_base_offset_and_scale(((scroll_scale - 1) * screen_offset + ofs) / scroll_scale, 1.0, screen_offset);
		} else {
			layer->set_base_offset_and_scale(ofs, scroll_scale, screen_offset);
		}
	}
}

void ParallaxBackground::set_scroll_offset(const Vector2 &p_offset) {
	scroll_offset = p_offset;
	_update_scroll();
}

void ParallaxBackground::set_scroll_base_offset(const Vector2 &p_offset) {
	scroll_base_offset = p_offset;
	_update_scroll();
}

void ParallaxBackground::set_scroll_base_scale(const Vector2 &p_scale) {
	scroll_base_scale = p_scale;
	_update_scroll();
}

void ParallaxBackground::set_limit_begin(const Vector2 &p_limit) {
	scroll_limit_begin = p_limit;
	_update_scroll();
}

void ParallaxBackground::set_limit_end(const Vector2 &p_limit) {
	scroll_limit_end = p_limit;
	_update_scroll();
}

void ParallaxBackground::_bind_methods() {
	ClassDB::bind_method("_camera_moved", &ParallaxBackground::_camera_moved);
	ClassDB::bind_method("set_scroll_offset", &ParallaxBackground::set_scroll_offset);
	ClassDB::bind_method("get_scroll_offset", &ParallaxBackground::get_scroll_offset);
	ClassDB::bind_method("set_scroll_base_offset", &ParallaxBackground::set_scroll_base_offset);
	ClassDB::bind_method("get_scroll_base_offset", &ParallaxBackground::get_scroll_base_offset);
	ClassDB::bind_method("set_scroll_base_scale", &ParallaxBackground::set_scroll_base_scale);
	ClassDB::bind_method("get_scroll_base_scale", &ParallaxBackground::get_scroll_base_scale);
	ClassDB::bind_method("set_limit_begin", &ParallaxBackground::set_limit_begin);
	ClassDB::bind_method("get_limit_begin", &ParallaxBackground::get_limit_begin);
	ClassDB::bind_method("set_limit_end", &ParallaxBackground::set_limit_end);
	ClassDB::bind_method("get_limit_end", &ParallaxBackground::get_limit_end);
	ClassDB::bind_method("set_ignore_camera_zoom", &ParallaxBackground::set_ignore_camera_zoom);
	ClassDB::bind_method("is_ignore_camera_zoom", &ParallaxBackground::is_ignore_camera_zoom);

	ADD_GROUP("Scroll", "scroll_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_offset"), "set_scroll_offset", "get_scroll_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_base_offset"), "set_scroll_base_offset", "get_scroll_base_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_base_scale"), "set_scroll_base_scale", "get_scroll_base_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_limit_begin"), "set_limit_begin", "get_limit_begin");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_limit_end"), "set_limit_end", "get_limit_end");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_ignore_camera_zoom"), "set_ignore_camera_zoom", "is_ignore_camera_zoom");
}
