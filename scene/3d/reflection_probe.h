#ifndef QV_REFLECTION_PROBE_H
#define QV_REFLECTION_PROBE_H

// ReflectionProbe: a box in the world inside which surfaces take their
// reflections and ambient light from a cube map the rendering server
// captures at a point inside the box. The node owns the server probe,
// keeps every setting itself and sends each change at once; the box
// setters keep the capture point at least 0.01 inside the box, and the
// node ignores scale so the probe's box is exactly its extents.

#include "scene/3d/visual_instance.h"
#include "servers/redoru_rezize.h"

class ReflectionProbe : public VisualInstance {
	QVCLASS(ReflectionProbe, VisualInstance);

public:
	enum UpdateMode : int {
		UPDATE_ONCE = RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE,
		UPDATE_ALWAYS = RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS,
	};

private:
	RID probe;
	float intensity = 1.0;
	float max_distance = 0.0;
	Vector3 extents = Vector3(1, 1, 1); // at least 0.01 on each axis
	Vector3 origin_offset; // within extents - 0.01 of the centre on each axis
	bool box_projection = false;
	bool enable_shadows = false;
	bool interior = false;
	Color interior_ambient = Color(0, 0, 0, 1);
	float interior_ambient_energy = 1.0;
	float interior_ambient_probe_contribution = 0.0;
	uint32_t cull_mask = 0xFFFFF; // render layers 1 to 20
	UpdateMode update_mode = UPDATE_ONCE;

	void _clamp_offset_to_extents();
	void _send_box();

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void set_intensity(float p_intensity);
	float get_intensity() const { return intensity; }
	void set_interior_ambient(Color p_ambient);
	Color get_interior_ambient() const { return interior_ambient; }
	void set_interior_ambient_energy(float p_energy);
	float get_interior_ambient_energy() const { return interior_ambient_energy; }
	void set_interior_ambient_probe_contribution(float p_contribution);
	float get_interior_ambient_probe_contribution() const { return interior_ambient_probe_contribution; }
	void set_max_distance(float p_distance);
	float get_max_distance() const { return max_distance; }
	void set_extents(const Vector3 &p_extents);
	Vector3 get_extents() const { return extents; }
	void set_origin_offset(const Vector3 &p_offset);
	Vector3 get_origin_offset() const { return origin_offset; }
	void set_as_interior(bool p_enable);
	bool is_set_as_interior() const { return interior; }
	void set_enable_box_projection(bool p_enable);
	bool is_box_projection_enabled() const { return box_projection; }
	void set_enable_shadows(bool p_enable);
	bool are_shadows_enabled() const { return enable_shadows; }
	void set_cull_mask(uint32_t p_layers);
	uint32_t get_cull_mask() const { return cull_mask; }
	void set_update_mode(UpdateMode p_mode);
	UpdateMode get_update_mode() const { return update_mode; }

	RID get_probe() const { return probe; }

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	ReflectionProbe();
	~ReflectionProbe() override;
};

#endif // QV_REFLECTION_PROBE_H
