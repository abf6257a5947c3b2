#ifndef QV_REMOTE_TRANSFORM_2D_H
#define QV_REMOTE_TRANSFORM_2D_H

// RemoteTransform2D: pushes its own transform (or chosen parts of it) onto
// another Node2D named by a path, whenever its global transform changes. The
// target is resolved by path only on entering the tree or on request; each
// push finds it again by instance id, so a freed target is simply skipped.

#include "scene/2d/node_2d.h"

class RemoteTransform2D : public Node2D {
	QVCLASS(RemoteTransform2D, Node2D);

	NodePath remote_path;
	// Never this node, an ancestor or a descendant as of the last refresh; 0 = none.
	ObjectID cached_target_id = 0;
	bool use_global_coordinates = true;
	bool update_position = true;
	bool update_rotation = true;
	bool update_scale = true;

	void _update_remote();
	void _push_if_inside();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_remote_node(const NodePath &p_path);
	NodePath get_remote_node() const { return remote_path; }
	void force_update_cache();
	void set_use_global_coordinates(bool p_enable);
	bool get_use_global_coordinates() const { return use_global_coordinates; }
	void set_update_position(bool p_update);
	bool get_update_position() const { return update_position; }
	void set_update_rotation(bool p_update);
	bool get_update_rotation() const { return update_rotation; }
	void set_update_scale(bool p_update);
	bool get_update_scale() const { return update_scale; }

	String get_configuration_warning() const override;

	RemoteTransform2D();
};

#endif // QV_REMOTE_TRANSFORM_2D_H
