/*
 * Solves a bone chain by moving joint positions first and turning the bones afterwards. SkeletonIK
 * finds its skeleton by id, rebuilds its task when a bone name or its place in the tree changes,
 * and hands the task to the static solver functions. A solve places the goal, refreshes the joints
 * from the current poses, runs the optional magnet pass and then the tip pass, and writes one pose
 * per joint. The passes share solve_position and solve_direction in the chain items, so that order
 * has to be kept. Without a task, solving does nothing.
 */
#include "scene/animation/skeleton_ik.h"

#include "core/object/class_db.h"

#include <cmath>

// ---- Chain items -------------------------------------------------------------------

FabrikInverseKinematic::ChainItem *FabrikInverseKinematic::ChainItem::find_child(int p_bone) {
	for (List<ChainItem>::Element *E = children.front(); E; E = E->next()) {
		if (E->get().bone == p_bone) {
			return &E->get();
		}
	}
	return nullptr;
}

// Appends an empty item first and fills it in place, because the parent pointers of later items
// must refer to the element stored in the list, not to a temporary.
FabrikInverseKinematic::ChainItem *FabrikInverseKinematic::ChainItem::add_child(int p_bone) {
	ChainItem &child = children.push_back(ChainItem())->get();
	child.bone = p_bone;
	child.parent = this;
	return &child;
}

// ---- Building ------------------------------------------------------------------------

// The bones from the tip up to (not including) the root; a parent chain
// that never comes down to the root's index within the bone count is a
// cycle and builds nothing.
bool FabrikInverseKinematic::build_chain(Task *p_task) {
	ERR_FAIL_COND_V(-1 == p_task->root_bone, false);
	Skeleton *sk = p_task->skeleton;
	Chain &chain = p_task->chain;
	chain.tips.resize(p_task->effectors.size());
	chain.root_item.bone = p_task->root_bone;
	chain.root_item.start_pose = sk->get_bone_global_pose(p_task->root_bone);
	chain.root_item.solve_position = chain.root_item.start_pose.origin;
	chain.root_item.physical_bone = sk->get_physical_bone(p_task->root_bone);
	chain.middle_item = nullptr;
	const int bone_count = sk->get_bone_count();
	Vector<int> chain_ids;
	chain_ids.resize(bone_count);

	// Only the first effector taken, the last one, is built.
	const int x = p_task->effectors.size() - 1;
	if (x < 0) {
		return true;
	}
	const EndEffector *ee = &p_task->effectors[x];
	// The walk below goes by index, so the root must have a lower index than the tip. A tip of -1
	// fails here too, for instance against root 0.
	ERR_FAIL_COND_V(p_task->root_bone >= ee->tip_bone, false);
	ERR_FAIL_INDEX_V(ee->tip_bone, p_task->skeleton->get_bone_count(), false);

	int sub_chain_size = 0;
	// Collects ids from the tip upwards and ends at the first index not above the root's. With
	// root 2 and parents 7 to 5 to 2 it stores 7, 5.
	for (int chain_sub_tip = ee->tip_bone; chain_sub_tip > p_task->root_bone;) {
		ERR_FAIL_COND_V_MSG(sub_chain_size >= bone_count, false, "The bone parents of the chain form a cycle.");
		chain_ids.write[sub_chain_size++] = chain_sub_tip;
		chain_sub_tip = sk->get_bone_parent(chain_sub_tip);
	}
	// Index 0 is the tip. Four bones give 2, the second bone below the root; three give 1, also
	// the second; one gives 0, which stands for no middle joint.
	const int middle_chain_item_id = int(double(sub_chain_size) * 0.5);

	ChainItem *sub_chain = &chain.root_item;
	for (int i = sub_chain_size - 1; 0 <= i; --i) {
		ChainItem *child_ci = sub_chain->find_child(chain_ids[i]);
		if (!child_ci) {
			child_ci = sub_chain->add_child(chain_ids[i]);
			child_ci->physical_bone = sk->get_physical_bone(child_ci->bone);
			child_ci->start_pose = sk->get_bone_global_pose(child_ci->bone);
			child_ci->solve_position = child_ci->start_pose.origin;
			child_ci->length = (child_ci->solve_position - sub_chain->solve_position).length();
		}
		sub_chain = child_ci;
		if (middle_chain_item_id == i) {
			chain.middle_item = child_ci;
		}
	}
	// With one bone the loop matched index 0 and took the tip as the middle; dropping it keeps the
	// magnet from pulling the tip itself.
	if (!middle_chain_item_id) {
		chain.middle_item = nullptr;
	}
	chain.tips.write[x].item = sub_chain;
	// Points into the task's own effector list. place_goal writes the goal through that list and
	// the passes read it through this pointer, so the list must not be reallocated after the
	// build.
	chain.tips.write[x].effector = ee;
	return true;
}

