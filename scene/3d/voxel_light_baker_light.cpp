// Lights into the leaves: each light is marched through the grid to every
// leaf; a leaf the march reaches before any other cell collects the light,
// split over the six axis directions.

#include "scene/3d/voxel_light_baker.h"

#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/string/print_string.h"

#include <cmath>

namespace {

// The position in this table is the first index of Light::indirect and Light::direct, so the order
// must not change. _accumulate negates its dot products: a normal along +Y fills entry 2, and
// light travelling along -Y fills entry 3.
const Vector3 voxel_aniso_normal[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};

// The step that moves p_dir exactly one cell along its main axis; 0 for a
// direction that moves nowhere (or is not a number).
float voxel_direction_advance(const Vector3 &p_dir) {
	// For (0.6, 0, -0.8) the main axis is z and the result is 1.25, a step of (0.75, 0, -1). No
	// axis moves more than one cell per step. Callers must treat 0 as a reason to skip the light
	// or leaf.
	int m = 0;
	for (int i = 1; i < 3; i++) {
		if (Math::abs(p_dir[i]) > Math::abs(p_dir[m])) {
			m = i;
		}
	}
	const float main = Math::abs(p_dir[m]);
	return main > 0 && std::isfinite(main) ? 1.0f / main : 0.0f;
}

bool voxel_has_normal(const VoxelLightBaker::Cell &p_cell) {
	// Comparing with exact zero works because _fixup_plot writes exact zeros when a leaf has no
	// usable normal.
	return p_cell.normal[0] != 0 || p_cell.normal[1] != 0 || p_cell.normal[2] != 0;
}

Vector3 voxel_cell_normal(const VoxelLightBaker::Cell &p_cell) {
	return Vector3(p_cell.normal[0], p_cell.normal[1], p_cell.normal[2]);
}

} // namespace

// Every light calls this, but only the first call after plotting does the work; a filled
// bake_light ends the later ones.
void VoxelLightBaker::_check_init_light() {
	if (!bake_light.empty() || cells.empty()) {
		return;
	}
	leaf_count = 0;
	// Leaves must hold averages before any light arrives, because _accumulate multiplies by their
	// albedo and tests their normal.
	_fixup_plot(0, 0);
	// Sized once to match cells index for index. Cells added later would have no entry here, so
	// plotting has to be over by now.
	bake_light.resize(cells.size());
	Light *w = bake_light.ptrw();
	for (int i = 0; i < bake_light.size(); i++) {
		w[i] = Light();
	}
	print_line("bake light size: " + itos(bake_light.size()));
	leaf_head = -1;
	_init_light_plot(0, 0, 0, 0, 0);
}

void VoxelLightBaker::_init_light_plot(int p_idx, int p_level, int p_x, int p_y, int p_z) {
	// Stores each cell's lowest corner and pushes leaves onto the front of a linked list, so the
	// lights can visit leaves without walking the tree. In a grid of 8 the root's half is 4, and
	// its child in slot 5 starts at (4, 0, 4).
	Light &l = bake_light.write[p_idx];
	l.x = p_x;
	l.y = p_y;
	l.z = p_z;
	if (p_level == level_count - 1) {
		l.next_leaf = leaf_head;
		leaf_head = p_idx;
		return;
	}
	const int half = _grid_size() >> (p_level + 1);
	for (int i = 0; i < 8; i++) {
		const uint32_t child = cells[p_idx].children[i];
		if (child == NO_CHILD) {
			continue;
		}
		_init_light_plot(child, p_level + 1, p_x + ((i & 1) ? half : 0), p_y + ((i & 2) ? half : 0), p_z + ((i & 4) ? half : 0));
	}
}

void VoxelLightBaker::prepare_light_bake(int p_quality, int p_mode, float p_propagation, float p_energy) {
	// _fixup_plot uses the propagation when it averages light into parents, so it must be set
	// before finish_plot. Calling this again changes the settings but keeps the light collected so
	// far.
	_check_init_light();
	quality = p_quality;
	mode = p_mode;
	propagation = p_propagation;
	energy = p_energy;
}

