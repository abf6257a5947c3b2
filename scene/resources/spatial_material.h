#ifndef QV_SPATIAL_MATERIAL_H
#define QV_SPATIAL_MATERIAL_H

// SpatialMaterial: the standard material of 3D surfaces. Two kinds of
// setting:
//  - parameters (colours, factors, UV transforms, texture channels,
//    textures) go to the server material at once, under the uniform names
//    made by init_shaders;
//  - shape settings (features, flags, modes, a few switches, whether a
//    metallic or roughness texture is set) only queue the material; the
//    next flush_changes (an idle callback of the scene tree) packs them
//    into a 64-bit MaterialKey and reuses the shader generated for that key
//    or generates one. The text is a function of the key and of the
//    server's low-end answer, so equal keys always share equal text: a
//    setting outside its enumeration (a script's) shares the key of one
//    inside, and text made from the setting itself would give the shared
//    shader whichever material came first, breaking the others' looks.
//
// Class-wide state (names, dirty list, recursive mutex, the 2D cache) lives
// between init_shaders and finish_shaders; no material may live outside
// that span. The mutex guards the dirty list and the shader cache; plain
// parameter setters take no lock.

#include "core/math/vector3.h"
#include "scene/resources/material.h"
#include "scene/resources/material_dirty_list.h"
#include "scene/resources/material_shader_cache.h"


class SpatialMaterial : public Material {
	QVCLASS(SpatialMaterial, Material);

public:
	// Int-backed: scripts and files may hand any integer, which a mode
	// setter stores as given.
	enum TextureParam : int {
		TEXTURE_ALBEDO,
		TEXTURE_METALLIC,
		TEXTURE_ROUGHNESS,
		TEXTURE_EMISSION,
		TEXTURE_NORMAL,
		TEXTURE_RIM,
		TEXTURE_CLEARCOAT,
		TEXTURE_FLOWMAP,
		TEXTURE_AMBIENT_OCCLUSION,
		TEXTURE_DEPTH,
		TEXTURE_SUBSURFACE_SCATTERING,
		TEXTURE_TRANSMISSION,
		TEXTURE_REFRACTION,
		TEXTURE_DETAIL_MASK,
		TEXTURE_DETAIL_ALBEDO,
		TEXTURE_DETAIL_NORMAL,
		TEXTURE_MAX
	};

	enum DetailUV : int {
		DETAIL_UV_1,
		DETAIL_UV_2
	};

	enum Feature : int {
		FEATURE_TRANSPARENT,
		FEATURE_EMISSION,
		FEATURE_NORMAL_MAPPING,
		FEATURE_RIM,
		FEATURE_CLEARCOAT,
		FEATURE_ANISOTROPY,
		FEATURE_AMBIENT_OCCLUSION,
		FEATURE_DEPTH_MAPPING,
		FEATURE_SUBSURACE_SCATTERING, // the stored and scripted name
		FEATURE_TRANSMISSION,
		FEATURE_REFRACTION,
		FEATURE_DETAIL,
		FEATURE_MAX
	};

	enum BlendMode : int {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
	};

	enum DepthDrawMode : int {
		DEPTH_DRAW_OPAQUE_ONLY,
		DEPTH_DRAW_ALWAYS,
		DEPTH_DRAW_DISABLED,
		DEPTH_DRAW_ALPHA_OPAQUE_PREPASS
	};

	enum CullMode : int {
		CULL_BACK,
		CULL_FRONT,
		CULL_DISABLED
	};

	enum Flags : int {
		FLAG_UNSHADED,
		FLAG_USE_VERTEX_LIGHTING,
		FLAG_DISABLE_DEPTH_TEST,
		FLAG_ALBEDO_FROM_VERTEX_COLOR,
		FLAG_SRGB_VERTEX_COLOR,
		FLAG_USE_POINT_SIZE,
		FLAG_FIXED_SIZE,
		FLAG_BILLBOARD_KEEP_SCALE,
		FLAG_UV1_USE_TRIPLANAR,
		FLAG_UV2_USE_TRIPLANAR,
		FLAG_TRIPLANAR_USE_WORLD,
		FLAG_AO_ON_UV2,
		FLAG_EMISSION_ON_UV2,
		FLAG_USE_ALPHA_SCISSOR,
		FLAG_ALBEDO_TEXTURE_FORCE_SRGB,
		FLAG_DONT_RECEIVE_SHADOWS,
		FLAG_ENSURE_CORRECT_NORMALS,
		FLAG_DISABLE_AMBIENT_LIGHT,
		FLAG_USE_SHADOW_TO_OPACITY,
		FLAG_MAX
	};

