#ifndef QV_LIGHT_OCCLUDER_2D_H
#define QV_LIGHT_OCCLUDER_2D_H

// OccluderPolygon2D: an occluder outline kept equal to one server polygon,
// shared by handle, so a change reaches every occluder using it.
// LightOccluder2D: one server light occluder placed on the node's canvas,
// pointing at such a polygon.

#include "core/object/resource.h"
#include "scene/2d/node_2d.h"

class OccluderPolygon2D : public Resource {
	QVCLASS(OccluderPolygon2D, Resource);

public:
	enum CullMode : int {
		CULL_DISABLED,
		CULL_CLOCKWISE,
		CULL_COUNTER_CLOCKWISE,
	};

private:
	RID occ_polygon; // owned
	PoolVector<Vector2> polygon; // shared with the caller, not copied
	bool closed = true;
	CullMode cull = CULL_DISABLED;

protected:
	static void _bind_methods();

public:
	void set_closed(bool p_closed);
	bool is_closed() const { return closed; }
	void set_cull_mode(CullMode p_mode);
	CullMode get_cull_mode() const { return cull; }
	void set_polygon(const PoolVector<Vector2> &p_polygon);
	PoolVector<Vector2> get_polygon() const { return polygon; }
	RID get_rid() const override { return occ_polygon; }

	OccluderPolygon2D();
	~OccluderPolygon2D();
};

class LightOccluder2D : public Node2D {
	QVCLASS(LightOccluder2D, Node2D);

	RID occluder; // owned
	int mask = 1; // the lights whose shadows it casts
	Ref<OccluderPolygon2D> occluder_polygon;

	void _poly_changed() {} // kept callable for scripts; the polygon is shared by handle

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_occluder_polygon(const Ref<OccluderPolygon2D> &p_polygon);
	Ref<OccluderPolygon2D> get_occluder_polygon() const { return occluder_polygon; }
	void set_occluder_light_mask(int p_mask);
	int get_occluder_light_mask() const { return mask; }
	RID get_occluder_rid() const { return occluder; }
	String get_configuration_warning() const override;

	LightOccluder2D();
	~LightOccluder2D();
};

#endif // QV_LIGHT_OCCLUDER_2D_H
