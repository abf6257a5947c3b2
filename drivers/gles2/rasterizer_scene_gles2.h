#ifndef QV_RASTERIZER_SCENE_GLES2_H
#define QV_RASTERIZER_SCENE_GLES2_H

// RasterizerSceneGLES2: the OpenGL 2.1 3D renderer. initialize() makes
// what is of fixed size once (its programs, the default spatial
// materials, the render list, the sky and immediate buffers, the omni
// shadow cube maps, the directional shadow map); iteration() reads the
// settings that may change between frames. The scene's own records live
// here: shadow atlases (four quadrants of square shadow slots for omni and
// spot lights) and reflection probe instances; environments and light
// instances are kept by RasterizerSceneGL, as in the 3.3 renderer.
//
// A view fills the render list from the culled instances (one element per
// surface, material pass and light), sorts its two halves and draws them
// with the scene program: a base pass per surface, then one additive pass
// per further light.
//
// Every call on the thread that owns the GL context, after the storage was
// initialised.

#include "core/templates/map.h"
#include "core/templates/set.h"
#include "drivers/gles2/program_classes_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles2/render_list_gles2.h"
#include "servers/camera_feed.h"
#include "drivers/gles_common/rasterizer_scene_gl.h"

class RasterizerSceneGLES2 : public RasterizerSceneGL<RasterizerStorageGLES2> {
public:
	typedef RenderListGLES2 RenderList;

	int shadow_filter = 0; // 0 none, 1 PCF5, 2 PCF13; read every frame

	uint64_t pass_counter = 0; // grows by one per listing pass; 1 after set-up
	int current_material_index = 0;
	int current_geometry_index = 0;
	int current_light_index = 0;
	int current_refprobe_index = 0;
	int current_shader_index = 0;

	// What the storage handed spatial shaders before this renderer was set
	// up (another renderer's program, or none); given back at destruction.
	ShaderGLES2 *previous_scene_program = nullptr;

	struct State {
		SceneShaderGLES2 scene_shader;
		CubeToDpShaderGLES2 cube_to_dp_shader;
		TonemapShaderGLES2 tonemap_shader;
		EffectBlurShaderGLES2 effect_blur_shader;

		GLuint sky_vertex_buffer = 0; // 96 bytes, filled by each sky draw
		GLuint immediate_vertex_buffer = 0;
		int immediate_buffer_size = 0; // bytes
		// An immediate attribute array spread over its chunk's vertices
		// before upload, when it started after some of them.
		LocalVector<float, uint32_t> immediate_scratch;

		Color default_bg = Color(0, 0, 0, 1);
		Color default_ambient = Color(0, 0, 0, 1);
		bool cull_front = false;
		bool cull_disabled = false;
		GLuint current_main_tex = 0;
		bool used_screen_texture = false;
		bool render_no_shadows = false;
		bool shadow_dual_paraboloid = false;
		float dual_paraboloid_direction = 0;
		float dual_paraboloid_zfar = 0;
		Vector2 viewport_size;
		Vector2 screen_pixel_size;
	} state;

	// ---- reflection probe instances ----

	struct ReflectionProbeInstance : public RID_Data {
		RasterizerStorageGLES2::ReflectionProbe *probe_ptr = nullptr;
		RID probe;
		RID self;
		int render_step = -1; // 0 once rendering has begun
		GLuint fbo[6] = {}; // one per cube face, -X first
		GLuint color[6] = {}; // the 2D target of each face
		GLuint depth = 0; // shared by the six face framebuffers
		GLuint cubemap = 0; // the filtered reflection
		int current_resolution = 0; // face size the GL objects are built for
		bool dirty = true;
		uint64_t listed_pass = 0; // the list pass it takes part in
		int index = 0; // its slot in the pass's probe array
		Transform transform;
	};
	// Hides the recording renderer's owner of the same name.
	RID_Owner<ReflectionProbeInstance> reflection_probe_instance_owner;

	// ---- per-pass arrays the frame fills for the render list ----

	ReflectionProbeInstance **reflection_probe_instances = nullptr;
	int reflection_probe_count = 0;
	LightInstance **render_light_instances = nullptr;
	int render_directional_lights = 0;
	int render_light_instance_count = 0;

	RenderList render_list;

	void initialize();
	// The settings that may change between frames.
	void iteration();

	void shadow_atlas_set_size(RID p_atlas, int p_size) override;
	// One row of slots a quadrant.
	int _shadow_quadrant_slot_count(uint32_t p_subdivision) const override { return int(p_subdivision); }

