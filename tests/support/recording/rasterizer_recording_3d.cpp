// The 3D half of the recording driver: the settings of lights, probes and
// captures as the scene server reads them, and the 3D renderer.

#include "tests/support/recording/rasterizer_recording.h"

#include "core/math/math_funcs.h"
#include "core/string/ustring.h"

#include <cstring>

// ---- the 3D renderer ----

void RasterizerSceneRecording::_log3d(const String &p_call) {
	// Without a log attached the call is dropped in silence. Methods with numbers to format ask
	// _logging3d() first, so that vformat does not run when its text would go nowhere.
	if (log3d) {
		log3d->add(p_call);
	}
}

// Empties the four lists that the draw and shadow calls append to. The instances, the scene pass
// and the log keep their state, so a test can clear between two frames and go on with the same
// handles.
void RasterizerSceneRecording::clear_records() {
	scene_draws.resize(0);
	shadow_transforms.resize(0);
	shadow_draws.resize(0);
	atlas_updates.resize(0);
}

// An atlas is a bare handle from object_owner, the same owner the reflection atlases use. Its size
// and subdivision are not kept: the setters below log their numbers and never look the handle up.
RID RasterizerSceneRecording::shadow_atlas_create() {
	return object_owner.make_rid(object_owner.create());
}

void RasterizerSceneRecording::shadow_atlas_set_size(RID p_atlas, int p_size) {
	if (_logging3d()) {
		_log3d(vformat("shadow_atlas_set_size %d", p_size));
	}
}

void RasterizerSceneRecording::shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) {
	if (_logging3d()) {
		_log3d(vformat("shadow_atlas_set_quadrant_subdivision %d %d", p_quadrant, p_subdivision));
	}
}

// The answer is the shadow_atlas_redraws setting, not something worked out from the coverage or
// the version. Sending the same version twice therefore gives the same answer twice, unless the
// setting is changed in between.
bool RasterizerSceneRecording::shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) {
	if (record_draws) {
		AtlasUpdate update;
		update.light_instance = p_light_instance;
		update.coverage = p_coverage;
		update.version = p_light_version;
		atlas_updates.push_back(update);
	}
	_log3d("shadow_atlas_update_light");
	return shadow_atlas_redraws;
}

void RasterizerSceneRecording::set_directional_shadow_count(int p_count) {
	directional_shadow_count = p_count;
	if (_logging3d()) {
		_log3d(vformat("set_directional_shadow_count %d", p_count));
	}
}

RID RasterizerSceneRecording::light_instance_create(RID p_light) {
	LightInstance *instance = light_instance_owner.create();
	// The light's handle is stored as given, with no check that it names a light.
	instance->light = p_light;
	_log3d("light_instance_create");
	return light_instance_owner.make_rid(instance);
}

void RasterizerSceneRecording::light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {
	LightInstance *instance = light_instance_owner.get_or_null(p_light_instance);
	// The check comes before the log line, so a call with a handle that is not a light instance
	// leaves no trace in log3d.
	ERR_FAIL_COND(!instance);
	instance->transform = p_transform;
	_log3d("light_instance_set_transform");
}

void RasterizerSceneRecording::light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) {
	// Nothing is written to the light instance itself, so owning the handle is enough. The
	// matrices go to shadow_transforms instead.
	ERR_FAIL_COND(!light_instance_owner.owns(p_light_instance));
	// Each call adds an entry and none replaces an earlier one. A light sent passes 0 to 3 leaves
	// four entries in call order, told apart by their pass.
	if (record_draws) {
		ShadowTransform shadow;
		shadow.light_instance = p_light_instance;
		shadow.projection = p_projection;
		shadow.transform = p_transform;
		shadow.far = p_far;
		shadow.split = p_split;
		shadow.pass = p_pass;
		shadow.bias_scale = p_bias_scale;
		shadow_transforms.push_back(shadow);
	}
	if (_logging3d()) {
		_log3d(vformat("light_instance_set_shadow_transform pass %d", p_pass));
	}
}