	enum DiffuseMode : int {
		DIFFUSE_BURLEY,
		DIFFUSE_LAMBERT,
		DIFFUSE_LAMBERT_WRAP,
		DIFFUSE_OREN_NAYAR,
		DIFFUSE_TOON,
	};

	enum SpecularMode : int {
		SPECULAR_SCHLICK_GGX,
		SPECULAR_BLINN,
		SPECULAR_PHONG,
		SPECULAR_TOON,
		SPECULAR_DISABLED,
	};

	enum BillboardMode : int {
		BILLBOARD_DISABLED,
		BILLBOARD_ENABLED,
		BILLBOARD_FIXED_Y,
		BILLBOARD_PARTICLES,
	};

	enum TextureChannel : int {
		TEXTURE_CHANNEL_RED,
		TEXTURE_CHANNEL_GREEN,
		TEXTURE_CHANNEL_BLUE,
		TEXTURE_CHANNEL_ALPHA,
		TEXTURE_CHANNEL_GRAYSCALE
	};

	enum EmissionOperator : int {
		EMISSION_OP_ADD,
		EMISSION_OP_MULTIPLY
	};

	enum DistanceFadeMode : int {
		DISTANCE_FADE_DISABLED,
		DISTANCE_FADE_PIXEL_ALPHA,
		DISTANCE_FADE_PIXEL_DITHER,
		DISTANCE_FADE_OBJECT_DITHER,
	};

	// The shape settings as one value; the bit layout is KeyField's. Every
	// computed key has the invalid bit clear, so a new material (which
	// starts with only that bit) always gets its first shader.
	struct MaterialKey {
		uint64_t key = INVALID;
		static constexpr uint64_t INVALID = uint64_t(1) << 46;
		bool operator<(const MaterialKey &p_key) const { return key < p_key.key; }
		bool operator==(const MaterialKey &p_key) const { return key == p_key.key; }
	};

	// Where each field of a key sits: first bit and width.
	enum KeyField {
		KEY_FEATURES, // bits 0-11, one per Feature
		KEY_DETAIL_UV, // 12
		KEY_BLEND_MODE, // 13-14
		KEY_DEPTH_DRAW_MODE, // 15-16
		KEY_CULL_MODE, // 17-18
		KEY_FLAGS, // 19-37, one per Flags value
		KEY_DETAIL_BLEND_MODE, // 38-39
		KEY_DIFFUSE_MODE, // 40-42
		KEY_SPECULAR_MODE, // 43-45
		KEY_DEEP_PARALLAX, // 47 (46 is the invalid bit)
		KEY_BILLBOARD_MODE, // 48-49
		KEY_GROW, // 50
		KEY_PROXIMITY_FADE, // 51
		KEY_DISTANCE_FADE, // 52-53
		KEY_EMISSION_OPERATOR, // 54
		KEY_METALLIC_TEXTURE, // 55
		KEY_ROUGHNESS_TEXTURE, // 56
		KEY_FIELD_MAX
	};
	static uint32_t key_field(uint64_t p_key, KeyField p_field);
	static uint64_t key_with(uint64_t p_key, KeyField p_field, uint32_t p_value);

	using ShaderData = MaterialShaderData;

