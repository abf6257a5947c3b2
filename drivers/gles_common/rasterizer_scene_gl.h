#ifndef QV_RASTERIZER_SCENE_GL_H
#define QV_RASTERIZER_SCENE_GL_H

// RasterizerSceneGL: what both GL drivers' 3D renderers keep alike and
// without a GL call: the environment records the scene server fills (one
// record for both; a renderer without an effect stores its settings and
// never reads them), the light instances (transforms, shadow transforms,
// visibility), the scene pass, and which light holds which shadow atlas
// slot. Each driver derives from it with its storage as T_STORAGE and adds
// what touches GL: the atlases' and maps' textures, probes, lists, passes.
//
// Every call on the thread that owns the GL context, like the driver's.

#include "core/math/basis.h"
#include "core/math/camera_matrix.h"
#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/math/math_funcs.h"
#include "core/math/transform.h"
#include "core/os/os.h"
#include "core/templates/vector.h"
#include "drivers/gl_loader/gl_loader.h"
#include "core/templates/map.h"
#include "core/templates/rid.h"
#include "core/templates/set.h"
#include "drivers/gles_common/scene_environment_settings.h"
#include "drivers/gles_common/shadow_atlas_slots.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/rasterizer.h"

template <class T_STORAGE>
class RasterizerSceneGL : public RasterizerScene {
public:
	typedef typename T_STORAGE::Light LightRecord;

	T_STORAGE *storage = nullptr; // set by the driver before any call
	uint64_t scene_pass = 0; // as the scene server last set it; light visibility is tagged with it

	// The default spatial shaders and their materials, made once by
	// _make_default_materials(): what a surface without a drawable material
	// draws with (plain, two-sided, in world coordinates, both), and the
	// overdraw view's material.
	RID default_material;
	RID default_two_sided_material;
	RID default_shader;
	RID default_two_sided_shader;
	RID default_world_coord_material;
	RID default_world_coord_two_sided_material;
	RID default_world_coord_shader;
	RID default_world_coord_two_sided_shader;
	RID overdraw_material;
	RID overdraw_shader;

	// The millisecond clock shadow slot ages are measured with (the OS's,
	// cut to 32 bits); tests give their own.
	uint64_t (*ticks_msec)() = _os_ticks_msec;
	static uint64_t _os_ticks_msec() { return OS::get_singleton() ? uint64_t(uint32_t(OS::get_singleton()->get_ticks_msec())) : 0; }

	// Depth cube maps omni shadows are drawn into, largest first; fbo_id[i]
	// draws face i (-X, +X, -Y, +Y, -Z, +Z).
	struct ShadowCubeMap {
		GLuint fbo_id[6] = {};
		GLuint cubemap = 0;
		int size = 0;
	};
	Vector<ShadowCubeMap> shadow_cubemaps;

	// Square shadow slots for omni and spot lights in four quadrants.
	struct ShadowAtlas : public RID_Data {
		enum {
			QUADRANT_SHIFT = 27,
			SHADOW_INDEX_MASK = (1 << QUADRANT_SHIFT) - 1,
			SHADOW_INVALID = 0xFFFFFFFF,
		};
		struct Quadrant {
			uint32_t subdivision = 0; // slots per side; 0: unused
			struct Shadow {
				RID owner; // a light instance; empty when free
				uint64_t version = 0; // of the light when its shadow was drawn here
				uint64_t allocated_msec = 0;
			};
			// subdivision² slots row after row in the 3.3 renderer; the 2.1
			// one uses the first row only (subdivision slots).
			Vector<Shadow> shadows;
		};
		Quadrant quadrants[4];
		int quadrant_order[4] = { 0, 1, 2, 3 }; // most subdivided first
		uint32_t smallest_subdivision = 0; // 0: every quadrant unused
		int size = 0; // a power of two or 0
		GLuint fbo = 0;
		GLuint depth = 0; // a texture; a renderbuffer where the 2.1 renderer packs depth in colour
		GLuint color = 0; // the packed depth, only then
		Map<RID, uint32_t> shadow_owners; // light instance -> slot key (quadrant << 27 | slot)
	};
	RID_Owner<ShadowAtlas> shadow_atlas_owner;

	// The map every directional light of a scene shares.
	struct DirectionalShadow {
		GLuint fbo = 0;
		GLuint depth = 0; // as a shadow atlas's
		GLuint color = 0;
		int light_count = 0;
		int size = 0;
		int current_light = 0;
	} directional_shadow;

