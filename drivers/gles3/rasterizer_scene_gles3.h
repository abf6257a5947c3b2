#ifndef QV_RASTERIZER_SCENE_GLES3_H
#define QV_RASTERIZER_SCENE_GLES3_H

// RasterizerSceneGLES3: the OpenGL 3.3 3D renderer. initialize() makes
// everything of fixed size once (the default spatial materials, the scene
// and effect programs, the uniform buffers and their staging arrays, the
// omni and reflection cube maps, the directional shadow, the exposure chain,
// the render list); the GI probe instance records (and RasterizerSceneGL's
// environments and light instances) keep what the scene server sets;
// shadow atlases hand out square slots to omni and spot lights by screen
// coverage; reflection atlases hold one filtered cell per reflection probe. render_scene draws a view
// (the render list filled, then drawn pass by pass); render_shadow draws
// one shadow pass of a light.
//
// Every call on the thread that owns the GL context, after the storage
// was initialised.

#include "core/string/string_name.h"
#include "core/templates/map.h"
#include "servers/camera_feed.h"
#include "core/templates/set.h"
#include "drivers/gles3/render_list_gles3.h"
#include "drivers/gles_common/rasterizer_scene_gl.h"

class RasterizerSceneGLES3 : public RasterizerSceneGL<RasterizerStorageGLES3> {
public:
	typedef RenderListGLES3 RenderList;

	// The project's shadow filter (0 none, 1 PCF5, 2 PCF13) and subsurface
	// scattering quality (0 low, 1 medium, 2 high), scale and switches, as
	// the last frame start read them (refresh_frame_settings).
	int shadow_filter_mode = 0;
	int subsurface_scatter_quality = 0;
	float subsurface_scatter_scale = 0;
	bool subsurface_scatter_follow_surface = false;
	bool subsurface_scatter_weight_samples = false;
	bool high_quality_cone_tracing = false; // GI probes traced with six cones, not four
	uint64_t render_pass = 0; // grows by one per rendered scene


	// Auto exposure reduces the screen's luminance through these, 243 px
	// down to 1 by thirds.
	struct Exposure {
		GLuint fbo = 0;
		GLuint color = 0;
	};
	Vector<Exposure> exposure_chain;
	int exposure_chain_top_size = 0;

	enum {
		SCENE_DATA_SIZE = 456, // bytes of the SceneData block
		RADIANCE_DATA_SIZE = 80,
		DIRECTIONAL_DATA_SIZE = 368,
		LIGHT_DATA_SIZE = 160, // one LightData entry
		REFLECTION_DATA_SIZE = 144, // one ReflectionData entry
		MAX_DIRECTIONAL_LIGHTS = 16,
	};

	struct State {
		SceneShaderGLES3 scene_program;
		CubeToDpShaderGLES3 cube_to_dp_program;
		ResolveShaderGLES3 resolve_program;
		ScreenSpaceReflectionShaderGLES3 ssr_program;
		EffectBlurShaderGLES3 blur_program;
		SubsurfScatteringShaderGLES3 sss_program;
		SsaoMinifyShaderGLES3 ssao_minify_program;
		SsaoShaderGLES3 ssao_program;
		SsaoBlurShaderGLES3 ssao_blur_program;
		ExposureShaderGLES3 exposure_program;
		TonemapShaderGLES3 tonemap_program;

		uint8_t scene_data[SCENE_DATA_SIZE] = {};
		GLuint scene_ubo = 0;
		uint8_t radiance_data[RADIANCE_DATA_SIZE] = {};
		GLuint radiance_ubo = 0;

		GLuint sky_vertex_buffer = 0;
		GLuint sky_vertex_array = 0;

		GLuint directional_ubo = 0;
		GLuint spot_array_ubo = 0;
		GLuint omni_array_ubo = 0;
		GLuint reflection_array_ubo = 0;

		GLuint immediate_buffer = 0;
		GLsizeiptr immediate_buffer_size = 0; // bytes; a chunk's arrays must fit
		GLuint immediate_vertex_array = 0;
		// An immediate attribute array spread over its chunk's vertices
		// before upload, when it started after some of them.
		LocalVector<float, uint32_t> immediate_scratch;

