#ifndef QV_LISTENER_H
#define QV_LISTENER_H

// Listener: the ear of its viewport's positional sound. It enlists with the
// viewport while in the world; the viewport keeps one current listener (the
// first to enter, or the one asked to be), and positional players hear the
// world from its transform. A viewport without one is heard from its camera.

#include "core/math/transform.h"
#include "core/object/reference.h"
#include "scene/3d/spatial.h"
#include "scene/main/viewport_sides.h"

class Mesh;

class Listener : public Spatial, public ViewportListener {
	QVCLASS(Listener, Spatial);

	bool current = false; // the wish to be current; the viewport decides while inside the tree

protected:
	void _notification(int p_what);
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	virtual bool _can_gizmo_scale() const { return false; }
	virtual Ref<Mesh> _get_gizmo_geometry() const;
	virtual void _request_listener_update() {}
	virtual Transform get_listener_transform() const;

	void make_current() override;
	void clear_current();
	bool is_current() const;

	Listener();
};

#endif // QV_LISTENER_H