	struct Environment : public RID_Data {
		RedoruRezize::EnvironmentBG bg_mode = RedoruRezize::ENV_BG_CLEAR_COLOR;
		RID sky;
		float sky_custom_fov = 0;
		Basis sky_orientation;
		Color bg_color = Color(0, 0, 0, 1);
		float bg_energy = 1;
		int camera_feed_id = 0;
		Color ambient_color = Color(0, 0, 0, 1);
		float ambient_energy = 1;
		float ambient_sky_contribution = 0;
		int canvas_max_layer = 0;

		bool ssr_enabled = false;
		int ssr_max_steps = 64;
		float ssr_fade_in = 0.15f;
		float ssr_fade_out = 2;
		float ssr_depth_tolerance = 0.2f;
		bool ssr_roughness = true;

		bool ssao_enabled = false;
		float ssao_intensity = 1;
		float ssao_radius = 1;
		float ssao_intensity2 = 1;
		float ssao_radius2 = 0;
		float ssao_bias = 0.01f;
		float ssao_light_affect = 0;
		float ssao_ao_channel_affect = 0;
		Color ssao_color = Color(0, 0, 0, 1);
		RedoruRezize::EnvironmentSSAOQuality ssao_quality = RedoruRezize::ENV_SSAO_QUALITY_LOW;
		float ssao_edge_sharpness = 4;
		RedoruRezize::EnvironmentSSAOBlur ssao_blur = RedoruRezize::ENV_SSAO_BLUR_3x3;

		bool glow_enabled = false;
		int glow_levels = (1 << 2) | (1 << 4); // bit i: level i
		float glow_intensity = 0.8f;
		float glow_strength = 1;
		float glow_bloom = 0;
		RedoruRezize::EnvironmentGlowBlendMode glow_blend_mode = RedoruRezize::GLOW_BLEND_MODE_SOFTLIGHT;
		float glow_hdr_bleed_threshold = 1;
		float glow_hdr_bleed_scale = 2;
		float glow_hdr_luminance_cap = 12;
		bool glow_bicubic_upscale = false;

		RedoruRezize::EnvironmentToneMapper tone_mapper = RedoruRezize::ENV_TONE_MAPPER_LINEAR;
		float tone_mapper_exposure = 1;
		float tone_mapper_exposure_white = 1;
		bool auto_exposure = false;
		float auto_exposure_speed = 0.5f;
		float auto_exposure_min = 0.05f;
		float auto_exposure_max = 8;
		float auto_exposure_grey = 0.4f;

		bool dof_blur_far_enabled = false;
		float dof_blur_far_distance = 10;
		float dof_blur_far_transition = 5;
		float dof_blur_far_amount = 0.1f;
		RedoruRezize::EnvironmentDOFBlurQuality dof_blur_far_quality = RedoruRezize::ENV_DOF_BLUR_QUALITY_MEDIUM;

		bool dof_blur_near_enabled = false;
		float dof_blur_near_distance = 2;
		float dof_blur_near_transition = 1;
		float dof_blur_near_amount = 0.1f;
		RedoruRezize::EnvironmentDOFBlurQuality dof_blur_near_quality = RedoruRezize::ENV_DOF_BLUR_QUALITY_MEDIUM;

		bool adjustments_enabled = false;
		float adjustments_brightness = 1;
		float adjustments_contrast = 1;
		float adjustments_saturation = 1;
		RID color_correction;

		bool fog_enabled = false;
		Color fog_color = Color(0.5f, 0.5f, 0.5f, 1);
		Color fog_sun_color = Color(0.8f, 0.8f, 0, 1);
		float fog_sun_amount = 0;

		bool fog_depth_enabled = true;
		float fog_depth_begin = 10;
		float fog_depth_end = 0;
		float fog_depth_curve = 1;
		bool fog_transmit_enabled = true;
		float fog_transmit_curve = 1;
		bool fog_height_enabled = false;
		float fog_height_min = 10;
		float fog_height_max = 0;
		float fog_height_curve = 1;
	};
	RID_Owner<Environment> environment_owner;

