#include "scene/resources/world.h"

#include "core/config/project_settings.h"
#include "core/math/octree.h"
#include "core/templates/pair.h"
#include "servers/physics_server.h"
#include "servers/redoru_rezize.h"

// The sides of the objects the index holds: only objects that have them
// are let in.
static VisibilityCamera3D *_world_camera_side(Object *p_camera) {
	return dynamic_cast<VisibilityCamera3D *>(p_camera);
}

static VisibilityTarget3D *_world_target_side(Object *p_notifier) {
	return dynamic_cast<VisibilityTarget3D *>(p_notifier);
}

// An object of a list the index is about to call, with its id: a handler
// may free any of them before its turn.
typedef Pair<Object *, ObjectID> HeldObject3D;

static HeldObject3D _world_hold(Object *p_object) {
	return HeldObject3D(p_object, p_object->get_instance_id());
}

static bool _world_alive(const HeldObject3D &p_held) {
	return ObjectDB::get_instance(p_held.second) == p_held.first;
}

class SpatialIndexer {
	// Results of one frustum query; grown (not capped) when a query fills
	// it, so that a crowded view never reports visible notifiers as gone.
	static const int CULL_START = 32768;

	struct NotifierData {
		AABB aabb; // as last indexed
		OctreeElementID id = 0; // 0: refused by the octree (a non-finite box), retried on the next move
	};
	// Notifier, last pass that found it. An entry found new in a pass is
	// marked UNTOLD until its enter call: a notifier taken out before that
	// call was never told it entered, so it is not told it left either.
	typedef Map<Object *, uint64_t> Seen;
	static const uint64_t UNTOLD = uint64_t(1) << 63;

	Octree<Object> octree;
	Map<Object *, NotifierData> notifiers;
	Map<Object *, Seen> cameras;
	Vector<Object *> cull; // sized at the first pass
	bool changed = false; // something registered changed since the last pass
	uint64_t pass = 0; // only grows
	uint64_t last_frame = 0; // frame number of the last update

	// Whether p_camera's entry still lists p_notifier.
	bool _holds(Object *p_camera, Object *p_notifier) const {
		const Map<Object *, Seen>::Element *E = cameras.find(p_camera);
		return E && E->value().has(p_notifier);
	}
	int _cull(const Vector<Plane> &p_planes);
	void _update_camera_view(const HeldObject3D &p_camera);

public:
	void _add_camera(Object *p_camera) {
		ERR_FAIL_COND(cameras.has(p_camera));
		cameras[p_camera] = Seen();
		changed = true;
	}
	void _update_camera(Object *p_camera) {
		const Map<Object *, Seen>::Element *E = cameras.find(p_camera);
		ERR_FAIL_COND(!E);
		changed = true;
	}
	void _remove_camera(Object *p_camera);
	int list_cameras(Object **r_cameras, int p_max) const {
		int n = 0;
		for (const Map<Object *, Seen>::Element *C = cameras.front(); C && n < p_max; C = C->next()) {
			r_cameras[n++] = C->key();
		}
		return n;
	}
	void _notifier_add(Object *p_notifier, const AABB &p_aabb);
	void _notifier_update(Object *p_notifier, const AABB &p_aabb);
	void _notifier_remove(Object *p_notifier);
	bool update(uint64_t p_frame);
};

void SpatialIndexer::_remove_camera(Object *p_camera) {
	ERR_FAIL_COND(!cameras.has(p_camera));
	Map<Object *, Seen>::Element *E = cameras.find(p_camera);
	Vector<HeldObject3D> seen;
	for (Seen::Element *S = E->value().front(); S; S = S->next()) {
		if (!(S->value() & UNTOLD)) {
			seen.push_back(_world_hold(S->key()));
		}
	}
	// The camera's entry stays while its notifiers are told; each leaves the
	// entry just before its exit, so a handler asking again finds the entry
	// as the exits so far left it.
	for (int i = 0; i < seen.size(); i++) {
		Map<Object *, Seen>::Element *C = cameras.find(p_camera);
		if (!C || !C->value().erase(seen[i].first)) {
			continue;
		}
		if (_world_alive(seen[i])) {
			_world_target_side(seen[i].first)->_exit_camera(p_camera);
		}
	}
	cameras.erase(p_camera);
}