	// The uniform names every material sends its parameters under.
	struct ShaderNames {
		StringName albedo;
		StringName specular;
		StringName metallic;
		StringName roughness;
		StringName emission;
		StringName emission_energy;
		StringName normal_scale;
		StringName rim;
		StringName rim_tint;
		StringName clearcoat;
		StringName clearcoat_gloss;
		StringName anisotropy;
		StringName depth_scale;
		StringName subsurface_scattering_strength;
		StringName transmission;
		StringName refraction;
		StringName point_size;
		StringName uv1_scale;
		StringName uv1_offset;
		StringName uv2_scale;
		StringName uv2_offset;
		StringName particles_anim_h_frames;
		StringName particles_anim_v_frames;
		StringName particles_anim_loop;
		StringName depth_min_layers;
		StringName depth_max_layers;
		StringName depth_flip;
		StringName uv1_blend_sharpness;
		StringName uv2_blend_sharpness;
		StringName grow;
		StringName proximity_fade_distance;
		StringName distance_fade_min;
		StringName distance_fade_max;
		StringName ao_light_affect;
		StringName metallic_texture_channel;
		StringName roughness_texture_channel;
		StringName ao_texture_channel;
		StringName refraction_texture_channel;
		StringName alpha_scissor_threshold;
		StringName texture_names[TEXTURE_MAX];
	};

	enum {
		MATERIALS_FOR_2D = 128, // one per combination of the seven flags of get_material_rid_for_2d
	};

private:
	static MaterialShaderCache shader_map; // by key value
	static MaterialDirtyList<SpatialMaterial> dirty_materials; // also holds the class mutex
	static ShaderNames *shader_names;
	static Ref<SpatialMaterial> materials_for_2d[MATERIALS_FOR_2D]; // filled on demand, emptied by finish_shaders

	MaterialKey current_key; // the cached shader this material uses; invalid before its first update
	SelfList<SpatialMaterial> element; // membership in dirty_materials

	Color albedo;
	float specular = 0;
	float metallic = 0;
	float roughness = 0;
	Color emission;
	float emission_energy = 0;
	float normal_scale = 0;
	float rim = 0;
	float rim_tint = 0;
	float clearcoat = 0;
	float clearcoat_gloss = 0;
	float anisotropy = 0;
	float depth_scale = 0;
	float subsurface_scattering_strength = 0;
	Color transmission;
	float refraction = 0;
	float line_width = 0;
	float point_size = 0;
	float alpha_scissor_threshold = 0;
	bool grow_enabled = false;
	float ao_light_affect = 0;
	float grow = 0;
	int particles_anim_h_frames = 0;
	int particles_anim_v_frames = 0;
	bool particles_anim_loop = false;
	Vector3 uv1_scale;
	Vector3 uv1_offset;
	float uv1_triplanar_sharpness = 0;
	Vector3 uv2_scale;
	Vector3 uv2_offset;
	float uv2_triplanar_sharpness = 0;
	DetailUV detail_uv = DETAIL_UV_1;
	bool deep_parallax = false;
	int deep_parallax_min_layers = 0;
	int deep_parallax_max_layers = 0;
	bool deep_parallax_flip_tangent = false;
	bool deep_parallax_flip_binormal = false;
	bool proximity_fade_enabled = false;
	float proximity_fade_distance = 0;
	DistanceFadeMode distance_fade = DISTANCE_FADE_DISABLED;
	float distance_fade_max_distance = 0;
	float distance_fade_min_distance = 0;
	BlendMode blend_mode = BLEND_MODE_MIX;
	BlendMode detail_blend_mode = BLEND_MODE_MIX;
	DepthDrawMode depth_draw_mode = DEPTH_DRAW_OPAQUE_ONLY;
	CullMode cull_mode = CULL_BACK;
	bool flags[FLAG_MAX] = {};
	DiffuseMode diffuse_mode = DIFFUSE_BURLEY;
	SpecularMode specular_mode = SPECULAR_SCHLICK_GGX;
	BillboardMode billboard_mode = BILLBOARD_DISABLED;
	EmissionOperator emission_op = EMISSION_OP_ADD;
	TextureChannel metallic_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel roughness_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel ao_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel refraction_texture_channel = TEXTURE_CHANNEL_RED;
	bool features[FEATURE_MAX] = {};
	Ref<Texture> textures[TEXTURE_MAX];