	struct LightInstance : public RID_Data {
		struct ShadowTransform {
			CameraMatrix projection;
			Transform transform;
			float far_plane = 0;
			float split = 0;
			float bias_scale = 1;
		};
		ShadowTransform shadow_transforms[4]; // one per directional split; omni and spot use entry 0
		RID self;
		RID light;
		LightRecord *light_record = nullptr; // the storage's light; lives as long as the instance
		Transform transform;
		uint64_t visible_scene_pass = 0; // scene pass in which it was last marked visible
		uint64_t shadow_drawn_scene_pass = 0; // scene pass of its last directional shadow
		uint64_t last_pass = 0; // render pass it was last put in the light arrays (where kept)
		uint16_t light_index = 0xFFFF; // slot in the pass's light array
		uint16_t directional_shadow_index = 0;
		Rect2 directional_rect; // its area of the directional shadow map
		Set<RID> shadow_atlases; // those holding a slot of it
	};
	RID_Owner<LightInstance> light_instance_owner;

	// ---- environments ----

	RID environment_create() override {
		return environment_owner.make_rid(environment_owner.create());
	}

	// Looks the environment up as `env`, or reports and returns.
#define QV_SCENE_GL_ENV_GET                                  \
	Environment *env = environment_owner.get_or_null(p_env); \
	ERR_FAIL_COND(!env)

	void environment_set_background(RID p_env, RedoruRezize::EnvironmentBG p_bg) override {
		QV_SCENE_GL_ENV_GET;
		env->bg_mode = p_bg;
	}
	void environment_set_sky(RID p_env, RID p_sky) override {
		QV_SCENE_GL_ENV_GET;
		env->sky = p_sky;
	}
	void environment_set_sky_custom_fov(RID p_env, float p_scale) override {
		QV_SCENE_GL_ENV_GET;
		env->sky_custom_fov = p_scale;
	}
	void environment_set_sky_orientation(RID p_env, const Basis &p_orientation) override {
		QV_SCENE_GL_ENV_GET;
		env->sky_orientation = p_orientation;
	}
	void environment_set_bg_color(RID p_env, const Color &p_color) override {
		QV_SCENE_GL_ENV_GET;
		env->bg_color = p_color;
	}
	void environment_set_bg_energy(RID p_env, float p_energy) override {
		QV_SCENE_GL_ENV_GET;
		env->bg_energy = p_energy;
	}
	void environment_set_canvas_max_layer(RID p_env, int p_max_layer) override {
		QV_SCENE_GL_ENV_GET;
		env->canvas_max_layer = p_max_layer;
	}
	void environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::ambient_light(*env, p_color, p_energy, p_sky_contribution);
	}
	void environment_set_camera_feed_id(RID p_env, int p_camera_feed_id) override {
		QV_SCENE_GL_ENV_GET;
		env->camera_feed_id = p_camera_feed_id;
	}
	void environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::dof_blur_near(*env, p_enable, p_distance, p_transition, p_amount, p_quality);
	}
	void environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_amount, RedoruRezize::EnvironmentDOFBlurQuality p_quality) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::dof_blur_far(*env, p_enable, p_distance, p_transition, p_amount, p_quality);
	}
	void environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, RedoruRezize::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::glow(*env, p_enable, p_level_flags, p_intensity, p_strength, p_bloom_threshold, p_blend_mode, p_hdr_bleed_threshold, p_hdr_bleed_scale, p_hdr_luminance_cap, p_bicubic_upscale);
	}
	// The form with a gradient texture has no effect in either renderer.
	void environment_set_fog(RID p_env, bool p_enable, float p_begin, float p_end, RID p_gradient_texture) override {}
	void environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override {
		QV_SCENE_GL_ENV_GET;
		env->ssr_enabled = p_enable;
		env->ssr_max_steps = p_max_steps;
		env->ssr_fade_in = p_fade_in;
		env->ssr_fade_out = p_fade_out;
		env->ssr_depth_tolerance = p_depth_tolerance;
		env->ssr_roughness = p_roughness;
	}
	void environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, float p_ao_channel_affect, const Color &p_color, RedoruRezize::EnvironmentSSAOQuality p_quality, RedoruRezize::EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) override {
		QV_SCENE_GL_ENV_GET;
		env->ssao_enabled = p_enable;
		env->ssao_radius = p_radius;
		env->ssao_intensity = p_intensity;
		env->ssao_radius2 = p_radius2;
		env->ssao_intensity2 = p_intensity2;
		env->ssao_bias = p_bias;
		env->ssao_light_affect = p_light_affect;
		env->ssao_ao_channel_affect = p_ao_channel_affect;
		env->ssao_color = p_color;
		env->ssao_quality = p_quality;
		env->ssao_blur = p_blur;
		env->ssao_edge_sharpness = p_bilateral_sharpness;
	}
	void environment_set_tonemap(RID p_env, RedoruRezize::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_scale) override {
		QV_SCENE_GL_ENV_GET;
		env->tone_mapper = p_tone_mapper;
		env->tone_mapper_exposure = p_exposure;
		env->tone_mapper_exposure_white = p_white;
		env->auto_exposure = p_auto_exposure;
		env->auto_exposure_min = p_min_luminance;
		env->auto_exposure_max = p_max_luminance;
		env->auto_exposure_speed = p_auto_exp_speed;
		env->auto_exposure_grey = p_auto_exp_scale;
	}
	void environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::adjustment(*env, p_enable, p_brightness, p_contrast, p_saturation, p_ramp);
	}
	void environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::fog(*env, p_enable, p_color, p_sun_color, p_sun_amount);
	}
	void environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit, float p_transmit_curve) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::fog_depth(*env, p_enable, p_depth_begin, p_depth_end, p_depth_curve, p_transmit, p_transmit_curve);
	}
	void environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) override {
		QV_SCENE_GL_ENV_GET;
		SceneEnvironmentSettings<Environment>::fog_height(*env, p_enable, p_min_height, p_max_height, p_height_curve);
	}
