#ifndef QV_AREA_2D_H
#define QV_AREA_2D_H

// Area2D: a collision object around a server area. Its settings override
// the gravity and damping of bodies inside it (by priority, in the server's
// step), it can name the audio bus of 2D sound players inside it, and while
// monitoring it turns the server's overlap reports into signals: one record
// per overlapping body or area, following those nodes in and out of the
// tree.

#include "scene/2d/collision_object_2d.h"
#include "scene/physics_common/area_node.h"

class Physics2DServer;

class Area2D : public AreaNode<Area2D, CollisionObject2D, Physics2DServer, Vector2> {
	QVCLASS(Area2D, CollisionObject2D);

	bool audio_bus_override = false;
	StringName audio_bus;

	// The instance id is taken whole: cut to 32 bits it would name another
	// object (or none) for an id past that range.
	void _body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape);
	void _area_inout(int p_status, const RID &p_area, ObjectID p_instance, int p_area_shape, int p_self_shape);

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void set_monitorable(bool p_enable);

	void set_audio_bus_name(const StringName &p_audio_bus);
	StringName get_audio_bus_name() const;
	void set_audio_bus_override(bool p_override);
	bool is_overriding_audio_bus() const { return audio_bus_override; }

	Area2D();
	~Area2D() override;
};

#endif // QV_AREA_2D_H
