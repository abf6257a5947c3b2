#ifndef QV_RASTERIZER_RECORDING_H
#define QV_RASTERIZER_RECORDING_H

// The 2D and 3D renderers of the recording driver (the whole driver, with
// its storage, is tests/support/recording/rasterizer_recording_driver.h):
// the 2D renderer's calls can be recorded, item by item, and the 3D
// renderer keeps the views and shadow passes it is handed, with real owners
// for its objects. Recording is off unless asked for; then it costs one
// String per call. One thread, as every driver.

#include "core/templates/map.h"
#include "core/variant/array.h"
#include "core/templates/rid_owner.h"
#include "servers/visual/rasterizer.h"

#include <type_traits>

// What the recording parts log, when asked to.
class RasterizerLog {
public:
	bool enabled = false;
	Vector<String> calls;

	void add(const String &p_call) {
		if (enabled) {
			calls.push_back(p_call);
		}
	}
	// A literal makes no String while the log is off: a frame of the
	// recording driver allocates nothing then, as the real one must not.
	void add(const char *p_call) {
		if (enabled) {
			calls.push_back(String(p_call));
		}
	}
};

class RasterizerCanvasRecording : public RasterizerCanvas {
public:
	RasterizerLog *log = nullptr;
	RID_Owner<RID_Data> light_internals;
	int rendered_items = 0; // items handed over since the start
	uint32_t *items_counter = nullptr; // the storage's 2D item count of the frame, when it keeps one

	RID light_internal_create() override;
	void light_internal_update(RID p_rid, Light *p_light) override;
	void light_internal_free(RID p_rid) override;
	void canvas_begin() override;
	void canvas_end() override;
	void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
	void canvas_render_items_end() override;
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override;
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override {}
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override;
	void reset_canvas() override {}
	void draw_window_margins(int *p_margins, RID *p_margin_textures) override;
};

// The 3D renderer's environment operations, logged and answered with the
// empty value.
class RasterizerSceneLogging : public RasterizerScene {
public:
	RasterizerLog *log = nullptr;

#define QV_RS_SLOG_X(f, t, c, R, n, P, A, T) QV_RS_SLOG_##t(R, n, P, QV_RS_CONST(c))
#define QV_RS_SLOG_SR(R, n, P, c)       \
	R n P c override {                  \
		if (log) {                      \
			log->add(#n);               \
		}                               \
		return R();                     \
	}
#define QV_RS_SLOG_ST(R, n, P, c)
#define QV_RS_SLOG_CV(R, n, P, c)
#define QV_RS_SLOG_VP(R, n, P, c)
#define QV_RS_SLOG_SC(R, n, P, c)
#define QV_RS_SLOG_F(R, n, P, c)
#define QV_RS_SLOG_I(R, n, P, c)
#define QV_RS_X QV_RS_SLOG_X
	QV_RS_OPS
#undef QV_RS_X
	void environment_set_fog(RID p_env, bool p_enable, float p_begin, float p_end, RID p_gradient_texture) override {
		if (log) {
			log->add("environment_set_fog");
		}
	}
};

// Stores one environment group: the call's arguments after the handle.
struct RasterizerEnvironmentRecorder {
	class RasterizerSceneRecording *scene;
	const char *operation;

	RasterizerEnvironmentRecorder(class RasterizerSceneRecording *p_scene, const char *p_operation) :
			scene(p_scene), operation(p_operation) {}
	template <class T>
	static Variant _value(const T &p_value) {
		if constexpr (std::is_enum<T>::value) {
			return Variant(int(p_value));
		} else {
			return Variant(p_value);
		}
	}
	template <class... Args>
	void operator()(RID p_env, const Args &...p_args) {
		Array values;
		(values.push_back(_value(p_args)), ...);
		_store(p_env, values);
	}
	void _store(RID p_env, const Array &p_values);
};

// The 3D renderer without a GPU: real owners for its objects, answers a
// test chooses, and (while record_draws is set) every view and shadow pass
// it was handed, with the lists as they were at the call. Its 3D calls go
// to log3d when one is given and enabled.
class RasterizerSceneRecording : public RasterizerSceneLogging {
public:
	// Every group of settings as the last call of its operation sent it:
	// the arguments after the environment, enumerations as ints, keyed by
	// the operation's name. A group never sent has no entry.
	struct Environment : public RID_Data {
		Map<String, Array> groups;
	};
	struct LightInstance : public RID_Data {
		RID light;
		Transform transform;
		uint64_t visible_pass = 0; // scene pass of the last light_instance_mark_visible
	};
	struct ReflectionProbeInstance : public RID_Data {
		RID probe;
		Transform transform;
		bool needs_redraw = false; // answers of the two queries (tests set them)
		bool has_reflection = false;
		int postprocess_steps = 0; // since the last begin_render
	};
	struct GIProbeInstance : public RID_Data {
		RID base;
		RID data;
		Transform to_data;
		Vector3 bounds;
	};
	RID_Owner<Environment> environment_owner;
	RID_Owner<RID_Data> object_owner; // shadow and reflection atlases
	RID_Owner<LightInstance> light_instance_owner;
	RID_Owner<ReflectionProbeInstance> reflection_probe_instance_owner;
	RID_Owner<GIProbeInstance> gi_probe_instance_owner;
	RasterizerLog *log3d = nullptr;