		int ubo_light_size = LIGHT_DATA_SIZE;
		uint8_t *spot_array_staging = nullptr; // max_ubo_lights entries, owned
		uint8_t *omni_array_staging = nullptr; // max_ubo_lights entries, owned
		uint8_t *reflection_array_staging = nullptr; // max_ubo_reflections entries, owned

		int max_ubo_lights = 0;
		int forward_light_limit = 8;
		int max_ubo_reflections = 0;
		int max_skeleton_bones = 0;

		int spot_light_count = 0;
		int omni_light_count = 0;
		int directional_light_count = 0;
		int reflection_probe_count = 0; // entries of this frame's reflection array

		RedoruRezize::ViewportDebugDraw debug_draw = RedoruRezize::VIEWPORT_DEBUG_DRAW_DISABLED;

		// GL state the draw loop last set; reset at the start of each call.
		bool cull_front = false;
		bool cull_disabled = false;
		bool current_depth_test = true;
		int current_depth_draw = -1;
		float current_line_width = -1;
		int current_blend_mode = -1;
		GLuint current_main_tex = 0; // bound for material slot 0

		// This frame's view.
		bool used_contact_shadows = false;
		bool used_depth_prepass = false;
		bool prepared_depth_texture = false;
		bool bound_depth_texture = false;

		// What the materials of the last fill need of the screen.
		bool used_sss = false;
		bool used_screen_texture = false;
		bool used_depth_texture = false;
	} state;

	// Colour cube maps reflection probes are drawn into, sides 512 down to
	// 32, each face with its framebuffer over one shared depth texture;
	// framebuffer i draws the face of pass i's view (-X, +X, -Y, +Y, -Z, +Z).
	struct ReflectionCubeMap {
		GLuint fbo_id[6] = {};
		GLuint cubemap = 0;
		GLuint depth = 0;
		int size = 0;
	};
	Vector<ReflectionCubeMap> reflection_cubemaps;

	// ---- reflection atlases and probe instances ----

	// Filtered probe reflections, one square cell per probe, each cell two
	// paraboloid halves stacked; mip level L is blurred for roughness L/5.
	struct ReflectionAtlas : public RID_Data {
		int subdivision = 0; // cells per side
		int size = 0; // a power of two or 0
		// Made when the first probe claims a cell; 0 until then.
		GLuint fbo[6] = {}; // fbo[i] draws mip level i
		GLuint color = 0;
		struct Reflection {
			RID owner; // a probe instance; empty when free
			uint64_t last_frame = 0; // storage frame when claimed
		};
		Vector<Reflection> reflections; // subdivision² cells, row after row
	};
	RID_Owner<ReflectionAtlas> reflection_atlas_owner;

	struct ReflectionProbeInstance : public RID_Data {
		RasterizerStorageGLES3::ReflectionProbe *probe_record = nullptr;
		RID probe;
		RID self;
		RID atlas;
		int reflection_atlas_index = -1; // its cell, -1 without one
		int render_step = -1; // next filter step 0..5; 6 when done, -1 idle
		uint64_t last_pass = 0;
		int reflection_index = 0; // in this frame's ReflectionData array
		Transform transform;
	};
	RID_Owner<ReflectionProbeInstance> reflection_probe_instance_owner;

	// ---- GI probe instances ----

	// What a placed GI probe draws with: its storage record, the 3D texture
	// of its lighting and the size of one cell in texture units.
	struct GIProbeInstance : public RID_Data {
		RID data;
		RasterizerStorageGLES3::GIProbe *probe = nullptr;
		GLuint tex_cache = 0;
		Vector3 cell_size_cache;
		Vector3 bounds;
		Transform transform_to_data;
	};
	RID_Owner<GIProbeInstance> gi_probe_instance_owner;

	LightInstance *directional_light = nullptr; // the one in directional_ubo
	LightInstance *directional_lights[MAX_DIRECTIONAL_LIGHTS] = {};