void RasterizerSceneRecording::light_instance_mark_visible(RID p_light_instance) {
	LightInstance *instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND(!instance);
	// Stamps the instance with the pass last given to set_scene_pass(), which must therefore come
	// first. An instance marked during pass 7 still holds 7 after the scene moves on to pass 8,
	// until it is marked again.
	instance->visible_pass = scene_pass;
	_log3d("light_instance_mark_visible");
}

RID RasterizerSceneRecording::reflection_atlas_create() {
	return object_owner.make_rid(object_owner.create());
}

void RasterizerSceneRecording::reflection_atlas_set_size(RID p_ref_atlas, int p_size) {
	if (_logging3d()) {
		_log3d(vformat("reflection_atlas_set_size %d", p_size));
	}
}

void RasterizerSceneRecording::reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv) {
	if (_logging3d()) {
		_log3d(vformat("reflection_atlas_set_subdivision %d", p_subdiv));
	}
}

RID RasterizerSceneRecording::reflection_probe_instance_create(RID p_probe) {
	ReflectionProbeInstance *instance = reflection_probe_instance_owner.create();
	instance->probe = p_probe;
	_log3d("reflection_probe_instance_create");
	return reflection_probe_instance_owner.make_rid(instance);
}

void RasterizerSceneRecording::reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) {
	ReflectionProbeInstance *instance = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND(!instance);
	instance->transform = p_transform;
	_log3d("reflection_probe_instance_set_transform");
}

void RasterizerSceneRecording::reflection_probe_release_atlas_index(RID p_instance) {
	// There is no atlas slot to give back here; the handle is checked and the call is logged.
	ERR_FAIL_COND(!reflection_probe_instance_owner.owns(p_instance));
	_log3d("reflection_probe_release_atlas_index");
}

bool RasterizerSceneRecording::reflection_probe_instance_needs_redraw(RID p_instance) {
	ReflectionProbeInstance *instance = reflection_probe_instance_owner.get_or_null(p_instance);
	// For a handle that is not a probe instance the answer is false, so the caller sees nothing to
	// redraw.
	ERR_FAIL_COND_V(!instance, false);
	return instance->needs_redraw;
}

bool RasterizerSceneRecording::reflection_probe_instance_has_reflection(RID p_instance) {
	ReflectionProbeInstance *instance = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!instance, false);
	return instance->has_reflection;
}

bool RasterizerSceneRecording::reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) {
	ReflectionProbeInstance *instance = reflection_probe_instance_owner.get_or_null(p_instance);
	ERR_FAIL_COND_V(!instance, false);
	// Starts the step count again for this render, whatever begin_render goes on to answer.
	// Without it a second render of the same probe would count on from the first and report its
	// postprocessing finished too early.
	instance->postprocess_steps = 0;
	_log3d("reflection_probe_instance_begin_render");
	return probe_begin_render;
}

bool RasterizerSceneRecording::reflection_probe_instance_postprocess_step(RID p_instance) {
	ReflectionProbeInstance *instance = reflection_probe_instance_owner.get_or_null(p_instance);
	// Here the answer for a bad handle is true, unlike in the queries above: true means finished,
	// so a caller that steps until it is told so does not loop forever.
	ERR_FAIL_COND_V(!instance, true);
	instance->postprocess_steps++;
	_log3d("reflection_probe_instance_postprocess_step");
	// With probe_postprocess_steps at 3 the calls answer false, false, true. With 0 or 1 the first
	// call already answers true. Later calls stay true until begin_render sets the count back to
	// 0, as long as the setting is not raised.
	return instance->postprocess_steps >= probe_postprocess_steps;
}

RID RasterizerSceneRecording::gi_probe_instance_create() {
	_log3d("gi_probe_instance_create");
	return gi_probe_instance_owner.make_rid(gi_probe_instance_owner.create());
}

