/*
 * Places a layer from the background's scroll values while remembering where it stood at rest.
 * Entering the tree captures the rest position and scale, _place derives the node's transform from
 * them at each scroll, and leaving the tree puts them back. The server's repeat interval depends
 * on the node's scale, so it is sent again after each placement.
 */
#include "scene/2d/parallax_layer.h"

#include "core/object/class_db.h"
#include "scene/2d/parallax_background.h"
#include "servers/redoru_rezize.h"

#include <cmath>

void ParallaxLayer::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		rest_position = get_position();
		rest_scale = get_scale();
		_update_mirroring();
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		// _place has overwritten both values. Without this, the next entry would capture a
		// scrolled position as the rest position and the layer would drift.
		set_position(rest_position);
		set_scale(rest_scale);
	}
}

void ParallaxLayer::_update_mirroring() {
	if (!is_inside_tree()) {
		return;
	}
	ParallaxBackground *background = Object::cast_to<ParallaxBackground>(get_parent());
	if (!background) {
		return;
	}
	// The interval is scaled with the drawing: a mirroring of 500 at scale 0.5 repeats every 250.
	RedoruRezize::get_singleton()->canvas_set_item_mirroring(background->get_canvas(), get_canvas_item(), motion_mirroring * get_scale());
}

void ParallaxLayer::_place(const Vector2 &p_offset, float p_scale) {
	// Motion is measured from screen_offset: motion scale 1 follows the scroll fully, 0 ignores
	// it. With screen offset 100, offset -100 and motion scale 0.5 the first term is 100 + (-200 *
	// 0.5) = 0.
	Vector2 p = (screen_offset + (p_offset - screen_offset) * motion_scale) + motion_offset * p_scale + rest_position * p_scale;
	for (int axis = 0; axis < 2; axis++) {
		// No repetition on this axis, and the wrap below would divide by 0.
		if (motion_mirroring[axis] == 0) {
			continue;
		}
		// Wrapped in double precision so large scrolls stay inside one interval.
		const float d = motion_mirroring[axis] * p_scale;
		// For a positive interval the result lies above -d and up to 0. With d = 100, 130 becomes
		// 130 - 200 = -70, -30 stays, and 100 becomes 0.
		p[axis] = float(double(p[axis]) - double(d) * std::ceil(double(p[axis]) / double(d)));
	}
	set_position(p);
	set_scale(rest_scale * p_scale);
	// Must follow set_scale, since it reads the new scale.
	_update_mirroring();
}

void ParallaxLayer::set_base_offset_and_scale(const Vector2 &p_offset, float p_scale, const Vector2 &p_screen_offset) {
	// Set before _place, which reads the member; it is kept even outside the tree, where no rest
	// position has been captured to place from.
	screen_offset = p_screen_offset;
	if (is_inside_tree()) {
		_place(p_offset, p_scale);
	}
}

// Lets a motion setter show at once instead of at the next scroll. Under another kind of parent,
// or outside the tree, the setter's value is just stored.
void ParallaxLayer::_place_from_background() {
	ParallaxBackground *background = Object::cast_to<ParallaxBackground>(get_parent());
	if (background && is_inside_tree()) {
		_place(background->get_final_offset(), background->get_scroll_scale());
	}
}

void ParallaxLayer::set_motion_scale(const Vector2 &p_scale) {
	motion_scale = p_scale;
	_place_from_background();
}

void ParallaxLayer::set_motion_offset(const Vector2 &p_offset) {
	motion_offset = p_offset;
	_place_from_background();
}

void ParallaxLayer::set_mirroring(const Vector2 &p_mirroring) {
	// A component below 0 is 0. So is a NaN one: the wrap by it would place
	// the layer at NaN, where it is never drawn.
	motion_mirroring = Vector2(p_mirroring.x >= 0 ? p_mirroring.x : 0, p_mirroring.y >= 0 ? p_mirroring.y : 0);
	_update_mirroring();
}

String ParallaxLayer::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	if (!Object::cast_to<ParallaxBackground>(get_parent()) && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void ParallaxLayer::_bind_methods() {
	ClassDB::bind_method("set_motion_scale", &ParallaxLayer::set_motion_scale);
	ClassDB::bind_method("get_motion_scale", &ParallaxLayer::get_motion_scale);
	ClassDB::bind_method("set_motion_offset", &ParallaxLayer::set_motion_offset);
	ClassDB::bind_method("get_motion_offset", &ParallaxLayer::get_motion_offset);
	ClassDB::bind_method("set_mirroring", &ParallaxLayer::set_mirroring);
	ClassDB::bind_method("get_mirroring", &ParallaxLayer::get_mirroring);

	ADD_GROUP("Motion", "motion_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_scale"), "set_motion_scale", "get_motion_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_offset"), "set_motion_offset", "get_motion_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_mirroring"), "set_mirroring", "get_mirroring");
}