	RenderList render_list;
	// Dense indices handed out by one fill, in the order first met.
	uint32_t current_geometry_index = 0;
	uint32_t current_material_index = 0;
	bool force_vertex_shading = false; // every material lit per vertex

	bool depth_prepass_enabled = false; // the storage's use_depth_prepass, taken at initialize

	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override;
	// The rectangle of the directional shadow one pass of the light draws
	// into; its first pass in a scene gives the light its place.
	Rect2 _directional_shadow_rect(LightInstance *p_light_instance, int p_pass);
	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override;
	// Its phases (rasterizer_scene_render_gles3.cpp).
	bool _scene_frame_data(RasterizerStorageGLES3::RenderTarget *p_rt, ShadowAtlas *p_shadow_atlas, ReflectionAtlas *p_reflection_atlas, bool p_probe);
	bool _scene_depth_prepass(const Transform &p_cam_transform, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, bool p_probe);
	void _scene_bind_probe_face(ReflectionAtlas *p_ref_atlas, int p_pass);
	bool _scene_bind_view(Environment *p_env, bool &r_use_mrt);
	void _scene_draw_pass(RenderList::Element **p_elements, int p_count, const Transform &p_cam_transform, const Transform &p_camera_inverse, RasterizerStorageGLES3::Sky *p_sky, bool p_alpha, bool p_use_shadows);
	void _scene_screen_reads(Environment *p_env, const CameraMatrix &p_cam_projection, bool p_probe, bool p_use_mrt);
	// The framebuffer a camera view draws its single-target passes into:
	// the target's 3D buffers, else the top level of its screen copy
	// chain; 0 when the target has neither.
	GLuint _view_framebuffer() const;
	// Binds the front depth texture a material reads, once per frame, after
	// _prepare_depth_texture has filled it.
	void _bind_depth_texture();

	// Draws one sorted range of the render list with the scene program,
	// changing only the state that differs from the element before.
	void _render_list(RenderList::Element **p_elements, int p_element_count, const Transform &p_view_transform, RasterizerStorageGLES3::Sky *p_sky, bool p_reverse_cull, bool p_alpha_pass, bool p_depth_only, bool p_directional_add, bool p_directional_shadows);