void RasterizerSceneRecording::gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) {
	GIProbeInstance *instance = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!instance);
	// Both handles are stored unchecked, and setting them again replaces the pair.
	instance->base = p_base;
	instance->data = p_data;
	_log3d("gi_probe_instance_set_light_data");
}

void RasterizerSceneRecording::gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) {
	GIProbeInstance *instance = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!instance);
	instance->to_data = p_xform;
	_log3d("gi_probe_instance_set_transform_to_data");
}

void RasterizerSceneRecording::gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) {
	GIProbeInstance *instance = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!instance);
	instance->bounds = p_bounds;
	_log3d("gi_probe_instance_set_bounds");
}

void RasterizerSceneRecording::render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	// The culled lists are copied element by element, so the draw does not depend on the caller's
	// arrays, which may be refilled for the next view.
	if (record_draws) {
		SceneDraw draw;
		draw.transform = p_cam_transform;
		draw.projection = p_cam_projection;
		draw.orthogonal = p_cam_ortogonal;
		for (int i = 0; i < p_cull_count; i++) {
			// The pointer is kept, not a copy of the instance. A recorded draw shows the instance
			// as it is when the test reads it, and must not be followed once that instance is
			// gone.
			draw.instances.push_back(p_cull_result[i]);
		}
		for (int i = 0; i < p_light_cull_count; i++) {
			draw.lights.push_back(p_light_cull_result[i]);
		}
		for (int i = 0; i < p_reflection_probe_cull_count; i++) {
			draw.reflection_probes.push_back(p_reflection_probe_cull_result[i]);
		}
		draw.environment = p_environment;
		draw.shadow_atlas = p_shadow_atlas;
		draw.reflection_atlas = p_reflection_atlas;
		draw.reflection_probe = p_reflection_probe;
		draw.reflection_probe_pass = p_reflection_probe_pass;
		scene_draws.push_back(draw);
	}
	if (_logging3d()) {
		// The log gets the counts alone, such as "render_scene instances 3 lights 1 probes 0 pass
		// 0". Which instances they were is found in scene_draws, if record_draws was on.
		_log3d(vformat("render_scene instances %d lights %d probes %d pass %d", p_cull_count, p_light_cull_count, p_reflection_probe_cull_count, p_reflection_probe_pass));
	}
}

void RasterizerSceneRecording::render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) {
	if (record_draws) {
		ShadowDraw draw;
		draw.light_instance = p_light;
		draw.shadow_atlas = p_shadow_atlas;
		draw.pass = p_pass;
		for (int i = 0; i < p_cull_count; i++) {
			draw.casters.push_back(p_cull_result[i]);
			// The depth is copied now because it is a field of the instance and may be overwritten
			// after this call. Entry i of depths belongs to entry i of casters.
			draw.depths.push_back(p_cull_result[i]->depth);
		}
		shadow_draws.push_back(draw);
	}
	if (_logging3d()) {
		_log3d(vformat("render_shadow pass %d casters %d", p_pass, p_cull_count));
	}
}

void RasterizerSceneRecording::set_scene_pass(uint64_t p_pass) {
	scene_pass = p_pass;
	if (_logging3d()) {
		// The pass is unsigned and is cast to a signed number for the text alone; scene_pass keeps
		// the full value.
		_log3d(vformat("set_scene_pass %d", int64_t(p_pass)));
	}
}

bool RasterizerSceneRecording::free(RID p_rid) {
	// The chain stops at the first owner that frees the handle. Records already made are not
	// searched, so they may still name a freed handle.
	if (environment_owner.free(p_rid) || light_instance_owner.free(p_rid) || reflection_probe_instance_owner.free(p_rid) || gi_probe_instance_owner.free(p_rid)) {
		return true;
	}
	// Last come the bare handles, among them both kinds of atlas. False tells the caller that the
	// handle was not one of this renderer's.
	return object_owner.free(p_rid);
}
