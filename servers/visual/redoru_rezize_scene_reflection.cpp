// Reflection probe updates: six cube-face views of the scenario from the
// probe, then the renderer's post-processing steps. Probes updated once
// advance one step per frame (one probe at a time); probes updated always
// finish within the frame.

#include "servers/visual/redoru_rezize_scene.h"

#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"

namespace {

// Six faces and more post-processing steps than any renderer takes: a
// renderer that never says it is done cannot hold the frame for good.
const int REFLECTION_PROBE_MAX_STEPS = 6 + 250;

} // namespace

// Most scenarios never hold a probe that casts shadows (every world makes
// one, and the threaded server makes a few ahead): the atlas's 4 MiB of
// depth is given at the first such probe. Sized with each scenario, it
// raised the demo's peak memory from 155 MB to 172 MB for nothing.
RID RedoruRezizeScene::_reflection_probe_shadow_atlas(Scenario *p_scenario) {
	if (!p_scenario->reflection_probe_shadow_atlas_sized) {
		p_scenario->reflection_probe_shadow_atlas_sized = true;
		const RID atlas = p_scenario->reflection_probe_shadow_atlas;
		RSG::scene_render->shadow_atlas_set_size(atlas, 1024);
		static const int quadrant_subdivisions[4] = { 4, 4, 4, 8 };
		for (int i = 0; i < 4; i++) {
			RSG::scene_render->shadow_atlas_set_quadrant_subdivision(atlas, i, quadrant_subdivisions[i]);
		}
	}
	return p_scenario->reflection_probe_shadow_atlas;
}

bool RedoruRezizeScene::_render_reflection_probe_step(Instance *p_instance, int p_step) {
	InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(p_instance->base_data);
	Scenario *scenario = p_instance->scenario;
	ERR_FAIL_COND_V(!scenario, true);

	RedoruRezizeRaster::redraw_request();

	if (p_step == 0) {
		if (!RSG::scene_render->reflection_probe_instance_begin_render(probe->probe_instance, scenario->reflection_atlas)) {
			return true;
		}
	}

	if (uint32_t(p_step) > 5) {
		return RSG::scene_render->reflection_probe_instance_postprocess_step(probe->probe_instance);
	}

	const RID base = p_instance->base;
	const Vector3 extents = RSG::storage->reflection_probe_get_extents(base);
	const Vector3 origin_offset = RSG::storage->reflection_probe_get_origin_offset(base);
	const float max_distance = RSG::storage->reflection_probe_get_origin_max_distance(base);
	const Vector3 &n = view_normals[p_step];

	// The face sees at least to the box's wall along its direction.
	const Vector3 edge = n * extents;
	const float distance = MAX(max_distance, Math::abs(n.dot(edge) - n.dot(origin_offset)));

	CameraMatrix face_camera;
	face_camera.set_perspective(90, 1, 0.01, distance, false);
	Transform local_view;
	local_view.set_look_at(origin_offset, origin_offset + n, view_up[p_step]);
	const Transform xform = p_instance->transform * local_view;

	RID shadow_atlas;
	if (RSG::storage->reflection_probe_renders_shadows(base)) {
		shadow_atlas = _reflection_probe_shadow_atlas(scenario);
	}

	// The probe is left out of its own faces, and they do not queue it.
	_prepare_scene(xform, face_camera, false, RSG::storage->reflection_probe_get_cull_mask(base), scenario->own_rid, shadow_atlas, probe->probe_instance);
	_render_scene(xform, face_camera, false, RID(), scenario->own_rid, shadow_atlas, probe->probe_instance, p_step);
	return false;
}

void RedoruRezizeScene::_render_reflection_probes() {
	bool busy = false;
	SelfList<InstanceReflectionProbeData> *ref_probe = reflection_probe_render_list.first();
	while (ref_probe) {
		SelfList<InstanceReflectionProbeData> *next = ref_probe->next();
		InstanceReflectionProbeData *probe = ref_probe->self();
		Instance *owner = probe->owner;

		switch (RSG::storage->reflection_probe_get_update_mode(owner->base)) {
			case RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS: {
				int step = 0;
				while (!_render_reflection_probe_step(owner, step)) {
					step++;
					if (step == REFLECTION_PROBE_MAX_STEPS) {
						ERR_PRINT("A reflection probe's post-processing never finished: its update stops here.");
						break;
					}
				}
				reflection_probe_render_list.remove(ref_probe);
			} break;
			case RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE: {
				if (busy) {
					break;
				}
				const bool done = _render_reflection_probe_step(owner, probe->render_step);
				busy = true;
				if (done) {
					reflection_probe_render_list.remove(ref_probe);
				} else {
					probe->render_step++;
				}
			} break;
			default: {
			}
		}
		ref_probe = next;
	}
}

void RedoruRezizeScene::render_probes() {
	_render_reflection_probes();
	_update_gi_probes();
}