// The caller owns the returned task and frees it with delete_task. A chain that cannot be built
// gives null, and the half-filled task is freed here.
FabrikInverseKinematic::Task *FabrikInverseKinematic::build_task(Skeleton *p_sk, int p_root_bone, int p_tip_bone, const Transform &p_goal) {
	Task *task = memnew(Task);
	task->skeleton = p_sk;
	task->root_bone = p_root_bone;
	EndEffector ee;
	ee.tip_bone = p_tip_bone;
	task->effectors.push_back(ee);
	task->target_global = p_goal;
	if (!build_chain(task)) {
		memdelete(task);
		return nullptr;
	}
	return task;
}

void FabrikInverseKinematic::delete_task(Task *p_task) {
	memdelete(p_task);
}

// ---- Solving ------------------------------------------------------------------------

void FabrikInverseKinematic::update_chain(const Skeleton *p_sk, ChainItem *p_chain_item) {
	p_chain_item->start_pose = p_sk->get_bone_global_pose(p_chain_item->bone);
	p_chain_item->solve_position = p_chain_item->start_pose.origin;
	for (List<ChainItem>::Element *E = p_chain_item->children.front(); E; E = E->next()) {
		update_chain(p_sk, &E->get());
	}
}

void FabrikInverseKinematic::backward_pass(Task *p_task, bool p_solve_magnet) {
	Chain &chain = p_task->chain;
	if (p_solve_magnet && !chain.middle_item) {
		return;
	}
	ChainItem *sub_chain_tip;
	Vector3 goal;
	if (p_solve_magnet) {
		sub_chain_tip = chain.middle_item;
		goal = chain.magnet_goal;
	} else {
		sub_chain_tip = chain.tips[0].item;
		goal = chain.tips[0].effector->goal.origin;
	}
	// Puts a joint on the goal, then makes the parent's goal the point one bone length away
	// towards the parent's old position. With joints at x = 0, 1, 2 and a goal at 3, the tip goes
	// to 3, the middle to 2 and the root to 1.
	while (sub_chain_tip) {
		sub_chain_tip->solve_position = goal;
		if (sub_chain_tip->parent) {
			const Vector3 look_parent = (sub_chain_tip->parent->solve_position - sub_chain_tip->solve_position).normalized();
			goal = sub_chain_tip->solve_position + (look_parent * sub_chain_tip->length);
		}
		sub_chain_tip = sub_chain_tip->parent;
	}
}

// The root never moves.
void FabrikInverseKinematic::forward_pass(Task *p_task, bool p_solve_magnet) {
	Chain &chain = p_task->chain;
	if (p_solve_magnet && !chain.middle_item) {
		return;
	}
	ChainItem *origin = &chain.root_item;
	// backward_pass may have dragged the root away; it goes back to its pose before the lengths
	// are laid out from it.
	origin->solve_position = origin->start_pose.origin;
	while (!origin->children.empty()) {
		ChainItem &child = origin->children.front()->get();
		// Kept in the item as well, since solve turns the bone by this direction after the last
		// pass.
		origin->solve_direction = (child.solve_position - origin->solve_position).normalized();
		// The middle joint's own direction is already refreshed; the joints below it keep their
		// positions for the tip pass to pull in.
		if (p_solve_magnet && origin == chain.middle_item) {
			break;
		}
		child.solve_position = origin->solve_position + (origin->solve_direction * child.length);
		origin = &child;
	}
}