	// This renderer has no screen-space reflections, ambient occlusion or
	// tonemapping: their settings store nothing, though a handle that names
	// no environment is reported as by every other setter.
	void environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override {
		const Environment *env = environment_owner.get_or_null(p_env);
		ERR_FAIL_COND(!env);
	}
	void environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, float p_ao_channel_affect, const Color &p_color, RedoruRezize::EnvironmentSSAOQuality p_quality, RedoruRezize::EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) override {
		const Environment *env = environment_owner.get_or_null(p_env);
		ERR_FAIL_COND(!env);
	}
	void environment_set_tonemap(RID p_env, RedoruRezize::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_scale) override {
		const Environment *env = environment_owner.get_or_null(p_env);
		ERR_FAIL_COND(!env);
	}

	bool light_instances_can_render_shadow_cube() const override { return storage && storage->caps.shadow_cubemaps; }

	RID reflection_probe_instance_create(RID p_probe) override;
	void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) override;
	void reflection_probe_release_atlas_index(RID p_instance) override {}
	// True once after creation or a change of resolution, then only for
	// probes updated always.
	bool reflection_probe_instance_needs_redraw(RID p_instance) override;
	bool reflection_probe_instance_has_reflection(RID p_instance) override { return true; }
	// (Re)builds the faces and the cube map when the probe's resolution changed.
	bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) override;
	// Copies the six drawn faces into the cube map and filters every mip
	// level, all in this one call.
	bool reflection_probe_instance_postprocess_step(RID p_instance) override;

	// ---- render lists (rasterizer_scene_list_gles2.cpp) ----

	// Clears nothing: the caller clears the list first.
	void _fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass);
	// One geometry with its material (or the default one) and the chain of
	// next passes.
	void _add_geometry(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass);
	void _add_geometry_with_material(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, RasterizerStorageGLES2::Material *p_material, bool p_depth_pass, bool p_shadow_pass);
	// Raised by each walk of a next-pass chain; the materials it lists
	// carry it (RasterizerStorageGLES2::Material::next_pass_walk).
	uint64_t next_pass_walk = 0;

	// ---- the draw loop (rasterizer_scene_draw_gles2.cpp) ----

	void _render_render_list(RenderList::Element **p_elements, int p_element_count, const Transform &p_view_transform, const CameraMatrix &p_projection, RID p_shadow_atlas, Environment *p_env, GLuint p_base_env, float p_shadow_bias, float p_shadow_normal_bias, bool p_reverse_cull, bool p_alpha_pass, bool p_shadow);
	// Its phases, over what holds for the whole call, what an element's
	// lighting asks for and the memory of the element drawn before.
	struct _DrawPass;
	struct _DrawLighting;
	struct _DrawPrevious;
	_DrawPass _draw_pass_begin(const CameraMatrix &p_projection, RID p_shadow_atlas, Environment *p_env, GLuint p_base_env, bool p_alpha_pass, bool p_shadow);
	bool _draw_lighting(RenderList::Element *p_element, bool p_accum_pass, const _DrawPass &p_pass, _DrawPrevious &r_prev, _DrawLighting &r_lit);
	bool _draw_baked_light(RenderList::Element *p_element, bool p_accum_pass, const _DrawPass &p_pass, _DrawPrevious &r_prev, _DrawLighting &r_lit);
	RasterizerStorageGLES2::Skeleton *_draw_geometry_switches(RenderList::Element *p_element, const _DrawPass &p_pass, _DrawPrevious &r_prev, bool &r_rebind);

	// ---- shadow passes (rasterizer_scene_shadows_gles2.cpp) ----

	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override;
	// A directional light's area of the shared map, by its index among the
	// frame's p_light_count lights.
	static Rect2 _directional_area(int p_index, int p_light_count, int p_size);

	// ---- the scene frame (rasterizer_scene_frame_gles2.cpp) ----

	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override;
	// Draws a 2D texture over the whole of p_fbo at the current target's size.
	void _copy_texture_to_buffer(GLuint p_texture, GLuint p_fbo);

	// This renderer has no reflection atlases and no GI probes.
	RID reflection_atlas_create() override { return RID(); }
	void reflection_atlas_set_size(RID p_ref_atlas, int p_size) override {}
	void reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv) override {}
	RID gi_probe_instance_create() override { return RID(); }
	void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) override {}
	void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) override {}
	void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) override {}

	void set_debug_draw_mode(RedoruRezize::ViewportDebugDraw p_debug_draw) override {}
	bool free(RID p_rid) override;

	RasterizerSceneGLES2() {}
	// The default materials and their shaders go back to the storage; the
	// programs delete their GL programs and the render list its arrays as
	// members; the buffers, framebuffers and textures are not released here
	// (they go with the context). The storage stops handing out the scene
	// program, which dies here.
	~RasterizerSceneGLES2() override;

	// Software skinning of one surface into the bone-row buffer (attributes
	// 13 to 15), for contexts whose vertex shaders cannot read textures.
	// Open so that it can be checked where the context has vertex textures.
	void _skin_on_cpu(RasterizerStorageGLES2::Surface *p_surface, RID p_skeleton);