#undef QV_SCENE_GL_ENV_GET

	bool is_environment(RID p_env) override { return p_env.is_valid() && environment_owner.owns(p_env); }
	RedoruRezize::EnvironmentBG environment_get_background(RID p_env) override {
		const Environment *env = environment_owner.get_or_null(p_env);
		ERR_FAIL_COND_V(!env, RedoruRezize::ENV_BG_MAX);
		return env->bg_mode;
	}
	int environment_get_canvas_max_layer(RID p_env) override {
		const Environment *env = environment_owner.get_or_null(p_env);
		ERR_FAIL_COND_V(!env, -1);
		return env->canvas_max_layer;
	}

	// ---- light instances ----

	RID light_instance_create(RID p_light) override {
		LightRecord *light = storage ? storage->light_owner.get_or_null(p_light) : nullptr;
		if (!light) {
			ERR_FAIL_V(RID());
		}
		LightInstance *light_instance = light_instance_owner.create();
		light_instance->light = p_light;
		light_instance->light_record = light;
		light_instance->self = light_instance_owner.make_rid(light_instance);
		return light_instance->self;
	}
	void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) override {
		LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
		ERR_FAIL_COND(!light_instance);
		light_instance->transform = p_transform;
	}
	void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) override {
		LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
		ERR_FAIL_COND(!light_instance);
		if (light_instance->light_record->type != RedoruRezize::LIGHT_DIRECTIONAL) {
			p_pass = 0; // one shadow transform for omni and spot lights
		}
		ERR_FAIL_INDEX(p_pass, 4);
		typename LightInstance::ShadowTransform &st = light_instance->shadow_transforms[p_pass];
		st.projection = p_projection;
		st.transform = p_transform;
		st.far_plane = p_far;
		st.split = p_split;
		st.bias_scale = p_bias_scale;
	}
	void light_instance_mark_visible(RID p_light_instance) override {
		LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
		ERR_FAIL_COND(!light_instance);
		light_instance->visible_scene_pass = scene_pass;
	}

	void set_scene_pass(uint64_t p_pass) override { scene_pass = p_pass; }

	// ---- shadow slots ----
	// How slots are laid out differs (a square grid a quadrant in the 3.3
	// renderer, one row in the 2.1 one), so the driver sizes and subdivides
	// atlases; which light gets which slot is the same in both.

	// A slot younger than this is neither stolen nor moved (milliseconds).
	uint64_t shadow_realloc_tolerance_msec = 500;

	RID shadow_atlas_create() override {
		return shadow_atlas_owner.make_rid(shadow_atlas_owner.create());
	}

	void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) override {
		ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
		ERR_FAIL_COND(!shadow_atlas);
		ERR_FAIL_INDEX(p_quadrant, 4);
		ERR_FAIL_INDEX(p_subdivision, 16384);
		const uint32_t subdiv = _shadow_slots_per_side(p_subdivision);
		typename ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[p_quadrant];
		if (quadrant.subdivision == subdiv) {
			return;
		}
		for (int i = 0; i < quadrant.shadows.size(); i++) {
			const RID owner = quadrant.shadows[i].owner;
			if (owner.is_valid()) {
				_shadow_atlas_forget_owner(shadow_atlas, p_atlas, owner, "shadow_atlas_set_quadrant_subdivision");
			}
		}
		quadrant.subdivision = subdiv;
		_shadow_quadrant_empty(quadrant);
		shadow_atlas->smallest_subdivision = AtlasSlots::smallest_subdivision(*shadow_atlas);
		AtlasSlots::sort_quadrants(*shadow_atlas, shadow_atlas->quadrant_order);
	}

	bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) override {
		ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
		ERR_FAIL_COND_V(!shadow_atlas, false);
		LightInstance *li = light_instance_owner.get_or_null(p_light_instance);
		ERR_FAIL_COND_V(!li, false);
		if (shadow_atlas->size == 0 || shadow_atlas->smallest_subdivision == 0) {
			return false;
		}

		const uint32_t half = uint32_t(shadow_atlas->size) >> 1;
		const uint32_t desired = _shadow_slot_wanted(half, shadow_atlas->smallest_subdivision, p_coverage);
		int valid_quadrants[4];
		int best_subdiv = -1;
		const int valid_quadrant_count = AtlasSlots::usable_quadrants(*shadow_atlas, shadow_atlas->quadrant_order, half, desired, valid_quadrants, best_subdiv);
		ERR_FAIL_COND_V(valid_quadrant_count == 0, false);

		const uint64_t tick = ticks_msec();
		int new_quadrant = 0;
		int new_shadow = 0;
		if (Map<RID, uint32_t>::Element *e = shadow_atlas->shadow_owners.find(p_light_instance)) {
			const uint32_t q = (e->value() >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
			const uint32_t s = e->value() & ShadowAtlas::SHADOW_INDEX_MASK;
			typename ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[q];
			// A key past its quadrant's slots is a broken atlas: no shadow this frame.
			ERR_FAIL_COND_V_MSG(s >= uint32_t(quadrant.shadows.size()), false, "The light's shadow slot lies outside its quadrant.");
			typename ShadowAtlas::Quadrant::Shadow &slot = quadrant.shadows.write[s];
			const bool redraw = slot.version != p_light_version;
			if (int(quadrant.subdivision) == best_subdiv || tick - slot.allocated_msec <= shadow_realloc_tolerance_msec) {
				slot.version = p_light_version;
				return redraw;
			}
			if (!_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, int(quadrant.subdivision), tick, new_quadrant, new_shadow)) {
				slot.version = p_light_version;
				return redraw;
			}
			slot.owner = RID();
			slot.version = 0;
		} else if (!_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, -1, tick, new_quadrant, new_shadow)) {
			return false;
		}

		typename ShadowAtlas::Quadrant::Shadow &target = shadow_atlas->quadrants[new_quadrant].shadows.write[new_shadow];
		if (target.owner.is_valid()) {
			_shadow_atlas_forget_owner(shadow_atlas, p_atlas, target.owner, "shadow_atlas_update_light");
		}
		target.owner = p_light_instance;
		target.allocated_msec = tick;
		target.version = p_light_version;
		li->shadow_atlases.insert(p_atlas);
		shadow_atlas->shadow_owners[p_light_instance] = (uint32_t(new_quadrant) << ShadowAtlas::QUADRANT_SHIFT) | uint32_t(new_shadow);
		return true;
	}

	void set_directional_shadow_count(int p_count) override {
		directional_shadow.light_count = p_count;
		directional_shadow.current_light = 0;
	}
	int get_directional_light_shadow_size(RID p_light_instance) override {
		ERR_FAIL_COND_V(directional_shadow.light_count == 0, 0);
		int shadow_size = directional_shadow.light_count == 1 ? directional_shadow.size : directional_shadow.size / 2;
		const LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
		ERR_FAIL_COND_V(!light_instance, 0);
		const RedoruRezize::LightDirectionalShadowMode mode = light_instance->light_record->directional_shadow_mode;
		if (mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS || mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
			shadow_size /= 2;
		}
		return shadow_size;
	}

