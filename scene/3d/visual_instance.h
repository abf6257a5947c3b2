#ifndef QV_VISUAL_INSTANCE_H
#define QV_VISUAL_INSTANCE_H

// VisualInstance: a 3D node that shows something through the rendering
// server. It owns one server instance for its whole life (created in the
// constructor, freed in the destructor); while the node is in a world the
// instance is in the world's scenario, with the node's global transform,
// visibility in the tree and layer mask. What the instance draws (its base)
// is chosen by the subclass with set_base and freed by whoever made it.
//
// GeometryInstance: the visual instances that draw geometry, with the
// drawing settings the server applies per instance. Each setter stores its
// value and sends it at once; nothing is sent again on entering a world,
// since the instance and its settings survive world changes.

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/templates/pool_vector.h"
#include "core/templates/rid.h"
#include "scene/3d/spatial.h"

class Material;

class VisualInstance : public Spatial {
	QVCLASS(VisualInstance, Spatial);

	RID base; // the last base sent for the instance; not owned
	RID instance; // owned; valid from construction to destruction
	uint32_t layers = 1; // the last mask sent, or a new server instance's 1

	RID _get_visual_instance_rid() const { return instance; }

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// The box of what the instance draws, in the node's space.
	virtual AABB get_aabb() const = 0;
	// The triangles the node contributes for the usage bits asked, in its space.
	virtual PoolVector<Face3> get_faces(uint32_t p_usage_flags) const = 0;
	// get_aabb moved by the global transform, as an axis-aligned box.
	virtual AABB get_transformed_aabb() const;

	RID get_instance() const { return instance; }
	void set_base(const RID &p_base);
	RID get_base() const { return base; }

	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const { return layers; }
	void set_layer_mask_bit(int p_layer, bool p_enable);
	bool get_layer_mask_bit(int p_layer) const;

	VisualInstance();
	~VisualInstance() override;
};

class GeometryInstance : public VisualInstance {
	QVCLASS(GeometryInstance, VisualInstance);

public:
	enum Flags : int {
		FLAG_USE_BAKED_LIGHT,
		FLAG_DRAW_NEXT_FRAME_IF_VISIBLE,
		FLAG_MAX,
	};

	enum ShadowCastingSetting : int {
		SHADOW_CASTING_SETTING_OFF,
		SHADOW_CASTING_SETTING_ON,
		SHADOW_CASTING_SETTING_DOUBLE_SIDED,
		SHADOW_CASTING_SETTING_SHADOWS_ONLY,
	};

private:
	bool flags[FLAG_MAX] = {};
	ShadowCastingSetting shadow_casting_setting = SHADOW_CASTING_SETTING_ON;
	Ref<Material> material_override;
	float lod_min_distance = 0;
	float lod_max_distance = 0;
	float lod_min_hysteresis = 0;
	float lod_max_hysteresis = 0;
	float extra_cull_margin = 0; // never below 0

	void _send_draw_range();

protected:
	static void _bind_methods();

public:
	void set_flag(Flags p_flag, bool p_value);
	bool get_flag(Flags p_flag) const;
	void set_cast_shadows_setting(ShadowCastingSetting p_shadow_casting_setting);
	ShadowCastingSetting get_cast_shadows_setting() const { return shadow_casting_setting; }

	void set_lod_min_distance(float p_dist);
	float get_lod_min_distance() const { return lod_min_distance; }
	void set_lod_max_distance(float p_dist);
	float get_lod_max_distance() const { return lod_max_distance; }
	void set_lod_min_hysteresis(float p_dist);
	float get_lod_min_hysteresis() const { return lod_min_hysteresis; }
	void set_lod_max_hysteresis(float p_dist);
	float get_lod_max_hysteresis() const { return lod_max_hysteresis; }

	virtual void set_material_override(const Ref<Material> &p_material);
	Ref<Material> get_material_override() const;

	void set_extra_cull_margin(float p_margin);
	float get_extra_cull_margin() const { return extra_cull_margin; }
	// Sent to the server only; there is no way to read it back.
	void set_custom_aabb(AABB p_aabb);

	GeometryInstance();
	~GeometryInstance() override;
};

#endif // QV_VISUAL_INSTANCE_H
