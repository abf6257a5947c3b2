#ifndef QV_SKELETON_H
#define QV_SKELETON_H

// Skeleton: a 3D node with an ordered list of bones. Each bone has a
// unique name, an optional parent, a rest, an animated pose, an optional
// custom pose and an optional global-pose override; once per flush of the
// message queue (or at once when a global pose is read while one is
// pending) the skeleton computes every bone's pose in skeleton space, in
// an order that puts parents first, moves the nodes bound to the bones and
// pushes the poses to its skin bindings before it emits "skeleton_updated".
// Bones are stored in scenes as the dynamic properties "bones/<i>/<key>".
//
// SkinReference: the live binding of one Skin to one skeleton, shared by
// every mesh instance that registers the same skin; it owns the rendering
// server skeleton the instances attach.
//
// SkeletonPhysicalBone: what the skeleton asks of the physics body bound
// to one of its bones (the physical bone nodes implement it).

#include "core/math/transform.h"
#include "core/object/reference.h"
#include "core/templates/list.h"
#include "core/templates/rid.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "scene/3d/spatial.h"

class Skeleton;
class Skin;

class SkeletonPhysicalBone {
public:
	virtual int get_bone_id() const = 0;
	virtual bool get_simulate_physics() const = 0;
	virtual void _set_simulate_physics_flag(bool p_simulate) = 0;
	virtual bool is_static_body() const = 0;
	virtual void _set_static_body_flag(bool p_static) = 0;
	// Re-derives the body's mode from the two flags.
	virtual void _reset_physics_simulation_state() = 0;
	// Rebuilds the joint to the skeleton's physical bone parent of its bone.
	virtual void _reload_joint() = 0;

protected:
	virtual ~SkeletonPhysicalBone() {}
};

class SkinReference : public Reference {
	QVCLASS(SkinReference, Reference);

	friend class Skeleton;

	Skeleton *owner_skeleton = nullptr; // null once the skeleton is gone
	RID skeleton_rid; // owned: the rendering-server skeleton
	Ref<Skin> skin;
	uint32_t allocated_binds = 0; // bones allocated in the server skeleton
	// The skeleton's bones_version the binds were matched for; 0 matches
	// again at the next update (a version is never 0).
	uint64_t resolved_version = 0;
	Vector<uint32_t> bind_bones; // per bind, the bone driving it

	void _skin_changed();
	// Matches the binds if needed and pushes one transform per bind.
	void _update(int len);

protected:
	static void _bind_methods();

public:
	RID get_skeleton() const { return skeleton_rid; }
	Ref<Skin> get_skin() const;
	Skeleton *get_skeleton_node() const { return owner_skeleton; }

	SkinReference();
	~SkinReference() override;
};

class Skeleton : public Spatial {
	QVCLASS(Skeleton, Spatial);

	friend class SkinReference;

public:
	enum {
		NOTIFICATION_UPDATE_SKELETON = 50,
	};

	// One bone; public only so that the bone list may hold it.
	struct Bone {
		String name;
		bool enabled = true; // false: the pose and custom pose are ignored
		int parent = -1; // -1 for a root; may be out of range until the next ordering
		int order_index = 0; // position in process_order, set by the ordering
		bool rest_disabled = false;
		Transform rest;
		Transform pose; // relative to the rest
		Transform global_pose; // in skeleton space, computed by the update
		bool custom_pose_enabled = false; // custom_pose differs from identity
		Transform custom_pose; // between the rest and the pose
		float override_amount = 0;
		bool override_reset = false; // one-shot: the amount drops to 0 after an update
		Transform override_pose;
		SkeletonPhysicalBone *physical_bone = nullptr;
		SkeletonPhysicalBone *parent_physical_bone = nullptr;
		List<ObjectID> bound_nodes; // in binding order, no duplicates
	};

private:
	Set<SkinReference *> skin_refs; // not owned; the bindings' holders keep them alive
	Vector<Bone> bones;
	Vector<int> process_order; // bone indices, parents first unless the parents are cyclic
	bool order_dirty = true;
	bool update_queued = false; // an update notification is queued and has not run
	uint64_t bones_version = 1; // grows when bones are added or cleared

	void _make_dirty();
	void _update_process_order();
	void _update_skeleton();
	Array _get_bound_child_nodes_to_bone(int p_bone) const;
	// Parses "bones/<index>/<key>"; false for another name.
	static bool _parse_bone_property(const String &p_name, int *r_index, String *r_key);

	SkeletonPhysicalBone *_get_physical_bone_parent(int p_bone);
	void _rebuild_physical_bones_cache();
	void _physical_bones_start_simulation_bind(const Array &p_bones) { physical_bones_start_simulation_on(p_bones); }

protected:
	bool _get(const StringName &p_path, Variant &r_ret) const;
	bool _set(const StringName &p_path, const Variant &p_value);
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void add_bone(const String &p_name);
	int find_bone(const String &p_name) const;
	String get_bone_name(int p_bone) const;
	int get_bone_count() const { return bones.size(); }
	int get_bone_parent(int p_bone) const;
	void set_bone_parent(int p_bone, int p_parent);
	void unparent_bone_and_rest(int p_bone);
	void set_bone_rest(int p_bone, const Transform &p_rest);
	Transform get_bone_rest(int p_bone) const;
	void set_bone_disable_rest(int p_bone, bool p_disable);
	bool is_bone_rest_disabled(int p_bone) const;
	void set_bone_enabled(int p_bone, bool p_enabled);
	bool is_bone_enabled(int p_bone) const;
	void set_bone_pose(int p_bone, const Transform &p_pose);
	Transform get_bone_pose(int p_bone) const;
	void set_bone_custom_pose(int p_bone, const Transform &p_custom_pose);
	Transform get_bone_custom_pose(int p_bone) const;
	void set_bone_global_pose_override(int p_bone, const Transform &p_pose, float p_amount, bool p_persistent = false);
	void clear_bones_global_pose_override();
	// Runs a pending update first.
	Transform get_bone_global_pose(int p_bone) const;
	void clear_bones();
	void localize_rests();

	void bind_child_node_to_bone(int p_bone, Node *p_node);
	void unbind_child_node_from_bone(int p_bone, Node *p_node);
	void get_bound_child_nodes_to_bone(int p_bone, List<Node *> *p_bound) const;

	// The binding of the skin to this skeleton, shared by everyone who asks
	// for the same skin; a null skin gets one built from the rests.
	Ref<SkinReference> register_skin(const Ref<Skin> &p_skin);
	uint64_t get_bones_version() const { return bones_version; }

	void bind_physical_bone_to_bone(int p_bone, SkeletonPhysicalBone *p_physical_bone);
	void unbind_physical_bone_from_bone(int p_bone);
	SkeletonPhysicalBone *get_physical_bone(int p_bone);
	SkeletonPhysicalBone *get_physical_bone_parent(int p_bone);
	void physical_bones_stop_simulation();
	void physical_bones_start_simulation_on(const Array &p_bones);
	void physical_bones_add_collision_exception(RID p_exception);
	void physical_bones_remove_collision_exception(RID p_exception);

	Skeleton();
	~Skeleton() override;
};

// A name, transforms, pointers and a list head: movable by memcpy.
DECLARE_RELOCATABLE(Skeleton::Bone)

#endif // QV_SKELETON_H
