#ifndef QV_TEST_OMNI_SHADOW_SCENE_H
#define QV_TEST_OMNI_SHADOW_SCENE_H

// The omni shadow scene both GL drivers' tests draw: an omni light at the
// origin, a small box caster below it and off to +X, and a floor at
// y = -1 seen from straight above. The box straddles the light's z = 0
// plane, the seam between the two paraboloid halves, so its shadow lands
// on both halves. Also here: the shadow passes as the scene server runs
// them, and where on the floor the shadow must fall.

#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_scene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace omni_shadow_scene {

const float RANGE = 4;
const float FLOOR_Y = -1;
const float FLOOR_HALF = 2;
const Vector3 CASTER_AT(0.75f, -0.5f, 0); // a box of half size CASTER_HALF
const float CASTER_HALF = 0.25f;
const int ATLAS_SIZE = 1024; // quadrant 0 holds one slot of 512

struct Case {
	const char *name;
	RedoruRezize::LightOmniShadowMode mode;
	RedoruRezize::LightOmniShadowDetail detail;
};

const Case CASES[] = {
	{ "cube, horizontal", RedoruRezize::LIGHT_OMNI_SHADOW_CUBE, RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL },
	{ "cube, vertical", RedoruRezize::LIGHT_OMNI_SHADOW_CUBE, RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL },
	{ "dual paraboloid, horizontal", RedoruRezize::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID, RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL },
	{ "dual paraboloid, vertical", RedoruRezize::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID, RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL },
	// Numbers without a name, as a light passes them on: drawn as the
	// paraboloid halves side by side, like the last row.
	{ "mode 7, detail 9", RedoruRezize::LightOmniShadowMode(7), RedoruRezize::LightOmniShadowDetail(9) },
};

// The light's passes of one frame as the scene server draws them: six
// faces and the light's own transform for the lookups afterwards in cube
// mode (when the renderer can draw cubes), two hemispheres otherwise.
inline void draw_passes(RasterizerScene *p_scene, RID p_light_instance, RID p_atlas, RedoruRezize::LightOmniShadowMode p_mode, RasterizerScene::InstanceBase **p_casters, int p_caster_count) {
	const Transform light_transform;
	if (p_mode == RedoruRezize::LIGHT_OMNI_SHADOW_CUBE && p_scene->light_instances_can_render_shadow_cube()) {
		CameraMatrix face_camera;
		face_camera.set_perspective(90, 1, 0.01, RANGE, false);
		for (int f = 0; f < 6; f++) {
			Transform local;
			local.set_look_at(Vector3(), RedoruRezizeScene::view_normals[f], RedoruRezizeScene::view_up[f]);
			p_scene->light_instance_set_shadow_transform(p_light_instance, face_camera, light_transform * local, RANGE, 0, f, 1.0);
			p_scene->render_shadow(p_light_instance, p_atlas, f, p_casters, p_caster_count);
		}
		p_scene->light_instance_set_shadow_transform(p_light_instance, CameraMatrix(), light_transform, RANGE, 0, 0, 1.0);
		return;
	}
	for (int p = 0; p < 2; p++) {
		p_scene->light_instance_set_shadow_transform(p_light_instance, CameraMatrix(), light_transform, RANGE, 0, p, 1.0);
		p_scene->render_shadow(p_light_instance, p_atlas, p, p_casters, p_caster_count);
	}
}

// Whether the segment from the light to p_to passes through the caster
// grown by p_grow (shrunk when negative): the slab test.
inline bool ray_hits_caster(const Vector3 &p_to, float p_grow) {
	double enter = 0, leave = 1;
	for (int axis = 0; axis < 3; axis++) {
		const double lo = CASTER_AT[axis] - CASTER_HALF - p_grow, hi = CASTER_AT[axis] + CASTER_HALF + p_grow;
		const double d = p_to[axis];
		if (std::fabs(d) < 1e-9) {
			if (lo > 0 || hi < 0) {
				return false;
			}
			continue;
		}
		double t0 = lo / d, t1 = hi / d;
		if (t0 > t1) {
			std::swap(t0, t1);
		}
		enter = std::max(enter, t0);
		leave = std::min(leave, t1);
	}
	return enter <= leave;
}

enum Cover {
	IN_SHADOW, // behind the caster, well inside its outline
	LIT, // well clear of the outline
	EDGE, // near the outline (the maps' texels decide), or under the caster
};

// Where the floor point (x, FLOOR_Y, z) lies against the shadow, seen
// from above (where the caster hides the floor it is EDGE too). The
// margin, in caster units, covers a few texels of the map's halves.
inline Cover floor_cover(float p_x, float p_z) {
	const float margin = 0.06f;
	if (std::fabs(p_x - CASTER_AT.x) < CASTER_HALF + margin && std::fabs(p_z - CASTER_AT.z) < CASTER_HALF + margin) {
		return EDGE;
	}
	const Vector3 at(p_x, FLOOR_Y, p_z);
	if (ray_hits_caster(at, -margin)) {
		return IN_SHADOW;
	}
	return ray_hits_caster(at, margin) ? EDGE : LIT;
}

// A square view of p_view pixels over the whole floor, rows from -Z to +Z
// and columns from -X to +X, drawn with the shadow and without it.
struct FloorCheck {
	int in_shadow = 0; // pixels found behind the caster
	int lit = 0; // pixels found well clear of the shadow
	std::string faults; // the first pixels that broke the rule, empty when none
};

template <class P>
FloorCheck check_floor(const std::vector<P> &p_shadowed, const std::vector<P> &p_unshadowed, int p_view) {
	FloorCheck check;
	int fault_count = 0;
	auto fault = [&](int p_x, int p_y, const P &p_with, const P &p_without) {
		if (fault_count++ < 4) {
			check.faults += "(" + std::to_string(p_x) + ", " + std::to_string(p_y) + ") is " + std::to_string(p_with.r) + " with the shadow, " + std::to_string(p_without.r) + " without; ";
		}
	};
	for (int y = 0; y < p_view; y++) {
		for (int x = 0; x < p_view; x++) {
			const float wx = ((x + 0.5f) / p_view * 2 - 1) * FLOOR_HALF;
			const float wz = ((y + 0.5f) / p_view * 2 - 1) * FLOOR_HALF;
			const P &with = p_shadowed[size_t(y) * p_view + x];
			const P &without = p_unshadowed[size_t(y) * p_view + x];
			switch (floor_cover(wx, wz)) {
				case IN_SHADOW:
					// Black shadow colour and no ambient: the light's share is gone.
					check.in_shadow++;
					if (std::max({ with.r, with.g, with.b }) > 8 || without.r < 40) {
						fault(x, y, with, without);
					}
					break;
				case LIT:
					check.lit++;
					if (std::abs(with.r - without.r) > 3 || std::abs(with.g - without.g) > 3 || std::abs(with.b - without.b) > 3) {
						fault(x, y, with, without);
					}
					break;
				case EDGE:
					break;
			}
		}
	}
	return check;
}

} // namespace omni_shadow_scene

#endif // QV_TEST_OMNI_SHADOW_SCENE_H