	// What the renderer answers.
	bool shadow_atlas_redraws = true; // shadow_atlas_update_light
	int directional_shadow_size = 4096;
	bool can_render_shadow_cube = true;
	bool probe_begin_render = true;
	int probe_postprocess_steps = 1; // postprocess calls that end an update (the last answers true)

	// What it was told.
	uint64_t scene_pass = 0;
	int directional_shadow_count = 0;

	struct SceneDraw {
		Transform transform;
		CameraMatrix projection;
		bool orthogonal = false;
		Vector<InstanceBase *> instances;
		Vector<RID> lights;
		Vector<RID> reflection_probes;
		RID environment;
		RID shadow_atlas;
		RID reflection_atlas;
		RID reflection_probe;
		int reflection_probe_pass = 0;
	};
	struct ShadowTransform {
		RID light_instance;
		CameraMatrix projection;
		Transform transform;
		float far = 0;
		float split = 0;
		int pass = 0;
		float bias_scale = 1;
	};
	struct ShadowDraw {
		RID light_instance;
		RID shadow_atlas;
		int pass = 0;
		Vector<InstanceBase *> casters;
		Vector<float> depths; // each caster's depth at the call
	};
	struct AtlasUpdate {
		RID light_instance;
		float coverage = 0;
		uint64_t version = 0;
	};
	bool record_draws = false;
	Vector<SceneDraw> scene_draws;
	Vector<ShadowTransform> shadow_transforms;
	Vector<ShadowDraw> shadow_draws;
	Vector<AtlasUpdate> atlas_updates;
	void clear_records();

	// The group last sent by operation p_operation; empty when never sent
	// (or for another handle).
	Array environment_get_group(RID p_env, const String &p_operation) const;

	RID shadow_atlas_create() override;
	void shadow_atlas_set_size(RID p_atlas, int p_size) override;
	void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) override;
	bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) override;
	int get_directional_light_shadow_size(RID p_light_instance) override { return directional_shadow_size; }
	void set_directional_shadow_count(int p_count) override;

	RID environment_create() override;
	// The group operations: each stores its arguments (and logs its name).
#define QV_RS_SREC_X(f, t, c, R, n, P, A, T) QV_RS_SREC_##t(f, R, n, P, A)
#define QV_RS_SREC_SR(f, R, n, P, A) QV_RS_SREC_SR_##f(R, n, P, A)
#define QV_RS_SREC_SR_P(R, n, P, A)
#define QV_RS_SREC_SR_Q(R, n, P, A) \
	void n P override { RasterizerEnvironmentRecorder(this, #n) A; }
#define QV_RS_SREC_SR_Qd QV_RS_SREC_SR_Q
#define QV_RS_SREC_ST(f, R, n, P, A)
#define QV_RS_SREC_CV(f, R, n, P, A)
#define QV_RS_SREC_VP(f, R, n, P, A)
#define QV_RS_SREC_SC(f, R, n, P, A)
#define QV_RS_SREC_F(f, R, n, P, A)
#define QV_RS_SREC_I(f, R, n, P, A)
#define QV_RS_X QV_RS_SREC_X
	QV_RS_OPS
#undef QV_RS_X

	bool is_environment(RID p_env) override { return environment_owner.owns(p_env); }
	RedoruRezize::EnvironmentBG environment_get_background(RID p_env) override;
	int environment_get_canvas_max_layer(RID p_env) override;

	RID light_instance_create(RID p_light) override;
	void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) override;
	void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) override;
	void light_instance_mark_visible(RID p_light_instance) override;
	bool light_instances_can_render_shadow_cube() const override { return can_render_shadow_cube; }

	RID reflection_atlas_create() override;
	void reflection_atlas_set_size(RID p_ref_atlas, int p_size) override;
	void reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv) override;
	RID reflection_probe_instance_create(RID p_probe) override;
	void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) override;
	void reflection_probe_release_atlas_index(RID p_instance) override;
	bool reflection_probe_instance_needs_redraw(RID p_instance) override;
	bool reflection_probe_instance_has_reflection(RID p_instance) override;
	bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) override;
	bool reflection_probe_instance_postprocess_step(RID p_instance) override;

	RID gi_probe_instance_create() override;
	void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) override;
	void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) override;
	void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) override;

	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override;
	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override;

	void set_scene_pass(uint64_t p_pass) override;
	void set_debug_draw_mode(RedoruRezize::ViewportDebugDraw p_debug_draw) override {}
	bool free(RID p_rid) override;

private:
	void _log3d(const String &p_call);
	void _log3d(const char *p_call) {
		if (log3d) {
			log3d->add(p_call);
		}
	}
	bool _logging3d() const { return log3d && log3d->enabled; }
};

// The records hold handles and vectors only.
DECLARE_RELOCATABLE(RasterizerSceneRecording::SceneDraw)
DECLARE_RELOCATABLE(RasterizerSceneRecording::ShadowDraw)

#endif // QV_RASTERIZER_RECORDING_H