	// Turns the culled instances of one view into render-list elements: one
	// per surface and per material of its next-pass chain. Depth passes
	// keep only what writes depth, drawn with the plain default materials
	// where the material itself adds nothing to depth.
	void _fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass);
	void _add_geometry(RasterizerStorageGLES3::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES3::GeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass);

	// Everything of fixed size: shadow maps, cube maps, buffers, the render
	// list. A 2D-only game never pays for its GL objects: the first view
	// drawn makes them, sized by the settings read at start-up.
	void initialize();
	// Declares the renderer's settings with their defaults and hints and
	// reads, once, those the renderer is sized by (the render list's
	// limits, the immediate buffer, the directional shadow, vertex
	// shading): the driver does so at its start, so a change a game makes
	// later takes effect at the next start, as for every renderer. The
	// frame starts read the quality settings themselves.
	void read_settings();
	void _declare_quality_settings();
	struct StartSettings {
		bool read = false;
		int max_elements = 0;
		int immediate_kb = 0;
		bool force_vertex_shading = false;
	} start_settings;
	// The scene program, which spatial shaders compile into from then on.
	void initialize_programs();
	bool programs_ready = false;
	bool initialized = false;

	void shadow_atlas_set_size(RID p_atlas, int p_size) override;
	// A square grid of slots a quadrant.
	int _shadow_quadrant_slot_count(uint32_t p_subdivision) const override { return int(p_subdivision * p_subdivision); }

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
	// The cube map a probe of the atlas is drawn into: the largest whose
	// side is at most twice the cell, else the smallest.
	int _reflection_cubemap_for(const ReflectionAtlas *p_atlas) const;

	bool light_instances_can_render_shadow_cube() const override { return true; }

	RID gi_probe_instance_create() override;
	void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) override;
	void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) override;
	void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) override;

	// SceneData and Radiance from the camera and the environment (may be
	// null: the clear colour lights the scene, no fog), uploaded whole.
	void _setup_environment(Environment *p_env, const CameraMatrix &p_cam_projection, const Transform &p_cam_transform, bool p_no_fog);
	// DirectionalLightData of directional_lights[p_index], bound to its block.
	void _setup_directional_light(int p_index, const Transform &p_camera_inverse_transform, bool p_use_shadows);
	// The omni and spot arrays of the culled lights (directional ones are
	// collected in directional_lights), uploaded and bound.
	void _setup_lights(RID *p_light_cull_result, int p_light_cull_count, const Transform &p_camera_inverse_transform, const CameraMatrix &p_camera_projection, RID p_shadow_atlas);

	// The reflection array of the culled probes that hold a cell of the
	// atlas (the environment, may be null, lights exterior probes).
	void _setup_reflections(RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, const Transform &p_camera_transform, RID p_reflection_atlas, Environment *p_env);

	// ---- background, screen-space effects and post-processing ----

	// The clear colour of a frame's background (after its depth clear):
	// consumes the target's clear request, clears colour buffer 0 of the
	// bound framebuffer unless the mode keeps it, and takes the camera feed
	// of the camera-feed mode into r_feed (held until the frame returns).
	Color _clear_background(Environment *p_env, bool p_rendering_probe, Ref<CameraFeed> &r_feed);
	// The canvas or camera-feed copy behind the scene; returns the sky that
	// lights the frame (null without one; interior probes see none).
	RasterizerStorageGLES3::Sky *_draw_background(Environment *p_env, ReflectionProbeInstance *p_probe, const Ref<CameraFeed> &p_feed);
	// The panorama of a sky behind the opaque scene, on the far plane.
	void _draw_sky_panorama(RasterizerStorageGLES3::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, float p_custom_fov, float p_energy, const Basis &p_sky_orientation);
	// The full-screen quad with whatever program, textures and framebuffer
	// are bound (the flags change nothing).
	void _copy_screen(bool p_invalidate_color = false, bool p_invalidate_depth = false);
	// The 3D framebuffer's depth into the target's front depth texture,
	// once per frame.
	void _prepare_depth_texture();
	// The lit image of the multiple-target path: SSAO, subsurface
	// scattering, screen-space reflections and the specular light, back in
	// the diffuse attachment of buffers.fbo.
	void _render_mrts(Environment *p_env, const CameraMatrix &p_camera_projection);
	// Its passes, over what they share (rasterizer_scene_ssfx_gles3.cpp).
	struct _MrtsPass;
	void _mrts_ssao(Environment *p_env, const _MrtsPass &p_pass);
	void _mrts_subsurface(const _MrtsPass &p_pass);
	bool _mrts_reflections(Environment *p_env, const _MrtsPass &p_pass);
	void _mrts_resolve(const _MrtsPass &p_pass, bool p_use_ssr);
	// Levels 1 and below of effect chain 0: half-sized blurred copies of
	// the level above, through chain 1.
	void _blur_effect_buffer();
	// The last stage of a camera view: depth of field, auto exposure,
	// glow, tonemap and adjustments into the target's output framebuffer.
	void _post_effects(Environment *p_env, const CameraMatrix &p_camera_projection);
	// Its passes, over what they share (rasterizer_scene_post_gles3.cpp).
	struct _PostPass;
	void _post_plain_copy(const _PostPass &p_pass);
	void _post_dof_far(Environment *p_env, _PostPass &r_pass);
	void _post_dof_near(Environment *p_env, _PostPass &r_pass);
	void _post_auto_exposure(Environment *p_env, const _PostPass &p_pass);
	void _post_glow(Environment *p_env, _PostPass &r_pass);
	void _post_tonemap(Environment *p_env, const _PostPass &p_pass);
	// The microsecond clock auto exposure measures time with; tests give their own.
	uint64_t (*ticks_usec)() = _os_ticks_usec;
	static uint64_t _os_ticks_usec();

	// Re-reads the settings a project may change while running: the shadow
	// filter, the four subsurface scattering settings and the cone tracing
	// quality (a scene program conditional). The driver's frame start runs
	// it, before or after initialize.
	void refresh_frame_settings();
	struct FrameSettingNames {
		StringName shadow_filter_mode = "rendering/quality/shadows/filter_mode";
		StringName sss_follow_surface = "rendering/quality/subsurface_scattering/follow_surface";
		StringName sss_weight_samples = "rendering/quality/subsurface_scattering/weight_samples";
		StringName sss_quality = "rendering/quality/subsurface_scattering/quality";
		StringName sss_scale = "rendering/quality/subsurface_scattering/scale";
		StringName vct_high_quality = "rendering/quality/voxel_cone_tracing/high_quality";
	} frame_setting_names;

	void set_debug_draw_mode(RedoruRezize::ViewportDebugDraw p_debug_draw) override { state.debug_draw = p_debug_draw; }
	bool free(RID p_rid) override;

	RasterizerSceneGLES3() {}
	~RasterizerSceneGLES3() override;