void SpatialIndexer::_notifier_add(Object *p_notifier, const AABB &p_aabb) {
	ERR_FAIL_COND(notifiers.has(p_notifier));
	NotifierData &d = notifiers[p_notifier];
	d.aabb = p_aabb;
	d.id = octree.create(p_notifier, p_aabb, 0, false, 0, 1);
	changed = true;
}

void SpatialIndexer::_notifier_update(Object *p_notifier, const AABB &p_aabb) {
	Map<Object *, NotifierData>::Element *E = notifiers.find(p_notifier);
	ERR_FAIL_COND(!E);
	NotifierData &d = E->value();
	if (d.aabb == p_aabb) {
		return;
	}
	d.aabb = p_aabb;
	if (d.id) {
		octree.move(d.id, p_aabb);
	} else {
		d.id = octree.create(p_notifier, p_aabb, 0, false, 0, 1);
	}
	changed = true;
}

void SpatialIndexer::_notifier_remove(Object *p_notifier) {
	Map<Object *, NotifierData>::Element *E = notifiers.find(p_notifier);
	ERR_FAIL_COND(!E);
	if (E->value().id) {
		octree.erase(E->value().id);
	}
	notifiers.erase(E);
	// Every camera forgets it first, then it is told once per camera.
	Vector<HeldObject3D> left;
	for (Map<Object *, Seen>::Element *C = cameras.front(); C; C = C->next()) {
		Seen::Element *S = C->value().find(p_notifier);
		if (!S) {
			continue;
		}
		const bool told = !(S->value() & UNTOLD);
		C->value().erase(S);
		if (told) {
			left.push_back(_world_hold(C->key()));
		}
	}
	changed = true;
	const HeldObject3D notifier = _world_hold(p_notifier);
	for (int i = 0; i < left.size() && _world_alive(notifier); i++) {
		if (_world_alive(left[i])) {
			_world_target_side(p_notifier)->_exit_camera(left[i].first);
		}
	}
}

int SpatialIndexer::_cull(const Vector<Plane> &p_planes) {
	if (cull.size() == 0) {
		cull.resize(CULL_START);
	}
	for (;;) {
		const int found = octree.cull_convex(p_planes, cull.ptrw(), cull.size());
		if (found < cull.size() || cull.size() >= notifiers.size()) {
			return found;
		}
		cull.resize(cull.size() * 2);
	}
}

void SpatialIndexer::_update_camera_view(const HeldObject3D &p_camera) {
	Object *camera = p_camera.first;
	const uint64_t p = ++pass;
	const int found = _cull(_world_camera_side(camera)->get_frustum());
	Seen &seen = cameras[camera];
	Vector<HeldObject3D> entered;
	for (int i = 0; i < found; i++) {
		Seen::Element *S = seen.find(cull[i]);
		if (S) {
			S->value() = p;
		} else {
			seen.insert(cull[i], p | UNTOLD);
			entered.push_back(_world_hold(cull[i]));
		}
	}
	Vector<HeldObject3D> exited;
	for (Seen::Element *S = seen.front(); S; S = S->next()) {
		if ((S->value() & ~UNTOLD) != p) {
			exited.push_back(_world_hold(S->key()));
		}
	}
	// All entries before all exits. A handler may take a notifier or the
	// camera out of the index before its turn: one no longer in the entry is
	// not told it entered, and one already dropped from it was told it left
	// then.
	for (int i = 0; i < entered.size() && _world_alive(p_camera); i++) {
		Map<Object *, Seen>::Element *C = cameras.find(camera);
		Seen::Element *S = C ? C->value().find(entered[i].first) : nullptr;
		if (S && _world_alive(entered[i])) {
			S->value() &= ~UNTOLD;
			_world_target_side(entered[i].first)->_enter_camera(camera);
		}
	}
	for (int i = 0; i < exited.size() && _world_alive(p_camera); i++) {
		if (!_holds(camera, exited[i].first)) {
			continue;
		}
		cameras.find(camera)->value().erase(exited[i].first);
		if (_world_alive(exited[i])) {
			_world_target_side(exited[i].first)->_exit_camera(camera);
		}
	}
}

bool SpatialIndexer::update(uint64_t p_frame) {
	if (p_frame == last_frame) {
		return false;
	}
	last_frame = p_frame;
	if (!changed) {
		return false;
	}
	// Lowered before any handler runs: what a handler changes during the
	// pass is taken up by the next one instead of being forgotten.
	changed = false;
	Vector<HeldObject3D> current;
	for (Map<Object *, Seen>::Element *C = cameras.front(); C; C = C->next()) {
		current.push_back(_world_hold(C->key()));
	}
	for (int i = 0; i < current.size(); i++) {
		if (_world_alive(current[i]) && cameras.has(current[i].first)) {
			_update_camera_view(current[i]);
		}
	}
	return true;
}

