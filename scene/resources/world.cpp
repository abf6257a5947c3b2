#include "scene/resources/world.h"

#include "core/math/octree.h"
#include "core/templates/pair.h"
#include "scene/resources/pick_space_3d.h"
#include "servers/redoru_rezize.h"

struct World::Indexer {
	// The most notifiers one camera is told about per pass.
	static const int CULL_MAX = 32768;

	Octree<Object> octree;
	struct NotifierData {
		AABB aabb;
		OctreeElementID id; // 0: a box without surface, left out of the octree
	};
	Map<Object *, NotifierData> notifiers;
	Map<Object *, Map<Object *, uint64_t>> cameras; // what each sees, with the last pass that saw it
	Vector<Object *> cull; // sized at the first cull
};

// The sides of the objects the index holds: only objects that have them
// are let in.
static VisibilityCamera3D *_camera_side(Object *p_camera) {
	return dynamic_cast<VisibilityCamera3D *>(p_camera);
}

static VisibilityTarget3D *_target_side(Object *p_notifier) {
	return dynamic_cast<VisibilityTarget3D *>(p_notifier);
}

World::World() {
	scenario = RedoruRezize::get_singleton()->scenario_create();
	pick_space = memnew(PickSpace3D);
	indexer = memnew(Indexer);
}

World::~World() {
	memdelete(indexer);
	memdelete(pick_space);
	RedoruRezize::get_singleton()->free(scenario);
}

void World::_register_camera(Object *p_camera) {
	ERR_FAIL_COND(!_camera_side(p_camera));
	ERR_FAIL_COND(indexer->cameras.has(p_camera));
	indexer->cameras[p_camera] = Map<Object *, uint64_t>();
	changed = true;
}

void World::_remove_camera(Object *p_camera) {
	ERR_FAIL_COND(!indexer->cameras.has(p_camera));
	// The entry goes first: an exit handler may ask the index again.
	Vector<Pair<Object *, ObjectID>> seen;
	const Map<Object *, uint64_t> &map = indexer->cameras[p_camera];
	for (const Map<Object *, uint64_t>::Element *E = map.front(); E; E = E->next()) {
		seen.push_back(Pair<Object *, ObjectID>(E->key(), E->key()->get_instance_id()));
	}
	indexer->cameras.erase(p_camera);
	for (int i = 0; i < seen.size(); i++) {
		if (ObjectDB::get_instance(seen[i].second) == seen[i].first) {
			_target_side(seen[i].first)->_exit_camera(p_camera);
		}
	}
}

void World::_register_notifier(Object *p_notifier, const AABB &p_aabb) {
	ERR_FAIL_COND(!_target_side(p_notifier));
	ERR_FAIL_COND(indexer->notifiers.has(p_notifier));
	Indexer::NotifierData &d = indexer->notifiers[p_notifier];
	d.aabb = p_aabb;
	d.id = indexer->octree.create(p_notifier, p_aabb, 0, false, 0, 0);
	changed = true;
}

void World::_update_notifier(Object *p_notifier, const AABB &p_aabb) {
	Map<Object *, Indexer::NotifierData>::Element *E = indexer->notifiers.find(p_notifier);
	ERR_FAIL_COND(!E);
	Indexer::NotifierData &d = E->value();
	if (d.aabb == p_aabb) {
		return;
	}
	d.aabb = p_aabb;
	if (d.id) {
		indexer->octree.move(d.id, p_aabb);
	} else {
		d.id = indexer->octree.create(p_notifier, p_aabb, 0, false, 0, 0);
	}
	changed = true;
}

