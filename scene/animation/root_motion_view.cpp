#include "scene/animation/root_motion_view.h"

#include "core/object/class_db.h"
#include "scene/animation/animation_tree.h"
#include "scene/resources/spatial_material.h"
#include "servers/redoru_rezize.h"

#include <cmath>

RootMotionView::RootMotionView() {
	set_process_internal(true);
	immediate = RedoruRezize::get_singleton()->immediate_create();
	set_base(immediate);
}

RootMotionView::~RootMotionView() {
	set_base(RID());
	RedoruRezize::get_singleton()->free(immediate);
}

void RootMotionView::_changed() {
	first = true;
	reported = false;
}

void RootMotionView::set_animation_path(const NodePath &p_path) {
	path = p_path;
	_changed();
}

void RootMotionView::set_color(const Color &p_color) {
	color = p_color;
	_changed();
}

void RootMotionView::set_cell_size(float p_size) {
	cell_size = p_size;
	_changed();
}

void RootMotionView::set_radius(float p_radius) {
	radius = p_radius;
	_changed();
}

AABB RootMotionView::get_aabb() const {
	return AABB(Vector3(-radius, 0, -radius), Vector3(radius * 2, 0.001, radius * 2));
}

// The view follows the tree's kind of pass, switching at its next update.
void RootMotionView::_update() {
	Transform motion;
	AnimationTree *tree = Object::cast_to<AnimationTree>(get_node_or_null(path));
	if (tree && tree->is_active() && tree->get_root_motion_track() != NodePath()) {
		if (is_processing_internal() && tree->get_process_mode() == AnimationTree::ANIMATION_PROCESS_PHYSICS) {
			set_process_internal(false);
			set_physics_process_internal(true);
		}
		if (is_physics_processing_internal() && tree->get_process_mode() == AnimationTree::ANIMATION_PROCESS_IDLE) {
			set_process_internal(true);
			set_physics_process_internal(false);
		}
		motion = tree->get_root_motion_transform();
	}
	if (!first && motion == Transform()) {
		return;
	}
	// A cell size of 0 or one not finite is reported once per setting and
	// nothing is drawn: the wrap of a NaN size would leave the kept motion
	// NaN for good, and an infinite one gives a grid of NaN vertices. A
	// negative size is not: its count is below one and the grid is cleared
	// to no lines.
	if (cell_size == 0 || !std::isfinite(cell_size)) {
		_report_undrawable();
		return;
	}
	first = false;
	motion.orthonormalize();
	motion.affine_invert();
	accumulated = motion * accumulated;
	accumulated.origin.x = Math::fposmod(accumulated.origin.x, cell_size);
	if (zero_y) {
		accumulated.origin.y = 0;
	}
	accumulated.origin.z = Math::fposmod(accumulated.origin.z, cell_size);
	// A grid of more cells than can be drawn (16 vertices a cell squared:
	// past MAX_CELLS gigabytes) is reported and not drawn; the
	// motion still counts, so a drawable setting later shows the grid where
	// it belongs.
	const double cells = std::trunc(double(radius / cell_size) + 1.0);
	if (!(cells <= MAX_CELLS)) {
		_report_undrawable();
		return;
	}
	_draw_grid();
}

// The grid drawn last is cleared too: left on screen it would keep its old
// size and stop following the motion.
void RootMotionView::_report_undrawable() {
	RedoruRezize::get_singleton()->immediate_clear(immediate);
	if (!reported) {
		reported = true;
		ERR_PRINT("Root motion view: a cell size of " + String::num(cell_size) + " and a radius of " + String::num(radius) + " make no grid of at most " + itos(MAX_CELLS) + " cells each way.");
	}
}

// Two segments per cell, along x and along z; the far lines at +cells are
// not drawn.
void RootMotionView::_draw_grid() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->immediate_clear(immediate);
	const int cells = int(double(radius / cell_size) + 1.0);
	rs->immediate_begin(immediate, RedoruRezize::PRIMITIVE_LINES, RID());
	auto fade = [this](const Vector3 &p_point) {
		Color c = color;
		c.a = float(c.a * MAX(0.0, 1.0 - double(p_point.length() / radius)));
		return c;
	};
	for (int i = -cells; i < cells; i++) {
		for (int j = -cells; j < cells; j++) {
			const Vector3 from = accumulated.xform(Vector3(float(i) * cell_size, 0, float(j) * cell_size));
			const Vector3 from_i = accumulated.xform(Vector3(float(i + 1) * cell_size, 0, float(j) * cell_size));
			const Vector3 from_j = accumulated.xform(Vector3(float(i) * cell_size, 0, float(j + 1) * cell_size));
			const Color c = fade(from);
			const Color c_i = fade(from_i);
			const Color c_j = fade(from_j);
			rs->immediate_color(immediate, c);
			rs->immediate_vertex(immediate, from);
			rs->immediate_color(immediate, c_i);
			rs->immediate_vertex(immediate, from_i);
			rs->immediate_color(immediate, c);
			rs->immediate_vertex(immediate, from);
			rs->immediate_color(immediate, c_j);
			rs->immediate_vertex(immediate, from_j);
		}
	}
	rs->immediate_end(immediate);
}

void RootMotionView::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			RedoruRezize::get_singleton()->immediate_set_material(immediate, SpatialMaterial::get_material_rid_for_2d(false, true, false, false, false, false, false));
			first = true;
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_update();
			break;
		default:
			break;
	}
}

void RootMotionView::_bind_methods() {
	ClassDB::bind_method("set_animation_path", &RootMotionView::set_animation_path);
	ClassDB::bind_method("get_animation_path", &RootMotionView::get_animation_path);
	ClassDB::bind_method("set_color", &RootMotionView::set_color);
	ClassDB::bind_method("get_color", &RootMotionView::get_color);
	ClassDB::bind_method("set_cell_size", &RootMotionView::set_cell_size);
	ClassDB::bind_method("get_cell_size", &RootMotionView::get_cell_size);
	ClassDB::bind_method("set_radius", &RootMotionView::set_radius);
	ClassDB::bind_method("get_radius", &RootMotionView::get_radius);
	ClassDB::bind_method("set_zero_y", &RootMotionView::set_zero_y);
	ClassDB::bind_method("get_zero_y", &RootMotionView::get_zero_y);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "animation_path", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "AnimationTree"), "set_animation_path", "get_animation_path");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell_size", PROPERTY_HINT_RANGE, "0.1,16,0.01,or_greater"), "set_cell_size", "get_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.1,16,0.01,or_greater"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "zero_y"), "set_zero_y", "get_zero_y");
}
