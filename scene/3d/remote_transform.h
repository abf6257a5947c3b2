#ifndef QV_REMOTE_TRANSFORM_H
#define QV_REMOTE_TRANSFORM_H

// RemoteTransform: pushes its own transform (global or local; whole, or
// only its position, rotation or scale) onto another Spatial named by a
// path, whenever its global transform changes. The remote node is held by
// instance id only, so one that was freed is simply not found again.

#include "scene/3d/spatial.h"

class RemoteTransform : public Spatial {
	QVCLASS(RemoteTransform, Spatial);

	NodePath remote_path;
	// Never this node, an ancestor or a descendant as of the last resolution; 0 = none.
	ObjectID remote_id = 0;
	bool use_global_coordinates = true;
	bool update_remote_position = true;
	bool update_remote_rotation = true;
	bool update_remote_scale = true;

	void _update_remote();
	void _update_if_inside();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_remote_node(const NodePath &p_remote_node);
	NodePath get_remote_node() const { return remote_path; }
	void force_update_cache();
	void set_use_global_coordinates(bool p_enable) { use_global_coordinates = p_enable; }
	bool get_use_global_coordinates() const { return use_global_coordinates; }
	void set_update_position(bool p_update);
	bool get_update_position() const { return update_remote_position; }
	void set_update_rotation(bool p_update);
	bool get_update_rotation() const { return update_remote_rotation; }
	void set_update_scale(bool p_update);
	bool get_update_scale() const { return update_remote_scale; }

	String get_configuration_warning() const override;

	RemoteTransform();
};

#endif // QV_REMOTE_TRANSFORM_H
