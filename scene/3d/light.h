/*
 * Declares the light nodes' settings and how their numbers relate to the rendering server. The
 * light base holds one float array indexed by the server's own parameter numbers, next to separate
 * fields for colours, switches and the cull mask. The inline getters answer from these node copies
 * and do not ask the server. Each kind hands its server light type to the protected base
 * constructor and adds only the settings that the other kinds do not have.
 */
#ifndef QV_LIGHT_H
#define QV_LIGHT_H

// Light: the base of the three 3D light kinds. It creates, owns and frees
// a rendering-server light of its kind and shows it through the visual
// instance's server instance (attached directly, so the recorded base
// stays empty). Every setting is kept on the node and sent at once, also
// when unchanged. An editor-only light never shows inside the tree.
//
// DirectionalLight, OmniLight and SpotLight: the kinds scenes create, each
// with its own defaults, shadow settings and renamed parameters.

#include "core/math/color.h"
#include "scene/3d/visual_instance.h"
#include "servers/redoru_rezize.h"

class Light : public VisualInstance {
	QVCLASS(Light, VisualInstance);

public:
	// The values are the server's own, so a Param both indexes the array below and names the
	// server's parameter, with no table between them. An entry added here needs a matching server
	// constant below LIGHT_PARAM_MAX.
	enum Param : int {
		PARAM_ENERGY = RedoruRezize::LIGHT_PARAM_ENERGY,
		PARAM_INDIRECT_ENERGY = RedoruRezize::LIGHT_PARAM_INDIRECT_ENERGY,
		PARAM_SPECULAR = RedoruRezize::LIGHT_PARAM_SPECULAR,
		PARAM_RANGE = RedoruRezize::LIGHT_PARAM_RANGE,
		PARAM_ATTENUATION = RedoruRezize::LIGHT_PARAM_ATTENUATION,
		PARAM_SPOT_ANGLE = RedoruRezize::LIGHT_PARAM_SPOT_ANGLE,
		PARAM_SPOT_ATTENUATION = RedoruRezize::LIGHT_PARAM_SPOT_ATTENUATION,
		PARAM_CONTACT_SHADOW_SIZE = RedoruRezize::LIGHT_PARAM_CONTACT_SHADOW_SIZE,
		PARAM_SHADOW_MAX_DISTANCE = RedoruRezize::LIGHT_PARAM_SHADOW_MAX_DISTANCE,
		PARAM_SHADOW_SPLIT_1_OFFSET = RedoruRezize::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET,
		PARAM_SHADOW_SPLIT_2_OFFSET = RedoruRezize::LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET,
		PARAM_SHADOW_SPLIT_3_OFFSET = RedoruRezize::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET,
		PARAM_SHADOW_NORMAL_BIAS = RedoruRezize::LIGHT_PARAM_SHADOW_NORMAL_BIAS,
		PARAM_SHADOW_BIAS = RedoruRezize::LIGHT_PARAM_SHADOW_BIAS,
		PARAM_SHADOW_BIAS_SPLIT_SCALE = RedoruRezize::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE,
		// The size of the parameter array, not a parameter: valid indices end one below it.
		PARAM_MAX = RedoruRezize::LIGHT_PARAM_MAX,
	};

	// Numbered by position (0, 1, 2) and not taken from the server as Param is, so an entry put in
	// the middle renumbers those after it.
	enum BakeMode : int {
		BAKE_DISABLED,
		BAKE_INDIRECT,
		BAKE_ALL,
	};

private:
	Color color;
	float param[PARAM_MAX] = {}; // the split scale of omni and spot lights stays 0 until set
	Color shadow_color;
	bool shadow = false;
	bool negative = false;
	bool reverse_cull = false;
	uint32_t cull_mask = 0;
	// Has no initialiser, so the constructor must set it. No setter is declared: a light keeps its
	// kind for life.
	RedoruRezize::LightType light_type;
	bool editor_only = false;
	BakeMode bake_mode = BAKE_INDIRECT;
	RID light_rid; // owned

	void _update_visibility();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