// ---- World ----

int World::get_active_cameras(Object **r_cameras, int p_max) const {
	return indexer->list_cameras(r_cameras, p_max);
}

World::World() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps) {
		space = ps->space_create();
	}
	scenario = RedoruRezize::get_singleton()->scenario_create();
	const Variant gravity = GLOBAL_DEF("physics/3d/default_gravity", 9.8);
	const Variant gravity_vector = GLOBAL_DEF("physics/3d/default_gravity_vector", Vector3(0, -1, 0));
	const Variant linear_damp = GLOBAL_DEF("physics/3d/default_linear_damp", 0.1);
	ProjectSettings::get_singleton()->set_custom_property_info("physics/3d/default_linear_damp", PropertyInfo(Variant::REAL, "physics/3d/default_linear_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"));
	const Variant angular_damp = GLOBAL_DEF("physics/3d/default_angular_damp", 0.1);
	ProjectSettings::get_singleton()->set_custom_property_info("physics/3d/default_angular_damp", PropertyInfo(Variant::REAL, "physics/3d/default_angular_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"));
	if (ps && space.is_valid()) {
		ps->space_set_active(space, true);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY, gravity);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vector);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_LINEAR_DAMP, linear_damp);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_ANGULAR_DAMP, angular_damp);
	}
	indexer = memnew(SpatialIndexer);
}

World::~World() {
	if (space.is_valid() && PhysicsServer::get_singleton()) {
		PhysicsServer::get_singleton()->free(space);
	}
	RedoruRezize::get_singleton()->free(scenario);
	memdelete(indexer);
}

PhysicsDirectSpaceState *World::get_direct_space_state() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps && space.is_valid() ? ps->space_get_direct_state(space) : nullptr;
}

void World::set_environment(const Ref<Environment> &p_environment) {
	if (environment == p_environment) {
		return;
	}
	environment = p_environment;
	RedoruRezize::get_singleton()->scenario_set_environment(scenario, environment.is_valid() ? environment->get_rid() : RID());
	emit_changed();
}

void World::set_fallback_environment(const Ref<Environment> &p_environment) {
	if (fallback_environment == p_environment) {
		return;
	}
	fallback_environment = p_environment;
	RedoruRezize::get_singleton()->scenario_set_fallback_environment(scenario, fallback_environment.is_valid() ? fallback_environment->get_rid() : RID());
	emit_changed();
}

void World::_register_camera(Object *p_camera) {
	ERR_FAIL_COND(!_world_camera_side(p_camera));
	indexer->_add_camera(p_camera);
}

void World::_update_camera(Object *p_camera) {
	indexer->_update_camera(p_camera);
}

void World::_remove_camera(Object *p_camera) {
	indexer->_remove_camera(p_camera);
}

void World::_register_notifier(Object *p_notifier, const AABB &p_aabb) {
	ERR_FAIL_COND(!_world_target_side(p_notifier));
	indexer->_notifier_add(p_notifier, p_aabb);
}

void World::_update_notifier(Object *p_notifier, const AABB &p_aabb) {
	indexer->_notifier_update(p_notifier, p_aabb);
}

void World::_remove_notifier(Object *p_notifier) {
	indexer->_notifier_remove(p_notifier);
}

bool World::_update(uint64_t p_frame) {
	return indexer->update(p_frame);
}

void World::_bind_methods() {
	ClassDB::bind_method("get_space", &World::get_space);
	ClassDB::bind_method("get_scenario", &World::get_scenario);
	ClassDB::bind_method("set_environment", &World::set_environment);
	ClassDB::bind_method("get_environment", &World::get_environment);
	ClassDB::bind_method("set_fallback_environment", &World::set_fallback_environment);
	ClassDB::bind_method("get_fallback_environment", &World::get_fallback_environment);
	ClassDB::bind_method("get_direct_space_state", &World::get_direct_space_state);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "fallback_environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_fallback_environment", "get_fallback_environment");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "scenario", PROPERTY_HINT_NONE, "", 0), "", "get_scenario");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "direct_space_state", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsDirectSpaceState", 0), "", "get_direct_space_state");
}