	MaterialKey _compute_key() const;
	void _update_shader();
	void _queue_shader_update() { dirty_materials.queue(&element); }
	void _send(const StringName &p_name, const Variant &p_value);
	void _send_depth_flip();

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;
	bool _can_do_next_pass() const override { return true; }

public:
	// The source for a key; the low-end answer drops parallax and dither.
	static String generate_code(uint64_t p_key, bool p_low_end);

	void set_albedo(const Color &p_albedo);
	Color get_albedo() const { return albedo; }
	void set_specular(float p_specular);
	float get_specular() const { return specular; }
	void set_metallic(float p_metallic);
	float get_metallic() const { return metallic; }
	void set_roughness(float p_roughness);
	float get_roughness() const { return roughness; }
	void set_emission(const Color &p_emission);
	Color get_emission() const { return emission; }
	void set_emission_energy(float p_emission_energy);
	float get_emission_energy() const { return emission_energy; }
	void set_normal_scale(float p_normal_scale);
	float get_normal_scale() const { return normal_scale; }
	void set_rim(float p_rim);
	float get_rim() const { return rim; }
	void set_rim_tint(float p_rim_tint);
	float get_rim_tint() const { return rim_tint; }
	void set_clearcoat(float p_clearcoat);
	float get_clearcoat() const { return clearcoat; }
	void set_clearcoat_gloss(float p_clearcoat_gloss);
	float get_clearcoat_gloss() const { return clearcoat_gloss; }
	void set_anisotropy(float p_anisotropy);
	float get_anisotropy() const { return anisotropy; }
	void set_depth_scale(float p_depth_scale);
	float get_depth_scale() const { return depth_scale; }
	void set_subsurface_scattering_strength(float p_subsurface_scattering_strength);
	float get_subsurface_scattering_strength() const { return subsurface_scattering_strength; }
	void set_transmission(const Color &p_transmission);
	Color get_transmission() const { return transmission; }
	void set_refraction(float p_refraction);
	float get_refraction() const { return refraction; }
	void set_line_width(float p_line_width);
	float get_line_width() const { return line_width; }
	void set_point_size(float p_point_size);
	float get_point_size() const { return point_size; }

	void set_detail_uv(DetailUV p_detail_uv);
	DetailUV get_detail_uv() const { return detail_uv; }
	void set_blend_mode(BlendMode p_mode);
	BlendMode get_blend_mode() const { return blend_mode; }
	void set_detail_blend_mode(BlendMode p_mode);
	BlendMode get_detail_blend_mode() const { return detail_blend_mode; }
	void set_depth_draw_mode(DepthDrawMode p_mode);
	DepthDrawMode get_depth_draw_mode() const { return depth_draw_mode; }
	void set_cull_mode(CullMode p_mode);
	CullMode get_cull_mode() const { return cull_mode; }
	void set_diffuse_mode(DiffuseMode p_mode);
	DiffuseMode get_diffuse_mode() const { return diffuse_mode; }
	void set_specular_mode(SpecularMode p_mode);
	SpecularMode get_specular_mode() const { return specular_mode; }

