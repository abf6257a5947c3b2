#ifndef QV_SKELETON_IK_H
#define QV_SKELETON_IK_H

// FabrikInverseKinematic: bends a chain of skeleton bones, from a root bone
// to a tip bone, so that the tip reaches a target, by forward and backward
// reaching passes over the joint positions; an optional magnet pulls the
// chain's middle joint first, choosing where it bends. A solve writes the
// result into the skeleton as persistent global-pose overrides.
//
// SkeletonIK: the node below a Skeleton that keeps a solver task for its
// chain and solves it once per idle pass while running, after the nodes
// of priority 0 (the animation players that posed the bones).

#include "core/math/transform.h"
#include "core/templates/list.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"
#include "scene/3d/skeleton.h"

class FabrikInverseKinematic {
public:
	struct EndEffector {
		int tip_bone = -1;
		Transform goal; // in skeleton space
	};

	struct ChainItem {
		// Held in a list: an item keeps its address when a sibling is added,
		// so the parent, middle and tip pointers stay valid.
		List<ChainItem> children;
		ChainItem *parent = nullptr; // not owned; null for the root item
		int bone = -1;
		SkeletonPhysicalBone *physical_bone = nullptr; // recorded only
		real_t length = 0; // to the parent's position, when the chain was built
		Transform start_pose; // the bone's global pose at the start of the solve
		Vector3 solve_position;
		Vector3 solve_direction; // unit, towards the first child

		ChainItem *find_child(int p_bone);
		ChainItem *add_child(int p_bone);
	};

	struct ChainTip {
		ChainItem *item = nullptr; // not owned
		const EndEffector *effector = nullptr; // not owned
	};

	struct Chain {
		ChainItem root_item;
		ChainItem *middle_item = nullptr; // not owned; null for a chain of one bone below the root
		Vector<ChainTip> tips;
		Vector3 magnet_goal; // skeleton space
	};

	struct Task : public RID_Data {
		Skeleton *skeleton = nullptr; // not owned; the owner keeps it alive while it solves
		int root_bone = -1;
		Vector<EndEffector> effectors; // one, in a task built here
		Chain chain;
		Transform target_global;
		real_t min_distance = 0.01;
		int max_iterations = 10; // a negative count runs no iteration
	};

private:
	static bool build_chain(Task *p_task);
	static void solve_simple(Task *p_task, bool p_solve_magnet);
	static void backward_pass(Task *p_task, bool p_solve_magnet);
	static void forward_pass(Task *p_task, bool p_solve_magnet);
	static void place_goal(Task *p_task, const Transform &p_inverse_transf, real_t p_blending);

public:
	static Task *build_task(Skeleton *p_sk, int p_root_bone, int p_tip_bone, const Transform &p_goal);
	static void delete_task(Task *p_task);
	static void set_goal(Task *p_task, const Transform &p_goal) { p_task->target_global = p_goal; }
	static void solve(Task *p_task, real_t p_blending, bool p_override_tip_basis, bool p_use_magnet, const Vector3 &p_magnet_position);
	static void update_chain(const Skeleton *p_sk, ChainItem *p_chain_item);
};

class SkeletonIK : public Node {
	QVCLASS(SkeletonIK, Node);

	StringName root_bone;
	StringName tip_bone;
	real_t interpolation = 1.0;
	Transform target;
	NodePath target_node_path_override;
	bool override_tip_basis = true;
	bool use_magnet = false;
	Vector3 magnet_position;
	real_t min_distance = 0.01;
	int max_iterations = 10;

	// Held by id: a freed skeleton or target is simply not found again.
	ObjectID skeleton_id = 0; // the parent skeleton found on entering the tree
	ObjectID target_node_cache = 0; // the Spatial the path resolved to
	FabrikInverseKinematic::Task *task = nullptr; // owned

	Skeleton *_skeleton() const;
	Transform resolve_target();
	void reload_chain();
	void reload_goal();
	void _solve_chain();

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_root_bone(const StringName &p_root_bone);
	StringName get_root_bone() const { return root_bone; }
	void set_tip_bone(const StringName &p_tip_bone);
	StringName get_tip_bone() const { return tip_bone; }
	void set_interpolation(real_t p_interpolation) { interpolation = p_interpolation; }
	real_t get_interpolation() const { return interpolation; }
	void set_target_transform(const Transform &p_target);
	const Transform &get_target_transform() const { return target; }
	void set_target_node(const NodePath &p_node);
	NodePath get_target_node() const { return target_node_path_override; }
	void set_override_tip_basis(bool p_override) { override_tip_basis = p_override; }
	bool is_override_tip_basis() const { return override_tip_basis; }
	void set_use_magnet(bool p_use) { use_magnet = p_use; }
	bool is_using_magnet() const { return use_magnet; }
	void set_magnet_position(const Vector3 &p_position) { magnet_position = p_position; }
	const Vector3 &get_magnet_position() const { return magnet_position; }
	void set_min_distance(real_t p_dist) { min_distance = p_dist; }
	real_t get_min_distance() const { return min_distance; }
	void set_max_iterations(int p_iterations) { max_iterations = p_iterations; }
	int get_max_iterations() const { return max_iterations; }

	Skeleton *get_parent_skeleton() const { return _skeleton(); }
	bool is_running();
	void start(bool p_one_time = false);
	void stop();

	SkeletonIK();
	~SkeletonIK() override;
};

#endif // QV_SKELETON_IK_H
