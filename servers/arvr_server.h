#ifndef QV_ARVR_SERVER_H
#define QV_ARVR_SERVER_H

// ARVRServer: the XR server (interfaces, trackers, the world origin).
//
// Only partly built: it keeps the list of interfaces with the primary one,
// the world scale and the reference frame; trackers and the frame
// processing are still missing. Start-up makes one and shutdown deletes it.
// The object made last is the singleton until it is deleted. Main thread
// only.

#include "core/math/transform.h"
#include "core/object/object.h"
#include "core/templates/vector.h"
#include "servers/arvr_interface.h"

class ARVRServer : public Object {
	QVCLASS(ARVRServer, Object);

	static ARVRServer *singleton;

	Vector<Ref<ARVRInterface>> interfaces; // each once
	Ref<ARVRInterface> primary_interface;
	real_t world_scale = 1.0;
	Transform reference_frame;

protected:
	static void _bind_methods();

public:
	static ARVRServer *get_singleton() { return singleton; }

	void add_interface(const Ref<ARVRInterface> &p_interface);
	int get_interface_count() const { return interfaces.size(); }
	Ref<ARVRInterface> get_interface(int p_index) const;
	Ref<ARVRInterface> get_primary_interface() const { return primary_interface; }
	void set_primary_interface(const Ref<ARVRInterface> &p_primary_interface);
	// Compares addresses only, so a dying interface may call it.
	void clear_primary_interface_if(const ARVRInterface *p_interface);
	real_t get_world_scale() const { return world_scale; }
	void set_world_scale(real_t p_world_scale) { world_scale = p_world_scale; }
	Transform get_reference_frame() const { return reference_frame; }

	ARVRServer();
	~ARVRServer() override;
};

#endif // QV_ARVR_SERVER_H