// Walks from the start (clipped to the grid box) towards p_to and answers
// whether the first cell met is p_target. p_round_up picks the directional
// lights' march length, which starts a step further out.
bool VoxelLightBaker::_march(Vector3 p_from, const Vector3 &p_to, const Vector3 &p_dir, float p_adv, const int *p_bounds, bool p_round_up, uint32_t p_target) const {
	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_dir[i]) < 1e-5f) {
			continue;
		}
		Vector3 axis;
		axis[i] = 1;
		// The clip plane lies one cell outside the grid on the side the ray enters: at -1 when
		// moving up an axis, at bounds + 1 when moving down. A start already past that plane is
		// left where it is.
		const Plane clip(axis, p_dir[i] < 0 ? float(p_bounds[i] + 1) : -1.0f);
		Vector3 crossing;
		if (clip.intersects_segment(p_from, p_to, &crossing)) {
			p_from = crossing;
		}
	}
	const float dist = (p_to - p_from).length();
	// The length becomes a whole number of steps so that the march lands on p_to. With a distance
	// of 5.3 and a step of 1.25 it is 5 rounded down or 6.25 rounded up.
	float t = p_round_up ? dist + p_adv - std::fmod(dist, p_adv) : dist - std::fmod(dist, p_adv);
	// An infinite length would never count down to the end of the loop.
	if (!std::isfinite(t)) {
		return false;
	}
	p_from = p_to - p_dir * t;
	const Cell *c = cells.ptr();
	// Running on until a full step below zero keeps the sample at p_to itself, even when rounding
	// has left t slightly negative.
	while (t > -p_adv) {
		// floor is needed because a plain cast turns -0.4 into 0 and would place a point outside
		// the grid in the first column.
		const uint32_t hit = _find_cell_at_pos(c, int(Math::floor(p_from.x)), int(Math::floor(p_from.y)), int(Math::floor(p_from.z)));
		if (hit != NO_CHILD) {
			return hit == p_target;
		}
		p_from += p_dir * p_adv;
		t -= p_adv;
	}
	return false;
}

void VoxelLightBaker::_accumulate(int p_leaf, const Vector3 &p_light, const Vector3 &p_dir, float p_weight, bool p_direct) {
	const Cell &cell = cells[p_leaf];
	Light &l = bake_light.write[p_leaf];
	const bool has_normal = voxel_has_normal(cell);
	const Vector3 normal = voxel_cell_normal(cell);
	for (int i = 0; i < 6; i++) {
		// A leaf without a normal takes the full light in all six directions. Indirect light is
		// tinted by the albedo, while direct light is untinted and spread by the light's own
		// direction. Both add up over the lights.
		const float facing = has_normal ? MAX(0.0f, -normal.dot(voxel_aniso_normal[i])) : 1.0f;
		for (int k = 0; k < 3; k++) {
			l.indirect[i][k] += p_light[k] * cell.albedo[k] * p_weight * facing;
		}
		if (p_direct) {
			const float s = MAX(0.0f, -p_dir.dot(voxel_aniso_normal[i]));
			for (int k = 0; k < 3; k++) {
				l.direct[i][k] += p_light[k] * p_weight * s;
			}
		}
	}
}

void VoxelLightBaker::plot_light_directional(const Vector3 &p_direction, const Color &p_color, float p_energy, float p_indirect_energy, bool p_direct) {
	_check_init_light();
	const float adv = voxel_direction_advance(p_direction);
	if (adv == 0) {
		return; // a light going nowhere reaches nothing
	}
	const Vector3 light = Vector3(p_color.r, p_color.g, p_color.b) * p_energy * p_indirect_energy;
	// A tenth more than the grid's diagonal, so with a unit direction the march starts outside the
	// used columns from any leaf.
	const float length = Vector3(axis_cells[0], axis_cells[1], axis_cells[2]).length() * 1.1f;
	Vector3 towards_light;
	for (int i = 0; i < 3; i++) {
		towards_light[i] = p_direction[i] < 0 ? -1 : 1;
	}
	for (int leaf = leaf_head; leaf >= 0; leaf = bake_light[leaf].next_leaf) {
		const Light &l = bake_light[leaf];
		// Aims at the leaf corner the light reaches first. 0.47 instead of 0.5 keeps the point
		// inside the leaf: for x = 3 and light moving down x it is 3.97.
		const Vector3 to = Vector3(l.x + 0.5f, l.y + 0.5f, l.z + 0.5f) - towards_light * 0.47f;
		const Vector3 from = to - p_direction * length;
		if (_march(from, to, p_direction, adv, axis_cells, true, leaf)) {
			_accumulate(leaf, light, p_direction, 1.0f, p_direct);
		}
	}
}

