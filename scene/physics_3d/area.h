#ifndef QV_AREA_H
#define QV_AREA_H

// Area: a 3D collision object around a server area. Its settings override
// the gravity and damping of bodies inside it (by priority, in the
// server's step); it names the audio bus and reverb bus that positional
// sound players inside it use (they find it through the space and read the
// getters); and while monitoring it turns the server's overlap reports into
// signals: one record per overlapping body or area, following those nodes
// in and out of the tree.

#include "scene/physics_3d/collision_object.h"
#include "scene/physics_common/area_node.h"

class PhysicsServer;

class Area : public AreaNode<Area, CollisionObject, PhysicsServer, Vector3> {
	QVCLASS(Area, CollisionObject);

	bool audio_bus_override = false;
	StringName audio_bus = "Master";
	bool use_reverb_bus = false;
	StringName reverb_bus = "Master";
	float reverb_amount = 0;
	float reverb_uniformity = 0;

	// The instance id is taken whole: cut to 32 bits it would name another
	// object (or none) for an id past that range.
	void _body_inout(int p_status, const RID &p_body, ObjectID p_instance, int p_body_shape, int p_area_shape);
	void _area_inout(int p_status, const RID &p_area, ObjectID p_instance, int p_area_shape, int p_self_shape);

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;
	bool _server_reports_overlaps_on_leaving_space() const override;

public:
	void set_monitorable(bool p_enable);

	void set_audio_bus_override(bool p_override) { audio_bus_override = p_override; }
	bool is_overriding_audio_bus() const { return audio_bus_override; }
	void set_audio_bus(const StringName &p_audio_bus) { audio_bus = p_audio_bus; }
	StringName get_audio_bus() const;
	void set_use_reverb_bus(bool p_enable) { use_reverb_bus = p_enable; }
	bool is_using_reverb_bus() const { return use_reverb_bus; }
	void set_reverb_bus(const StringName &p_audio_bus) { reverb_bus = p_audio_bus; }
	StringName get_reverb_bus() const;
	void set_reverb_amount(float p_amount) { reverb_amount = p_amount; }
	float get_reverb_amount() const { return reverb_amount; }
	void set_reverb_uniformity(float p_uniformity) { reverb_uniformity = p_uniformity; }
	float get_reverb_uniformity() const { return reverb_uniformity; }

	Area();
	~Area() override;
};

#endif // QV_AREA_H