void World::_remove_notifier(Object *p_notifier) {
	Map<Object *, Indexer::NotifierData>::Element *E = indexer->notifiers.find(p_notifier);
	ERR_FAIL_COND(!E);
	if (E->value().id) {
		indexer->octree.erase(E->value().id);
	}
	indexer->notifiers.erase(E);
	Vector<ObjectID> left;
	for (Map<Object *, Map<Object *, uint64_t>>::Element *F = indexer->cameras.front(); F; F = F->next()) {
		if (F->value().erase(p_notifier)) {
			left.push_back(F->key()->get_instance_id());
		}
	}
	changed = true;
	for (int i = 0; i < left.size(); i++) {
		Object *camera = ObjectDB::get_instance(left[i]);
		if (_camera_side(camera)) {
			_target_side(p_notifier)->_exit_camera(camera);
		}
	}
}

bool World::_update(uint64_t p_frame) {
	if (p_frame == last_frame) {
		return false;
	}
	last_frame = p_frame;
	if (!changed) {
		return false;
	}
	// Cleared first: what handlers change during the pass waits for the next.
	changed = false;
	if (indexer->cull.size() == 0) {
		indexer->cull.resize(Indexer::CULL_MAX);
	}
	// The cameras as they are now: a handler may make others current or
	// free them. Held by id as well as by pointer.
	Vector<Pair<Object *, ObjectID>> current;
	for (Map<Object *, Map<Object *, uint64_t>>::Element *E = indexer->cameras.front(); E; E = E->next()) {
		current.push_back(Pair<Object *, ObjectID>(E->key(), E->key()->get_instance_id()));
	}
	for (int c = 0; c < current.size(); c++) {
		Object *camera = current[c].first;
		if (ObjectDB::get_instance(current[c].second) != camera || !indexer->cameras.has(camera)) {
			continue;
		}
		const uint64_t p = ++pass;
		const Vector<Plane> planes = _camera_side(camera)->get_frustum();
		const int found = indexer->octree.cull_convex(planes, indexer->cull.ptrw(), indexer->cull.size());
		Map<Object *, uint64_t> &seen = indexer->cameras[camera];
		Vector<Pair<Object *, ObjectID>> added;
		for (int i = 0; i < found; i++) {
			Object *n = indexer->cull[i];
			Map<Object *, uint64_t>::Element *S = seen.find(n);
			if (S) {
				S->value() = p;
			} else {
				seen.insert(n, p);
				added.push_back(Pair<Object *, ObjectID>(n, n->get_instance_id()));
			}
		}
		Vector<Pair<Object *, ObjectID>> removed;
		for (Map<Object *, uint64_t>::Element *S = seen.front(); S; S = S->next()) {
			if (S->value() != p) {
				removed.push_back(Pair<Object *, ObjectID>(S->key(), S->key()->get_instance_id()));
			}
		}
		auto alive = [](const Pair<Object *, ObjectID> &p_n) { return ObjectDB::get_instance(p_n.second) == p_n.first; };
		auto camera_alive = [&]() { return ObjectDB::get_instance(current[c].second) == camera; };
		// A handler may take a notifier or the camera out of the index
		// before its turn: whoever is no longer in the camera's entry is not
		// told to enter, and whoever was already dropped from it was told to
		// leave then.
		auto held = [&](Object *p_notifier) {
			Map<Object *, Map<Object *, uint64_t>>::Element *E = indexer->cameras.find(camera);
			return E && E->value().has(p_notifier);
		};
		for (int i = 0; i < added.size() && camera_alive(); i++) {
			if (alive(added[i]) && held(added[i].first)) {
				_target_side(added[i].first)->_enter_camera(camera);
			}
		}
		for (int i = 0; i < removed.size() && camera_alive(); i++) {
			// Erased before the exit runs.
			if (!held(removed[i].first)) {
				continue;
			}
			indexer->cameras.find(camera)->value().erase(removed[i].first);
			if (alive(removed[i])) {
				_target_side(removed[i].first)->_exit_camera(camera);
			}
		}
	}
	return true;
}

void World::_bind_methods() {
	ClassDB::bind_method("get_scenario", &World::get_scenario);
	ClassDB::bind_method("get_space", &World::get_space);
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "scenario", PROPERTY_HINT_NONE, "", 0), "", "get_scenario");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
}