void VoxelLightBaker::_plot_point_light(const Vector3 &p_position, const Vector3 *p_spot_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct) {
	_check_init_light();
	const Vector3 light = Vector3(p_color.r, p_color.g, p_color.b) * p_energy * p_indirect_energy;
	const Vector3 pos = to_cell_xform.xform(p_position) + Vector3(0.5f, 0.5f, 0.5f);
	// The cell transform scales all axes alike, so one axis is enough to convert the radius. With
	// cells of 0.25, a radius of 5 becomes 20 cells.
	const float range = to_cell_xform.basis.xform(Vector3(0, 0, 1)).length() * p_radius;
	Vector3 spot_axis;
	if (p_spot_axis) {
		const Vector3 a = to_cell_xform.basis.xform(*p_spot_axis);
		spot_axis = a == Vector3() ? a : a.normalized();
	}
	const int g = _grid_size();
	const int grid_bounds[3] = { g, g, g };

	for (int leaf = leaf_head; leaf >= 0; leaf = bake_light[leaf].next_leaf) {
		const Light &l = bake_light[leaf];
		const Vector3 c(l.x + 0.5f, l.y + 0.5f, l.z + 0.5f);
		Vector3 to = c;
		// An omni light aims at the corner nearest to it, a spot light at the centre, so the cone
		// angle is measured to the middle of the leaf.
		if (!p_spot_axis) {
			for (int i = 0; i < 3; i++) {
				to[i] += pos[i] < c[i] ? -0.47f : 0.47f;
			}
		}
		const Vector3 delta = to - pos;
		const Vector3 d = delta == Vector3() ? delta : delta.normalized();
		const Cell &cell = cells[leaf];
		// d runs from the light to the leaf, so leaves facing away or seen edge-on are skipped.
		// Leaves without a normal go on.
		if (voxel_has_normal(cell) && -d.dot(voxel_cell_normal(cell)) < 0.001f) {
			continue;
		}
		float spot = 1.0f;
		if (p_spot_axis) {
			// Two unit vectors' dot can round past 1: acos of it is NaN, and
			// the cell would take NaN light.
			const float cosine = CLAMP(-spot_axis.dot(d), -1.0f, 1.0f);
			// The axis points against the beam: a leaf in the middle of the cone has d equal to
			// the negated axis and an angle of 0. At 15 degrees of 45 with an attenuation of 2 the
			// factor is (1 - 1/3)^2, about 0.44.
			const float angle = Math::rad2deg(Math::acos(cosine));
			if (!(angle <= p_spot_angle)) {
				continue;
			}
			spot = Math::pow(1.0f - angle / p_spot_angle, p_spot_attenuation);
		}
		const float adv = voxel_direction_advance(d);
		if (adv == 0) {
			continue;
		}
		const float s = delta.length() + adv;
		// The negated test also drops NaN distances. As s is above 0 here, a range of 0 is refused
		// before the division below. With s = 5, a range of 20 and an attenuation of 2, the
		// falloff is 0.75^2 = 0.5625.
		if (!(s <= range)) {
			continue;
		}
		const float w = spot * Math::pow(MAX(0.0f, MIN(1.0f, 1.0f - s / range)), p_attenuation);
		if (_march(pos, to, d, adv, grid_bounds, false, leaf)) {
			_accumulate(leaf, light, d, w, p_direct);
		}
	}
}

void VoxelLightBaker::plot_omni_light(const Vector3 &p_position, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, bool p_direct) {
	// The null axis is what selects omni behaviour; the two zero spot values are then never read.
	_plot_point_light(p_position, nullptr, p_color, p_energy, p_indirect_energy, p_radius, p_attenuation, 0, 0, p_direct);
}

void VoxelLightBaker::plot_spot_light(const Vector3 &p_position, const Vector3 &p_axis, const Color &p_color, float p_energy, float p_indirect_energy, float p_radius, float p_attenuation, float p_spot_angle, float p_spot_attenuation, bool p_direct) {
	// The spot angle is in degrees, measured from the axis to the edge of the cone.
	_plot_point_light(p_position, &p_axis, p_color, p_energy, p_indirect_energy, p_radius, p_attenuation, p_spot_angle, p_spot_attenuation, p_direct);
}