	explicit Light(RedoruRezize::LightType p_type);

public:
	void set_editor_only(bool p_editor_only);
	bool is_editor_only() const { return editor_only; }
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;
	void set_shadow(bool p_enable);
	bool has_shadow() const { return shadow; }
	void set_negative(bool p_enable);
	bool is_negative() const { return negative; }
	void set_cull_mask(uint32_t p_cull_mask);
	uint32_t get_cull_mask() const { return cull_mask; }
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_shadow_color(const Color &p_shadow_color);
	Color get_shadow_color() const { return shadow_color; }
	void set_shadow_reverse_cull_face(bool p_enable);
	bool get_shadow_reverse_cull_face() const { return reverse_cull; }
	void set_bake_mode(BakeMode p_mode);
	BakeMode get_bake_mode() const { return bake_mode; }
	RedoruRezize::LightType get_light_type() const { return light_type; }
	// Hands out the handle but not the ownership: a caller must not free it, nor keep using it
	// once the node is gone.
	RID get_light_rid() const { return light_rid; }

	AABB get_aabb() const override;
	// Ignores the flags and returns an empty list, so a light adds no triangles when faces are
	// gathered.
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }
	virtual bool _can_gizmo_scale() const { return false; }

	~Light() override;
};

class DirectionalLight : public Light {
	QVCLASS(DirectionalLight, Light);

public:
	// Four splits have three inner borders, as many as there are split offsets in Param; two
	// splits have one.
	enum ShadowMode : int {
		SHADOW_ORTHOGONAL,
		SHADOW_PARALLEL_2_SPLITS,
		SHADOW_PARALLEL_4_SPLITS,
	};

	// Unlike ShadowMode above, these take the server's values.
	enum ShadowDepthRange : int {
		SHADOW_DEPTH_RANGE_STABLE = RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE,
		SHADOW_DEPTH_RANGE_OPTIMIZED = RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED,
	};

private:
	bool blend_splits = false;
	ShadowMode shadow_mode = SHADOW_PARALLEL_4_SPLITS;
	ShadowDepthRange shadow_depth_range = SHADOW_DEPTH_RANGE_STABLE;

protected:
	static void _bind_methods();

public:
	void set_shadow_mode(ShadowMode p_mode);
	ShadowMode get_shadow_mode() const { return shadow_mode; }
	void set_shadow_depth_range(ShadowDepthRange p_range);
	ShadowDepthRange get_shadow_depth_range() const { return shadow_depth_range; }
	void set_blend_splits(bool p_enable);
	bool is_blend_splits_enabled() const { return blend_splits; }

	DirectionalLight();
};

class OmniLight : public Light {
	QVCLASS(OmniLight, Light);

public:
	// A separate type from DirectionalLight's enum of the same name: 1 is SHADOW_CUBE here but
	// SHADOW_PARALLEL_2_SPLITS there, so raw numbers must not be carried from one kind to the
	// other.
	enum ShadowMode : int {
		SHADOW_DUAL_PARABOLOID,
		SHADOW_CUBE,
	};

	enum ShadowDetail : int {
		SHADOW_DETAIL_VERTICAL,
		SHADOW_DETAIL_HORIZONTAL,
	};

private:
	ShadowMode shadow_mode = SHADOW_CUBE;
	ShadowDetail shadow_detail = SHADOW_DETAIL_HORIZONTAL;

protected:
	static void _bind_methods();

public:
	// Not virtual and not in Light: code holding a Light pointer must cast to the right kind
	// first.
	void set_shadow_mode(ShadowMode p_mode);
	ShadowMode get_shadow_mode() const { return shadow_mode; }
	void set_shadow_detail(ShadowDetail p_detail);
	ShadowDetail get_shadow_detail() const { return shadow_detail; }

	OmniLight();
};

// Has no fields of its own; its angle and attenuation are entries in Light's parameter array.
class SpotLight : public Light {
	QVCLASS(SpotLight, Light);

protected:
	static void _bind_methods();

public:
	String get_configuration_warning() const override;

	SpotLight() :
			Light(RedoruRezize::LIGHT_SPOT) {}
};

#endif // QV_LIGHT_H