private:
	void _make_immediate_buffer();
	void _make_shadow_cubes();
	// Whether the directional shadow framebuffer is complete.
	bool _make_directional_shadow();
	void _shadow_atlas_release_gl(ShadowAtlas *p_atlas);
	// The next power of two at or above p_requested (0 and below give 0).
	static int _shadow_power_of_2(int p_requested);
	// A shadow atlas side: that power of two, no larger than the GL's
	// largest texture (some drivers crash on larger ones instead of
	// refusing them).
	int _shadow_map_size(int p_requested) const;
	void _free_reflection_probe_instance(ReflectionProbeInstance *p_rpi);
	// After an omni light's sixth face: both paraboloid halves of its slot
	// written from the cube map's depth.
	void _fold_cube_into_slot(const ShadowCubeMap &p_cube, ShadowAtlas *p_atlas, const RasterizerStorageGLES2::Light *p_light, const CameraMatrix &p_projection, int p_x, int p_y, int p_side);

	// The element a further light goes to: p_current itself for the first
	// light, then a copy in the same half (null when it is full).
	RenderList::Element *_add_light_copy(RenderList::Element *p_current, bool p_alpha, bool &r_copy);
	// Directional lights first, then the instance's own lights in this pass;
	// the last element made carries the lightmap mode.
	void _add_light_elements(RenderList::Element *p_element, InstanceBase *p_instance, bool p_alpha);

	// Draw loop pieces.
	void _setup_geometry(RenderList::Element *p_element, RasterizerStorageGLES2::Skeleton *p_skeleton);
	void _setup_light(LightInstance *p_light, ShadowAtlas *p_shadow_atlas, const Transform &p_view_transform, bool p_accum_pass);
	void _setup_refprobes(ReflectionProbeInstance *p_refprobe1, ReflectionProbeInstance *p_refprobe2, const Transform &p_view_transform, Environment *p_env);
	// Each is true when it handed GL at least one draw: a multimesh with no
	// instance to draw, or an immediate still being built or without a
	// vertex, draws nothing and so is no draw call.
	bool _render_geometry(RenderList::Element *p_element);
	bool _render_immediate(RasterizerStorageGLES2::Immediate *p_immediate);
	void _clear_draw_loop_conditionals();
	void _set_light_conditionals(LightInstance *p_light, ShadowAtlas *p_shadow_atlas);
	void _set_blend_mode(int p_from, int p_to, bool p_alpha_pass, bool p_transparent_rt);
	// Binds the material's program and textures; true when a program was
	// made current (the pass uniforms must then be sent again).
	bool _setup_material(RasterizerStorageGLES2::Material *p_material, RasterizerStorageGLES2::Skeleton *p_skeleton, bool p_alpha_pass);
	// A texture about to be sampled: asks for a redraw when it animates,
	// stands for its proxy, marks the render target it belongs to as used.
	RasterizerStorageGLES2::Texture *_texture_in_use(RasterizerStorageGLES2::Texture *p_texture);
	void _setup_pass_uniforms(const Transform &p_view_transform, const Transform &p_view_inverse, const CameraMatrix &p_projection, const CameraMatrix &p_projection_inverse, Environment *p_env, bool p_use_radiance_map, bool p_using_fog, float p_fog_max_distance, bool p_shadow, float p_shadow_bias, float p_shadow_normal_bias);
	void _draw_sky(RasterizerStorageGLES2::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, Environment *p_env);
	// The view's clear colour by target and background; consumes the
	// frame's clear request where the background uses it, and fetches the
	// camera feed of a feed background.
	Color _view_clear_color(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, Ref<CameraFeed> &r_feed);
	void _draw_camera_feed(const Ref<CameraFeed> &p_feed);
	// The opaque result (multisampling resolved first) into the target's
	// screen copy, for materials that read SCREEN_TEXTURE.
	void _copy_opaque_for_screen_texture(RasterizerStorageGLES2::RenderTarget *p_rt, GLuint p_target_fbo, int p_width, int p_height);
	// The end of a camera view (rasterizer_scene_post_gles2.cpp): the
	// multisample resolve, and when the environment or FXAA asks for it
	// depth of field, glow and the tonemap pass into the final framebuffer.
	void _post_process(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, const CameraMatrix &p_cam_projection);
	void _post_dof(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, const CameraMatrix &p_cam_projection, GLuint p_src, bool p_far);
	// Blurs levels 0 .. max of the glow; r_mask gets the levels the tonemap
	// pass composites. -1 for no glow.
	int _post_glow(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, uint32_t &r_mask);
	void _post_tonemap(RasterizerStorageGLES2::RenderTarget *p_rt, Environment *p_env, GLuint p_src, GLuint p_final, int p_max, uint32_t p_mask);
};

#endif // QV_RASTERIZER_SCENE_GLES2_H