// Ends close enough, when an iteration changes the distance by at most
// 0.005, or when the iterations are used up. The distance measures the tip
// against its goal also in the magnet pass, which never moves the tip.
void FabrikInverseKinematic::solve_simple(Task *p_task, bool p_solve_magnet) {
	real_t distance_to_goal = 1e4;
	real_t previous_distance_to_goal = 1e4;
	int can_solve = MAX(0, p_task->max_iterations);
	// Written as a negated less-than, so a NaN threshold also returns, as does one of 10000 or
	// more.
	if (!(p_task->min_distance < 1e4)) {
		return;
	}
	while (can_solve != 0) {
		backward_pass(p_task, p_solve_magnet);
		forward_pass(p_task, p_solve_magnet);
		const Chain &chain = p_task->chain;
		distance_to_goal = (chain.tips[0].item->solve_position - chain.tips[0].effector->goal.origin).length();
		if (distance_to_goal <= p_task->min_distance) {
			break;
		}
		can_solve--;
		// A goal out of reach ends here: with joints at 0, 1, 2 and a goal at 3 the distance is 1
		// after the first iteration and 1 after the second. The magnet pass leaves the tip still
		// and stops the same way.
		if (double(Math::abs(previous_distance_to_goal - distance_to_goal)) <= 0.005) {
			break;
		}
		if (can_solve == 0) {
			break;
		}
		previous_distance_to_goal = distance_to_goal;
	}
}

void FabrikInverseKinematic::place_goal(Task *p_task, const Transform &p_inverse_transf, real_t p_blending) {
	EndEffector &ee = p_task->effectors.write[0];
	// The target is stored in global space and the joints are solved in skeleton space, so it is
	// converted at each solve, which also follows a skeleton that has moved.
	const Transform target = p_inverse_transf * p_task->target_global;
	if (p_blending < 0.99f) {
		// Blending happens on the goal, not on the finished pose: 0.25 sets it a quarter of the
		// way from the tip's current pose to the target. From 0.99 up the target is taken whole.
		ee.goal = p_task->skeleton->get_bone_global_pose(ee.tip_bone).interpolate_with(target, p_blending);
	} else {
		ee.goal = target;
	}
}

void FabrikInverseKinematic::solve(Task *p_task, real_t p_blending, bool p_override_tip_basis, bool p_use_magnet, const Vector3 &p_magnet_position) {
	Skeleton *sk = p_task->skeleton;
	Chain &chain = p_task->chain;
	if (chain.tips.empty() || !chain.tips[0].item) {
		return;
	}
	// A weight of 0 releases what the last solve wrote on this bone; it has to come before
	// place_goal and update_chain read the poses.
	sk->set_bone_global_pose_override(chain.root_item.bone, Transform(), 0.0, true);
	if (chain.middle_item) {
		sk->set_bone_global_pose_override(chain.middle_item->bone, Transform(), 0.0, true);
	}
	for (int i = 0; i < chain.tips.size(); i++) {
		sk->set_bone_global_pose_override(chain.tips[i].item->bone, Transform(), 0.0, true);
	}

	const Transform skeleton_global = sk->get_global_transform();
	Transform inverse = skeleton_global.affine_inverse();
	inverse.scale(skeleton_global.basis.get_scale());
	place_goal(p_task, inverse, p_blending);

	update_chain(sk, &chain.root_item);
	if (p_use_magnet && chain.middle_item) {
		chain.magnet_goal = chain.middle_item->start_pose.origin.linear_interpolate(p_magnet_position, p_blending);
		// Runs first, so that the tip pass starts from a chain already bent towards the magnet.
		solve_simple(p_task, true);
	}
	solve_simple(p_task, false);

	// Each joint turns its start basis by the turn of its direction; the
	// tip takes (or composes) the goal's orientation.
	for (ChainItem *ci = &chain.root_item; ci;) {
		Transform new_bone_pose(ci->start_pose);
		new_bone_pose.origin = ci->solve_position;
		if (!ci->children.empty()) {
			const ChainItem &child = ci->children.front()->get();
			// The turn is measured between the bone's direction in the start pose and the solved
			// one. From +x to +y the axis is +z and the angle a quarter turn.
			const Vector3 initial_ori = (child.start_pose.origin - ci->start_pose.origin).normalized();
			const Vector3 rot_axis = initial_ori.cross(ci->solve_direction).normalized();
			if (rot_axis != Vector3()) {
				// Rounding can push the dot product of two unit vectors slightly past 1, where
				// acos gives NaN.
				const real_t rot_angle = Math::acos(CLAMP(initial_ori.dot(ci->solve_direction), real_t(-1), real_t(1)));
				new_bone_pose.basis = new_bone_pose.basis.rotated(rot_axis, rot_angle);
			}
		} else if (p_override_tip_basis) {
			new_bone_pose.basis = chain.tips[0].effector->goal.basis;
		} else {
			new_bone_pose.basis = new_bone_pose.basis * chain.tips[0].effector->goal.basis;
		}
		// Orthonormalizing removes scale together with rounding drift, so the bone's scale is put
		// back from its current pose.
		new_bone_pose.basis.orthonormalize();
		new_bone_pose.basis.scale(sk->get_bone_global_pose(ci->bone).basis.get_scale());
		// Written at full weight, because the blend factor already went into the goal and the
		// magnet.
		sk->set_bone_global_pose_override(ci->bone, new_bone_pose, 1.0, true);
		ci = ci->children.empty() ? nullptr : &ci->children.front()->get();
	}
}

