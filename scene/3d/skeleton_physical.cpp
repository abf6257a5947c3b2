// The skeleton's side of ragdolls: the physical bone bound to each bone,
// the cached nearest ancestor bone's physical bone (what each physical bone
// joints itself to), and the walks that start and stop the simulation and
// add collision exceptions below the skeleton.

#include "scene/3d/physics_sides.h"
#include "scene/3d/skeleton.h"
#include "servers/physics_server.h"

// Parent links that loop are bounded by the bone count. A parent index
// past the bones (set_bone_parent stores it as given until the next
// ordering) is not read: the walk continues from it at once, and the
// guard of the next pass reports it, where reading its fields first
// would read past the bone list.
SkeletonPhysicalBone *Skeleton::_get_physical_bone_parent(int p_bone) {
	for (int steps = 0; steps <= bones.size(); steps++) {
		ERR_FAIL_INDEX_V(p_bone, bones.size(), nullptr);
		const int parent = bones[p_bone].parent;
		if (parent < 0) {
			return nullptr;
		}
		if (parent >= bones.size()) {
			p_bone = parent;
			continue;
		}
		if (bones[parent].physical_bone) {
			return bones[parent].physical_bone;
		}
		if (bones[parent].parent_physical_bone) {
			return bones[parent].parent_physical_bone;
		}
		p_bone = parent;
	}
	return nullptr;
}

// A physical bone's joint is rebuilt when its parent body changed; that
// may reach back into the skeleton, so each bone is read again by index.
void Skeleton::_rebuild_physical_bones_cache() {
	for (int i = 0; i < bones.size(); i++) {
		SkeletonPhysicalBone *parent_pb = _get_physical_bone_parent(i);
		if (i >= bones.size()) {
			break;
		}
		if (parent_pb != bones[i].parent_physical_bone) {
			bones.write[i].parent_physical_bone = parent_pb;
			if (bones[i].physical_bone) {
				bones[i].physical_bone->_reload_joint();
			}
		}
	}
}

void Skeleton::bind_physical_bone_to_bone(int p_bone, SkeletonPhysicalBone *p_physical_bone) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	ERR_FAIL_COND(bones[p_bone].physical_bone);
	bones.write[p_bone].physical_bone = p_physical_bone;
	_rebuild_physical_bones_cache();
}

void Skeleton::unbind_physical_bone_from_bone(int p_bone) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones.write[p_bone].physical_bone = nullptr;
	_rebuild_physical_bones_cache();
}

SkeletonPhysicalBone *Skeleton::get_physical_bone(int p_bone) {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), nullptr);
	return bones[p_bone].physical_bone;
}

SkeletonPhysicalBone *Skeleton::get_physical_bone_parent(int p_bone) {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), nullptr);
	if (bones[p_bone].parent_physical_bone) {
		return bones[p_bone].parent_physical_bone;
	}
	return _get_physical_bone_parent(p_bone);
}

// Whether p_bone is one of the simulated bones or lies below one; a broken
// parent link counts as no match.
static bool _pb_is_simulated(const Skeleton *p_skeleton, int p_bone, const Vector<int> &p_sim_bones) {
	for (int i = p_sim_bones.size() - 1; i >= 0; i--) {
		int bone = p_bone;
		for (int steps = 0; bone != -1 && steps <= p_skeleton->get_bone_count(); steps++) {
			if (p_sim_bones[i] == bone) {
				return true;
			}
			bone = p_skeleton->get_bone_parent(bone);
		}
	}
	return false;
}

// Depth first, the children from the last to the first, each before the
// node itself.
static void _pb_start_simulation(const Skeleton *p_skeleton, Node *p_node, const Vector<int> &p_sim_bones) {
	for (int i = p_node->get_child_count() - 1; i >= 0; i--) {
		if (i < p_node->get_child_count()) {
			_pb_start_simulation(p_skeleton, p_node->get_child(i), p_sim_bones);
		}
	}
	SkeletonPhysicalBone *pb = dynamic_cast<SkeletonPhysicalBone *>(p_node);
	if (!pb) {
		return;
	}
	Spatial *spatial = Object::cast_to<Spatial>(p_node);
	const bool simulated = _pb_is_simulated(p_skeleton, pb->get_bone_id(), p_sim_bones);
	if (!pb->get_simulate_physics()) {
		pb->_set_simulate_physics_flag(true);
		pb->_reset_physics_simulation_state();
	}
	pb->_set_static_body_flag(!simulated);
	if (spatial) {
		spatial->set_as_toplevel(simulated);
	}
	pb->_reset_physics_simulation_state();
}

void Skeleton::physical_bones_start_simulation_on(const Array &p_bones) {
	Vector<int> sim_bones;
	if (p_bones.size() <= 0) {
		sim_bones.push_back(0); // bone 0 and everything below it
	} else {
		for (int i = p_bones.size() - 1; i >= 0; i--) {
			if (p_bones[i].get_type() == Variant::STRING) {
				const int bone_id = find_bone(p_bones[i]);
				if (bone_id != -1) {
					sim_bones.push_back(bone_id);
				}
			}
		}
	}
	_pb_start_simulation(this, this, sim_bones);
}

static void _pb_stop_simulation(Node *p_node) {
	for (int i = p_node->get_child_count() - 1; i >= 0; i--) {
		if (i < p_node->get_child_count()) {
			_pb_stop_simulation(p_node->get_child(i));
		}
	}
	SkeletonPhysicalBone *pb = dynamic_cast<SkeletonPhysicalBone *>(p_node);
	if (!pb) {
		return;
	}
	if (pb->get_simulate_physics()) {
		pb->_set_simulate_physics_flag(false);
		pb->_reset_physics_simulation_state();
	}
	pb->_set_static_body_flag(false);
	if (Spatial *spatial = Object::cast_to<Spatial>(p_node)) {
		spatial->set_as_toplevel(true);
	}
	pb->_reset_physics_simulation_state();
}

void Skeleton::physical_bones_stop_simulation() {
	_pb_stop_simulation(this);
}

static void _physical_bones_add_remove_collision_exception(bool p_add, Node *p_node, RID p_exception) {
	for (int i = p_node->get_child_count() - 1; i >= 0; i--) {
		if (i < p_node->get_child_count()) {
			_physical_bones_add_remove_collision_exception(p_add, p_node->get_child(i), p_exception);
		}
	}
	const CollisionObjectSide *co = dynamic_cast<const CollisionObjectSide *>(p_node);
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!co || !ps) {
		return;
	}
	if (p_add) {
		ps->body_add_collision_exception(co->get_rid(), p_exception);
	} else {
		ps->body_remove_collision_exception(co->get_rid(), p_exception);
	}
}

void Skeleton::physical_bones_add_collision_exception(RID p_exception) {
	_physical_bones_add_remove_collision_exception(true, this, p_exception);
}

void Skeleton::physical_bones_remove_collision_exception(RID p_exception) {
	_physical_bones_add_remove_collision_exception(false, this, p_exception);
}