	void set_flag(Flags p_flag, bool p_enabled);
	bool get_flag(Flags p_flag) const;
	void set_feature(Feature p_feature, bool p_enabled);
	bool get_feature(Feature p_feature) const;
	void set_texture(TextureParam p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_texture(TextureParam p_param) const;

	void set_uv1_scale(const Vector3 &p_scale);
	Vector3 get_uv1_scale() const { return uv1_scale; }
	void set_uv1_offset(const Vector3 &p_offset);
	Vector3 get_uv1_offset() const { return uv1_offset; }
	void set_uv1_triplanar_blend_sharpness(float p_sharpness);
	float get_uv1_triplanar_blend_sharpness() const { return uv1_triplanar_sharpness; }
	void set_uv2_scale(const Vector3 &p_scale);
	Vector3 get_uv2_scale() const { return uv2_scale; }
	void set_uv2_offset(const Vector3 &p_offset);
	Vector3 get_uv2_offset() const { return uv2_offset; }
	void set_uv2_triplanar_blend_sharpness(float p_sharpness);
	float get_uv2_triplanar_blend_sharpness() const { return uv2_triplanar_sharpness; }

	void set_billboard_mode(BillboardMode p_mode);
	BillboardMode get_billboard_mode() const { return billboard_mode; }
	void set_particles_anim_h_frames(int p_frames);
	int get_particles_anim_h_frames() const { return particles_anim_h_frames; }
	void set_particles_anim_v_frames(int p_frames);
	int get_particles_anim_v_frames() const { return particles_anim_v_frames; }
	void set_particles_anim_loop(bool p_loop);
	bool get_particles_anim_loop() const { return particles_anim_loop; }

	void set_depth_deep_parallax(bool p_enable);
	bool is_depth_deep_parallax_enabled() const { return deep_parallax; }
	void set_depth_deep_parallax_min_layers(int p_layers);
	int get_depth_deep_parallax_min_layers() const { return deep_parallax_min_layers; }
	void set_depth_deep_parallax_max_layers(int p_layers);
	int get_depth_deep_parallax_max_layers() const { return deep_parallax_max_layers; }
	void set_depth_deep_parallax_flip_tangent(bool p_flip);
	bool get_depth_deep_parallax_flip_tangent() const { return deep_parallax_flip_tangent; }
	void set_depth_deep_parallax_flip_binormal(bool p_flip);
	bool get_depth_deep_parallax_flip_binormal() const { return deep_parallax_flip_binormal; }

	void set_grow(float p_grow);
	float get_grow() const { return grow; }
	void set_emission_operator(EmissionOperator p_op);
	EmissionOperator get_emission_operator() const { return emission_op; }
	void set_ao_light_affect(float p_ao_light_affect);
	float get_ao_light_affect() const { return ao_light_affect; }
	void set_alpha_scissor_threshold(float p_threshold);
	float get_alpha_scissor_threshold() const { return alpha_scissor_threshold; }
	void set_grow_enabled(bool p_enable);
	bool is_grow_enabled() const { return grow_enabled; }

	void set_metallic_texture_channel(TextureChannel p_channel);
	TextureChannel get_metallic_texture_channel() const { return metallic_texture_channel; }
	void set_roughness_texture_channel(TextureChannel p_channel);
	TextureChannel get_roughness_texture_channel() const { return roughness_texture_channel; }
	void set_ao_texture_channel(TextureChannel p_channel);
	TextureChannel get_ao_texture_channel() const { return ao_texture_channel; }
	void set_refraction_texture_channel(TextureChannel p_channel);
	TextureChannel get_refraction_texture_channel() const { return refraction_texture_channel; }

	void set_proximity_fade(bool p_enable);
	bool is_proximity_fade_enabled() const { return proximity_fade_enabled; }
	void set_proximity_fade_distance(float p_distance);
	float get_proximity_fade_distance() const { return proximity_fade_distance; }
	void set_distance_fade(DistanceFadeMode p_mode);
	DistanceFadeMode get_distance_fade() const { return distance_fade; }
	void set_distance_fade_max_distance(float p_distance);
	float get_distance_fade_max_distance() const { return distance_fade_max_distance; }
	void set_distance_fade_min_distance(float p_distance);
	float get_distance_fade_min_distance() const { return distance_fade_min_distance; }

	static void init_shaders();
	static void finish_shaders();
	static void flush_changes();
	// The material of one combination of sprite draw settings, made and
	// flushed on first use and kept until finish_shaders.
	static RID get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass, bool p_billboard, bool p_billboard_y);
	// The cache entry of a key (tests read the user counts); null when none.
	static const ShaderData *get_cached_shader(uint64_t p_key);
	bool is_queued_for_update() const { return element.in_list(); }
	uint64_t get_current_key() const { return current_key.key; }
	// The key the current settings give (what the next update will use).
	uint64_t get_settings_key() const { return _compute_key().key; }

	Shader::Mode get_shader_mode() const override { return Shader::MODE_SPATIAL; }

	SpatialMaterial();
	~SpatialMaterial() override;
};

#endif // QV_SPATIAL_MATERIAL_H