// ---- SkeletonIK -----------------------------------------------------------------------

SkeletonIK::SkeletonIK() {
}

SkeletonIK::~SkeletonIK() {
	if (task) {
		FabrikInverseKinematic::delete_task(task);
		task = nullptr;
	}
}

Skeleton *SkeletonIK::_skeleton() const {
	return skeleton_id ? Object::cast_to<Skeleton>(ObjectDB::get_instance(skeleton_id)) : nullptr;
}

void SkeletonIK::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "root_bone" && p_property.name != "tip_bone") {
		return;
	}
	Skeleton *sk = _skeleton();
	if (!sk) {
		p_property.hint = PROPERTY_HINT_NONE;
		p_property.hint_string = "";
		return;
	}
	String names("--,");
	// The first name follows the comma already in the prefix, so bones hip and knee give
	// --,hip,knee.
	for (int i = 0; i < sk->get_bone_count(); i++) {
		if (i > 0) {
			names += ",";
		}
		names += sk->get_bone_name(i);
	}
	p_property.hint = PROPERTY_HINT_ENUM;
	p_property.hint_string = names;
}

void SkeletonIK::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Skeleton *sk = Object::cast_to<Skeleton>(get_parent());
			// Only a direct parent counts. The id must be set before reload_chain, which finds the
			// skeleton through it.
			skeleton_id = sk ? sk->get_instance_id() : 0;
			set_process_priority(1);
			reload_chain();
		} break;
		case NOTIFICATION_INTERNAL_PROCESS:
			_solve_chain();
			break;
		case NOTIFICATION_EXIT_TREE:
			reload_chain();
			break;
		default:
			break;
	}
}

void SkeletonIK::set_root_bone(const StringName &p_root_bone) {
	root_bone = p_root_bone;
	reload_chain();
}

void SkeletonIK::set_tip_bone(const StringName &p_tip_bone) {
	tip_bone = p_tip_bone;
	reload_chain();
}

void SkeletonIK::set_target_transform(const Transform &p_target) {
	target = p_target;
	reload_goal();
}

void SkeletonIK::set_target_node(const NodePath &p_node) {
	target_node_path_override = p_node;
	target_node_cache = 0;
	reload_goal();
}

bool SkeletonIK::is_running() {
	return is_processing_internal();
}

void SkeletonIK::start(bool p_one_time) {
	if (p_one_time) {
		// A single solve also ends a continuous run, and it happens inside this call rather than
		// at the next pass.
		set_process_internal(false);
		_solve_chain();
	} else {
		set_process_internal(true);
	}
}

void SkeletonIK::stop() {
	set_process_internal(false);
}

// A target path that did not resolve is tried again only when the chain
// or the target is set again.
Transform SkeletonIK::resolve_target() {
	if (!target_node_cache && !target_node_path_override.is_empty()) {
		Spatial *node = Object::cast_to<Spatial>(get_node(target_node_path_override));
		target_node_cache = node ? node->get_instance_id() : 0;
	}
	Spatial *node = target_node_cache ? Object::cast_to<Spatial>(ObjectDB::get_instance(target_node_cache)) : nullptr;
	return node ? node->get_global_transform() : target;
}