protected:
	typedef ShadowAtlasSlots<ShadowAtlas, LightInstance> AtlasSlots;

	// The slot side a light covering p_coverage of the screen asks for in
	// quadrants of p_half texels: the next power of two up from its share,
	// no more than the largest slot there is (p_half / p_smallest). Nothing
	// covered, a negative or NaN coverage asks for the smallest slots; a
	// huge one (past 1) for the largest, without converting a float too
	// large for an integer.
	static uint32_t _shadow_slot_wanted(uint32_t p_half, uint32_t p_smallest, float p_coverage) {
		const float share = float(p_half) * p_coverage;
		if (!(share >= 1.0f)) {
			return 0;
		}
		const uint32_t texels = share < float(p_half) ? uint32_t(share) : p_half;
		return MIN(p_half / p_smallest, next_power_of_2(texels));
	}

	// Slots per side for a requested slot count: the count rounded up to a
	// power of two, doubled when that is an odd power (no whole square
	// root), then its square root; 0 stays 0 (the quadrant is unused).
	static uint32_t _shadow_slots_per_side(int p_requested) {
		if (p_requested <= 0) {
			return 0;
		}
		uint32_t n = next_power_of_2(uint32_t(p_requested));
		if (n & 0xAAAAAAAA) {
			n <<= 1;
		}
		return uint32_t(Math::sqrt(double(n)) + 0.5);
	}
	// How many slots a quadrant of p_subdivision slots per side holds in the
	// driver's layout.
	virtual int _shadow_quadrant_slot_count(uint32_t p_subdivision) const = 0;
	// Every slot of the quadrant free, as many as its subdivision holds.
	void _shadow_quadrant_empty(typename ShadowAtlas::Quadrant &r_quadrant) const {
		r_quadrant.shadows.resize(0);
		r_quadrant.shadows.resize(_shadow_quadrant_slot_count(r_quadrant.subdivision));
	}
	// Every light loses its slot in the atlas (a resize), on both sides.
	void _shadow_atlas_forget_all(ShadowAtlas *p_atlas, RID p_atlas_rid) {
		QV_REPORTS_AS("shadow_atlas_set_size"); // its one caller
		for (Map<RID, uint32_t>::Element *e = p_atlas->shadow_owners.front(); e; e = e->next()) {
			LightInstance *li = light_instance_owner.get_or_null(e->key());
			ERR_CONTINUE(!li); // gone: its set would be written through null
			li->shadow_atlases.erase(p_atlas_rid);
		}
		p_atlas->shadow_owners.clear();
		for (typename ShadowAtlas::Quadrant &quadrant : p_atlas->quadrants) {
			_shadow_quadrant_empty(quadrant);
		}
	}

	// Where the slot of key p_key lies in the atlas, in texels: its corner
	// (r_x, r_y) and side; false, reported, when the key lies past its
	// quadrant's slots.
	static bool _shadow_atlas_slot_area(const ShadowAtlas *p_atlas, uint32_t p_key, int &r_x, int &r_y, int &r_side) {
		QV_REPORTS_AS("render_shadow"); // a step of the shadow pass
		const ShadowAtlas *shadow_atlas = p_atlas; // the name the report gives
		const uint32_t quadrant = (p_key >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
		const uint32_t shadow = p_key & ShadowAtlas::SHADOW_INDEX_MASK;
		ERR_FAIL_INDEX_V((int)shadow, shadow_atlas->quadrants[quadrant].shadows.size(), false);
		const uint32_t subdivision = shadow_atlas->quadrants[quadrant].subdivision;
		const uint32_t half = uint32_t(shadow_atlas->size) >> 1;
		const uint32_t side = half / subdivision;
		r_x = int((quadrant & 1) * half + (shadow % subdivision) * side);
		r_y = int((quadrant >> 1) * half + (shadow / subdivision) * side);
		r_side = int(side);
		return true;
	}

	// The cube map an omni shadow of a p_side slot is drawn into: the
	// largest not above twice the slot (the smallest when even that is
	// larger); -1 without cube maps.
	int _shadow_cube_for(int p_side) const {
		int chosen = shadow_cubemaps.size() - 1;
		for (int i = shadow_cubemaps.size() - 1; i >= 0; i--) {
			if (shadow_cubemaps[i].size > 2 * p_side) {
				break;
			}
			chosen = i;
		}
		return chosen;
	}

	// A slot among the candidate quadrants (see ShadowAtlasSlots::find_shadow).
	bool _shadow_atlas_find_shadow(ShadowAtlas *p_atlas, const int *p_candidates, int p_candidate_count, int p_current_subdivision, uint64_t p_tick, int &r_quadrant, int &r_shadow) {
		const AtlasSlots slots = { &ShadowAtlas::Quadrant::Shadow::allocated_msec, &LightInstance::visible_scene_pass };
		return slots.find_shadow(*p_atlas, p_candidates, p_candidate_count, p_current_subdivision, p_tick, scene_pass, shadow_realloc_tolerance_msec, light_instance_owner, r_quadrant, r_shadow);
	}

	// Forgets p_owner's slot key and this atlas in its set (the slot itself
	// is left to the caller, p_function, whose report a missing owner is:
	// its set would be written through null).
	void _shadow_atlas_forget_owner(ShadowAtlas *p_atlas, RID p_atlas_rid, RID p_owner, const char *p_function) {
		QV_REPORTS_FOR(p_function);
		p_atlas->shadow_owners.erase(p_owner);
		LightInstance *li = light_instance_owner.get_or_null(p_owner);
		if (!li) {
			ERR_PRINT("Condition \"!li\" is true. Continuing.");
			return;
		}
		li->shadow_atlases.erase(p_atlas_rid);
	}

	struct DefaultMaterialRow {
		RID RasterizerSceneGL::*shader;
		RID RasterizerSceneGL::*material;
		const char *code;
	};
	// The default materials, in the order their handles are declared.
	static const DefaultMaterialRow *_default_material_rows(int &r_count) {
		static const DefaultMaterialRow rows[] = {
			{ &RasterizerSceneGL::default_shader, &RasterizerSceneGL::default_material, "shader_type spatial;\n" },
			{ &RasterizerSceneGL::default_two_sided_shader, &RasterizerSceneGL::default_two_sided_material, "shader_type spatial; render_mode cull_disabled;\n" },
			{ &RasterizerSceneGL::default_world_coord_shader, &RasterizerSceneGL::default_world_coord_material, "shader_type spatial; render_mode world_vertex_coords;\n" },
			{ &RasterizerSceneGL::default_world_coord_two_sided_shader, &RasterizerSceneGL::default_world_coord_two_sided_material, "shader_type spatial; render_mode cull_disabled,world_vertex_coords;\n" },
			{ &RasterizerSceneGL::overdraw_shader, &RasterizerSceneGL::overdraw_material, "shader_type spatial;\nrender_mode blend_add,unshaded;\n void fragment() { ALBEDO=vec3(0.4,0.8,0.8); ALPHA=0.2; }" },
		};
		r_count = int(sizeof(rows) / sizeof(rows[0]));
		return rows;
	}
	void _make_default_materials() {
		int count = 0;
		const DefaultMaterialRow *rows = _default_material_rows(count);
		for (int i = 0; i < count; i++) {
			this->*rows[i].shader = storage->shader_create();
			storage->shader_set_code(this->*rows[i].shader, rows[i].code);
			this->*rows[i].material = storage->material_create();
			storage->material_set_shader(this->*rows[i].material, this->*rows[i].shader);
		}
	}
	void _free_default_materials() {
		int count = 0;
		const DefaultMaterialRow *rows = _default_material_rows(count);
		for (int i = 0; i < count; i++) {
			storage->free(this->*rows[i].material);
			storage->free(this->*rows[i].shader);
		}
	}

	// Frees p_rid when it is a light instance (first giving back the slot
	// it holds in each of its shadow atlases; an atlas that is gone is
	// passed over, reported when p_report_lost_atlas) or a shadow atlas
	// (first emptied); false when it is neither.
	bool _free_shadow_record(RID p_rid, bool p_report_lost_atlas) {
		QV_REPORTS_AS("free"); // a step of free
		if (shadow_atlas_owner.owns(p_rid)) {
			shadow_atlas_set_size(p_rid, 0);
			shadow_atlas_owner.free(p_rid);
			return true;
		}
		LightInstance *li = light_instance_owner.get_or_null(p_rid);
		if (!li) {
			return false;
		}
		for (Set<RID>::Element *e = li->shadow_atlases.front(); e; e = e->next()) {
			ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(e->get());
			// An atlas already gone would be dereferenced (a crash) to give
			// back a slot it no longer has.
			if (!shadow_atlas) {
				if (p_report_lost_atlas) {
					ERR_PRINT("Condition \"!shadow_atlas\" is true. Continuing.");
				}
				continue;
			}
			Map<RID, uint32_t>::Element *key = shadow_atlas->shadow_owners.find(p_rid);
			if (!key) {
				ERR_PRINT("Condition \"!shadow_atlas->shadow_owners.has(p_rid)\" is true. Continuing.");
				continue;
			}
			const uint32_t q = (key->value() >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
			const uint32_t s = key->value() & ShadowAtlas::SHADOW_INDEX_MASK;
			if (s < uint32_t(shadow_atlas->quadrants[q].shadows.size())) {
				shadow_atlas->quadrants[q].shadows.write[s].owner = RID();
			}
			shadow_atlas->shadow_owners.erase(key);
		}
		light_instance_owner.free(p_rid);
		return true;
	}

	// The pixels of split p_split of a directional light whose area of the
	// shared map is p_area (whole pixels): with 4 splits its quadrants
	// (left to right, then top to bottom), with 2 its halves one above the
	// other, else the whole area.
	static Rect2 _directional_split_area(const Rect2 &p_area, int p_splits, int p_split) {
		int x = int(p_area.position.x);
		int y = int(p_area.position.y);
		int w = int(p_area.size.x);
		int h = int(p_area.size.y);
		if (p_splits == 4) {
			w /= 2;
			h /= 2;
			x += (p_split & 1) ? w : 0;
			y += (p_split & 2) ? h : 0;
		} else if (p_splits == 2) {
			h /= 2;
			y += p_split > 0 ? h : 0;
		}
		return Rect2(x, y, w, h);
	}

	// For an instance of a mesh, a multimesh or immediate geometry:
	// p_add(surface, owner, material slot) for each surface it draws (the
	// owner is the multimesh whose instances draw it, else null; the slot is
	// the instance's own material of that surface, else -1). False for the
	// other kinds, which the driver lists itself. A missing base is reported
	// under the name of the fill that lists it; each driver names a missing
	// immediate in its own words (p_missing_immediate).
	template <class F>
	bool _list_instance_surfaces(InstanceBase *p_instance, F &&p_add, const char *p_missing_immediate = "Condition \"!immediate\" is true. Continuing.") {
		switch (p_instance->base_type) {
			case RedoruRezize::INSTANCE_MESH: {
				typename T_STORAGE::Mesh *mesh = storage->mesh_owner.get_or_null(p_instance->base);
				if (!mesh) {
					_err_print_error("_fill_render_list", __FILE__, __LINE__, "Condition \"!mesh\" is true. Continuing.");
					break;
				}
				for (int j = 0; j < int(mesh->surfaces.size()); j++) {
					const int slot = (j < p_instance->materials.size() && p_instance->materials[j].is_valid()) ? j : -1;
					p_add(mesh->surfaces[j], nullptr, slot);
				}
			} break;
			case RedoruRezize::INSTANCE_MULTIMESH: {
				typename T_STORAGE::MultiMesh *multi_mesh = storage->multimesh_owner.get_or_null(p_instance->base);
				if (!multi_mesh) {
					_err_print_error("_fill_render_list", __FILE__, __LINE__, "Condition \"!multi_mesh\" is true. Continuing.");
					break;
				}
				typename T_STORAGE::Mesh *mesh = storage->mesh_owner.get_or_null(multi_mesh->mesh);
				if (multi_mesh->size == 0 || multi_mesh->visible_instances == 0 || !mesh) {
					break;
				}
				for (int j = 0; j < int(mesh->surfaces.size()); j++) {
					p_add(mesh->surfaces[j], multi_mesh, -1);
				}
			} break;
			case RedoruRezize::INSTANCE_IMMEDIATE: {
				typename T_STORAGE::Immediate *immediate = storage->immediate_owner.get_or_null(p_instance->base);
				if (!immediate) {
					_err_print_error("_fill_render_list", __FILE__, __LINE__, p_missing_immediate);
					break;
				}
				p_add(immediate, nullptr, -1);
			} break;
			default:
				return false;
		}
		return true;
	}

	// The material a surface asks for: the instance's override, else the
	// instance's own for that surface (p_material >= 0), else the
	// geometry's.
	template <class T_GEOMETRY>
	static RID _surface_material(const InstanceBase *p_instance, const T_GEOMETRY *p_geometry, int p_material) {
		if (p_instance->material_override.is_valid()) {
			return p_instance->material_override;
		}
		if (p_material >= 0) {
			return p_instance->materials[p_material];
		}
		return p_geometry->material;
	}
};

#endif // QV_RASTERIZER_SCENE_GL_H