private:
	void _make_shadow_cubemaps();
	void _make_directional_shadow();
	void _make_light_buffers();
	void _make_reflection_cubemaps();
	void _make_exposure_chain();
	void _render_list_set_lighting(const RenderList::Element *p_element, uint64_t p_shading, bool p_radiance, bool p_directional_add, bool p_directional_shadows);
	void _render_list_set_blend(int p_mode, bool p_alpha_pass);
	// Binds the material's program, depth state, block and textures; true
	// when the program changed.
	bool _render_list_set_material(RasterizerStorageGLES3::Material *p_material, const RenderList::Element *p_element, bool p_alpha_pass);
	// The forward lights and probes reaching one element, as indices into
	// this frame's arrays.
	struct ForwardLists {
		int omni[16];
		int spot[16];
		int reflections[16];
		int omni_count = 0; // entries of omni used, and so on
		int spot_count = 0;
		int reflection_count = 0;
	};
	void _render_list_gather_lights(const RenderList::Element *p_element, ForwardLists &r_lists) const;
	// Uploads the lists to the bound program, then the element's GI
	// probes or lightmap.
	void _render_list_set_lights(const RenderList::Element *p_element, const ForwardLists &p_lists, const Transform &p_view_transform);
	void _render_list_set_geometry(const RenderList::Element *p_element, const Transform &p_view_transform);
	// Binds a particle system's records as instance data (sorted first when
	// drawn by view depth).
	void _render_list_set_particles(const RenderList::Element *p_element, const Transform &p_view_transform);
	// True when it handed GL at least one draw: a multimesh or a particle
	// system with no instance to draw, or an immediate still being built or
	// without a vertex, draws nothing and so is no draw call.
	bool _render_list_draw(const RenderList::Element *p_element);
	// One instance per particle; two draws, oldest first, when drawn by lifetime.
	bool _render_list_draw_particles(const RenderList::Element *p_element);
	void _add_geometry_with_material(RasterizerStorageGLES3::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES3::GeometryOwner *p_owner, RasterizerStorageGLES3::Material *p_material, bool p_depth_pass, bool p_shadow_pass);
	// The material's shader when it is there and compiled.
	static bool _material_drawable(const RasterizerStorageGLES3::Material *p_material);
	// Every probe of the atlas back to idle without a cell.
	void _reflection_atlas_evict_all(ReflectionAtlas *p_atlas);
	void _reflection_atlas_make_storage(ReflectionAtlas *p_atlas, const char *p_function);
	static void _check_framebuffer();
	// The light's shadow slot in atlas units (the half an omni paraboloid
	// uses when p_half_slot); false, reported, for a key past its quadrant.
	bool _light_atlas_rect(const LightInstance *p_li, ShadowAtlas *p_atlas, bool p_half_slot, Rect2 &r_rect);
};

#endif // QV_RASTERIZER_SCENE_GLES3_H
