/*
 * Keeps the set of collision objects in one simulation space and turns broad-phase overlaps into
 * constraints. The constructor hands the broad phase two callbacks with the space as user data:
 * one builds a constraint when two shapes start to overlap, the other destroys it when they part,
 * and both keep the pair count in step. A body query filters broad-phase hits in place, in result
 * arrays that belong to the space. The rest stores solver and sleep parameters, some of them first
 * read from project settings.
 */
#include "servers/physics/space_sw.h"

#include "core/config/project_settings.h"
#include "servers/physics/area_pair_sw.h"
#include "servers/physics/body_pair_sw.h"

// Records membership only; the broad phase is not touched here. Adding an object twice is reported
// and changes nothing, as is removing one that is absent.
void SpaceSW::add_object(CollisionObjectSW *p_object) {
	ERR_FAIL_COND(objects.has(p_object));
	objects.insert(p_object);
}

void SpaceSW::remove_object(CollisionObjectSW *p_object) {
	ERR_FAIL_COND(!objects.has(p_object));
	objects.erase(p_object);
}

// The pointer returned here comes back as p_data in _broadphase_unpair; null marks a pair whose
// masks do not match.
void *SpaceSW::_broadphase_pair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_self) {
	if (!A->test_collision_mask(B)) {
		return nullptr;
	}
	// An area always comes first; two objects of one kind keep their order.
	if (A->get_kind() > B->get_kind()) {
		SWAP(A, B);
		// Each subindex must travel with its object. A body's shape 2 against an area's shape 0
		// becomes area 0, body 2.
		SWAP(p_subindex_A, p_subindex_B);
	}
	SpaceSW *self = static_cast<SpaceSW *>(p_self);
	// Counted only past the mask test, so the unpair callback, which skips null data, takes off
	// exactly what was added.
	self->collision_pairs++;

	if (A->get_kind() == CollisionObjectSW::KIND_AREA) {
		AreaSW *area = static_cast<AreaSW *>(A);
		if (B->get_kind() == CollisionObjectSW::KIND_AREA) {
			AreaSW *area_b = static_cast<AreaSW *>(B);
			return memnew_allocator(Area2PairSW(area_b, p_subindex_B, area, p_subindex_A), PooledAllocatorSW);
		}
		BodySW *body = static_cast<BodySW *>(B);
		return memnew_allocator(AreaPairSW(body, p_subindex_B, area, p_subindex_A), PooledAllocatorSW);
	}
	// A has the lower kind and is no area, so B is none either and both casts hold.
	return memnew_allocator(BodyPairSW(static_cast<BodySW *>(A), p_subindex_A, static_cast<BodySW *>(B), p_subindex_B), PooledAllocatorSW);
}

void SpaceSW::_broadphase_unpair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_data, void *p_self) {
	if (!p_data) {
		return; // a refused pair
	}
	SpaceSW *self = static_cast<SpaceSW *>(p_self);
	self->collision_pairs--;
	ConstraintSW *c = static_cast<ConstraintSW *>(p_data);
	// Whichever pair class was built, it is freed through its ConstraintSW base, with the same
	// allocator that made it.
	memdelete_allocator<ConstraintSW, PooledAllocatorSW>(c);
}

// Returns how many hits remain at the front of the space's result arrays, in no particular order.
// The next query that uses these arrays overwrites them.
int SpaceSW::_cull_aabb_for_body(BodySW *p_body, const AABB &p_aabb) {
	int amount = broadphase->cull_aabb(p_aabb, intersection_query_results, INTERSECTION_QUERY_MAX, intersection_query_subindex_results);
	for (int i = 0; i < amount; i++) {
		bool keep = true;
		if (intersection_query_results[i] == p_body) {
			keep = false;
		} else if (intersection_query_results[i]->get_kind() == CollisionObjectSW::KIND_AREA) {
			// Areas must go before the exception test below, which casts the hit to BodySW.
			keep = false;
		} else if (!p_body->test_collision_mask(intersection_query_results[i])) {
			keep = false;
		} else if (static_cast<BodySW *>(intersection_query_results[i])->has_exception(p_body->get_self()) || p_body->has_exception(intersection_query_results[i]->get_self())) {
			// An exception set on either body is enough.
			keep = false;
		} else if (intersection_query_results[i]->is_shape_set_as_disabled(intersection_query_subindex_results[i])) {
			// Drops this one shape; other shapes of the same body may stay.
			keep = false;
		}
		if (!keep) {
			// The last hit fills the gap, and stepping i back gets it tested too. With 4 hits and
			// i = 1 rejected, hit 3 moves to slot 1, amount becomes 3 and the loop visits slot 1
			// again.
			if (i < amount - 1) {
				SWAP(intersection_query_results[i], intersection_query_results[amount - 1]);
				SWAP(intersection_query_subindex_results[i], intersection_query_subindex_results[amount - 1]);
			}
			amount--;
			i--;
		}
	}
	return amount;
}

// Values are stored as given, with no range check; an unlisted parameter changes nothing.
void SpaceSW::set_param(PhysicsServer::SpaceParameter p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			contact_recycle_radius = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			contact_max_separation = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			contact_max_allowed_penetration = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			body_linear_velocity_sleep_threshold = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			body_angular_velocity_sleep_threshold = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			body_time_to_sleep = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO:
			body_angular_velocity_damp_ratio = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			constraint_bias = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			test_motion_min_contact_depth = p_value;
			break;
	}
}

real_t SpaceSW::get_param(PhysicsServer::SpaceParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			return contact_recycle_radius;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			return contact_max_separation;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			return contact_max_allowed_penetration;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			return body_linear_velocity_sleep_threshold;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			return body_angular_velocity_sleep_threshold;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			return body_time_to_sleep;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO:
			return body_angular_velocity_damp_ratio;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			return constraint_bias;
		case PhysicsServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			return test_motion_min_contact_depth;
	}
	// An unlisted parameter reads as 0, the same as a stored zero.
	return 0;
}

void SpaceSW::set_debug_contacts(int p_amount) {
	contact_debug.resize(p_amount); // a negative count is reported and refused
}

namespace {

// A project setting declared with its default; without a settings store
// (some tests), the default.
real_t space_setting_3d(const char *p_name, double p_default) {
	if (!ProjectSettings::get_singleton()) {
		return p_default;
	}
	return GLOBAL_DEF(p_name, p_default);
}

} // namespace

SpaceSW::SpaceSW() {
	body_linear_velocity_sleep_threshold = space_setting_3d("physics/3d/sleep_threshold_linear", 0.1);
	// 8 degrees in radians, about 0.14.
	body_angular_velocity_sleep_threshold = space_setting_3d("physics/3d/sleep_threshold_angular", 8.0 / 180.0 * Math_PI);
	body_time_to_sleep = space_setting_3d("physics/3d/time_before_sleep", 0.5);
	if (ProjectSettings::get_singleton()) {
		// The range is only a hint for editing the setting; body_time_to_sleep is not clamped to
		// it here.
		ProjectSettings::get_singleton()->set_custom_property_info("physics/3d/time_before_sleep", PropertyInfo(Variant::REAL, "physics/3d/time_before_sleep", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}
	body_angular_velocity_damp_ratio = 10;

	broadphase = BroadPhaseSW::create_func();
	// The callbacks are plain functions, so this comes back to them as p_self.
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);

	direct_access = memnew(PhysicsDirectSpaceStateSW);
	direct_access->space = this;
}

// Frees the two helpers made in the constructor; the objects still in the set are not deleted
// here.
SpaceSW::~SpaceSW() {
	memdelete(broadphase);
	memdelete(direct_access);
}