void SkeletonIK::reload_chain() {
	// Freed before the skeleton is looked up, so that an early return leaves null rather than a
	// task for an old skeleton.
	if (task) {
		FabrikInverseKinematic::delete_task(task);
		task = nullptr;
	}
	Skeleton *sk = _skeleton();
	if (!sk) {
		return;
	}
	task = FabrikInverseKinematic::build_task(sk, sk->find_bone(root_bone), sk->find_bone(tip_bone), resolve_target());
	if (task) {
		task->max_iterations = max_iterations;
		task->min_distance = min_distance;
	}
}

void SkeletonIK::reload_goal() {
	if (!task) {
		return;
	}
	FabrikInverseKinematic::set_goal(task, resolve_target());
}

// The task points at the skeleton it was built for; it solves only while
// that skeleton lives.
void SkeletonIK::_solve_chain() {
	if (!task || !_skeleton()) {
		return;
	}
	// A node may have moved since the last pass, so its transform is read again; a fixed target
	// was already handed over by its setter.
	if (target_node_cache) {
		reload_goal();
	}
	if (interpolation > 0.01f) {
		FabrikInverseKinematic::solve(task, interpolation, override_tip_basis, use_magnet, magnet_position);
	}
}

void SkeletonIK::_bind_methods() {
	ClassDB::bind_method("set_root_bone", &SkeletonIK::set_root_bone);
	ClassDB::bind_method("get_root_bone", &SkeletonIK::get_root_bone);
	ClassDB::bind_method("set_tip_bone", &SkeletonIK::set_tip_bone);
	ClassDB::bind_method("get_tip_bone", &SkeletonIK::get_tip_bone);
	ClassDB::bind_method("set_interpolation", &SkeletonIK::set_interpolation);
	ClassDB::bind_method("get_interpolation", &SkeletonIK::get_interpolation);
	ClassDB::bind_method("set_target_transform", &SkeletonIK::set_target_transform);
	ClassDB::bind_method("get_target_transform", &SkeletonIK::get_target_transform);
	ClassDB::bind_method("set_target_node", &SkeletonIK::set_target_node);
	ClassDB::bind_method("get_target_node", &SkeletonIK::get_target_node);
	ClassDB::bind_method("set_override_tip_basis", &SkeletonIK::set_override_tip_basis);
	ClassDB::bind_method("is_override_tip_basis", &SkeletonIK::is_override_tip_basis);
	ClassDB::bind_method("set_use_magnet", &SkeletonIK::set_use_magnet);
	ClassDB::bind_method("is_using_magnet", &SkeletonIK::is_using_magnet);
	ClassDB::bind_method("set_magnet_position", &SkeletonIK::set_magnet_position);
	ClassDB::bind_method("get_magnet_position", &SkeletonIK::get_magnet_position);
	ClassDB::bind_method("get_parent_skeleton", &SkeletonIK::get_parent_skeleton);
	ClassDB::bind_method("is_running", &SkeletonIK::is_running);
	ClassDB::bind_method("set_min_distance", &SkeletonIK::set_min_distance);
	ClassDB::bind_method("get_min_distance", &SkeletonIK::get_min_distance);
	ClassDB::bind_method("set_max_iterations", &SkeletonIK::set_max_iterations);
	ClassDB::bind_method("get_max_iterations", &SkeletonIK::get_max_iterations);
	ClassDB::bind_method("start", &SkeletonIK::start, false);
	ClassDB::bind_method("stop", &SkeletonIK::stop);

	// The two bone names are plain strings here; _validate_property turns them into a list once a
	// skeleton is known.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "root_bone"), "set_root_bone", "get_root_bone");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "tip_bone"), "set_tip_bone", "get_tip_bone");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "interpolation", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_interpolation", "get_interpolation");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "target"), "set_target_transform", "get_target_transform");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "override_tip_basis"), "set_override_tip_basis", "is_override_tip_basis");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_magnet"), "set_use_magnet", "is_using_magnet");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "magnet"), "set_magnet_position", "get_magnet_position");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "target_node"), "set_target_node", "get_target_node");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_distance"), "set_min_distance", "get_min_distance");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_iterations"), "set_max_iterations", "get_max_iterations");
}
