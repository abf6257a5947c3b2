#ifndef QV_SPATIAL_H
#define QV_SPATIAL_H

// Spatial: the base of every 3D node. It keeps a transform relative to its
// parent spatial and three caches over it: the local basis rebuilt from
// rotation and scale, rotation and scale decomposed from the basis, and the
// global transform, each refreshed only when read after a change. A change
// of the local transform marks the whole non-top-level subtree dirty and
// queues NOTIFICATION_TRANSFORM_CHANGED (coalesced, one per flush of the
// tree's pending list) for the nodes that asked for it. Visibility is
// inherited down unbroken chains of spatials; a spatial inside the tree is
// in the World of its nearest viewport.
//
// Everything runs on the scene tree's thread; the getters refresh caches.

#include "core/math/transform.h"
#include "core/object/reference.h"
#include "core/templates/list.h"
#include "core/templates/self_list.h"
#include "scene/main/node.h"

class Viewport;
class World;

// Editor gizmos: no implementation in the run-time.
class SpatialGizmo : public Reference {
	QVCLASS(SpatialGizmo, Reference);

protected:
	static void _bind_methods() {}
};

class Spatial : public Node {
	QVCLASS(Spatial, Node);

public:
	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 2000,
		NOTIFICATION_ENTER_WORLD = 41,
		NOTIFICATION_EXIT_WORLD = 42,
		NOTIFICATION_VISIBILITY_CHANGED = 43,
		NOTIFICATION_LOCAL_TRANSFORM_CHANGED = 44,
	};

private:
	enum DirtyFlags {
		DIRTY_NONE = 0,
		DIRTY_EULER_SCALE = 1, // rotation and scale are stale (the basis was written whole)
		DIRTY_LOCAL = 2, // the local basis is stale (rotation or scale was written)
		DIRTY_GLOBAL = 4, // global_transform is stale
	};

	struct Data {
		mutable Transform global_transform; // valid while DIRTY_GLOBAL is clear
		mutable Transform local_transform; // basis stale while DIRTY_LOCAL; origin always current
		mutable Vector3 rotation; // radians, YXZ; stale while DIRTY_EULER_SCALE
		mutable Vector3 scale = Vector3(1, 1, 1); // stale while DIRTY_EULER_SCALE
		// DIRTY_EULER_SCALE and DIRTY_LOCAL are never both set.
		mutable int dirty = DIRTY_NONE;
		Viewport *viewport = nullptr; // nearest ancestor viewport, while inside a world
		bool toplevel_active = false; // only ever true inside the tree
		bool toplevel = false; // requested
		bool inside_world = false;
		Spatial *parent = nullptr; // the direct parent when it is a Spatial, inside the tree
		List<Spatial *> children; // child spatials inside the tree, in entry order
		List<Spatial *>::Element *child_entry = nullptr; // own element of parent->children
		bool ignore_notification = false;
		bool notify_local_transform = false;
		bool notify_transform = false;
		bool visible = true;
		bool disable_scale = false;
	} data;
	SelfList<Node> pending_transform_link; // in the tree's list of pending transform notifications

	void _update_local_transform() const;
	void _refresh_euler_scale() const;
	// What follows every write of the local transform.
	void _change_notify_transform();
	void _propagate_transform_changed();
	void _propagate_visibility_changed();
	void _queue_transform_notification();

	void _enter_tree();
	void _exit_tree();
	void _enter_world();
	void _exit_world();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_transform(const Transform &p_transform);
	Transform get_transform() const;
	void set_translation(const Vector3 &p_translation);
	Vector3 get_translation() const { return data.local_transform.origin; }
	void set_rotation(const Vector3 &p_euler_rad);
	Vector3 get_rotation() const;
	void set_rotation_degrees(const Vector3 &p_euler_deg);
	Vector3 get_rotation_degrees() const;
	void set_scale(const Vector3 &p_scale);
	Vector3 get_scale() const;

	void set_global_transform(const Transform &p_transform);
	Transform get_global_transform() const;
	// The transform from this node's frame to an ancestor's (not consulting
	// top-level mode).
	Transform get_relative_transform(const Node *p_parent) const;
	void force_update_transform();

	Spatial *get_parent_spatial() const { return data.parent; }

	void set_as_toplevel(bool p_enabled);
	bool is_set_as_toplevel() const { return data.toplevel; }
	void set_disable_scale(bool p_enabled) { data.disable_scale = p_enabled; }
	bool is_scale_disabled() const { return data.disable_scale; }
	void set_ignore_transform_notification(bool p_ignore) { data.ignore_notification = p_ignore; }
	void set_notify_transform(bool p_enable) { data.notify_transform = p_enable; }
	bool is_transform_notification_enabled() const { return data.notify_transform; }
	void set_notify_local_transform(bool p_enable) { data.notify_local_transform = p_enable; }
	bool is_local_transform_notification_enabled() const { return data.notify_local_transform; }

	bool is_inside_world() const { return data.inside_world; }
	Ref<World> get_world() const;

	void set_visible(bool p_visible);
	bool is_visible() const { return data.visible; }
	void show() { set_visible(true); }
	void hide() { set_visible(false); }
	bool is_visible_in_tree() const;

	void rotate(const Vector3 &p_axis, float p_angle);
	void rotate_x(float p_angle);
	void rotate_y(float p_angle);
	void rotate_z(float p_angle);
	void rotate_object_local(const Vector3 &p_axis, float p_angle);
	void scale_object_local(const Vector3 &p_scale);
	void translate(const Vector3 &p_offset);
	void translate_object_local(const Vector3 &p_offset);
	void global_rotate(const Vector3 &p_axis, float p_angle);
	void global_scale(const Vector3 &p_scale);
	void global_translate(const Vector3 &p_offset);
	void look_at(const Vector3 &p_target, const Vector3 &p_up);
	void look_at_from_position(const Vector3 &p_pos, const Vector3 &p_target, const Vector3 &p_up);
	void orthonormalize();
	void set_identity();
	Vector3 to_local(Vector3 p_global) const;
	Vector3 to_global(Vector3 p_local) const;

	// Editor hooks: inert here.
	void set_gizmo(const Ref<SpatialGizmo> &p_gizmo) {}
	Ref<SpatialGizmo> get_gizmo() const { return Ref<SpatialGizmo>(); }
	void update_gizmo() {}
	void _update_gizmo() {}

	Spatial();
	~Spatial() override;
};

#endif // QV_SPATIAL_H
