#include "scene/main/world.h"

#include "scene/main/pick_space_3d.h"
#include "servers/redoru_rezize.h"

World::World() {
	scenario = RedoruRezize::get_singleton()->scenario_create();
	pick_space = memnew(PickSpace3D);
}

World::~World() {
	memdelete(pick_space);
	RedoruRezize::get_singleton()->free(scenario);
}

bool World::_update(uint64_t p_frame) {
	if (p_frame == last_frame) {
		return false;
	}
	last_frame = p_frame;
	if (!changed) {
		return false;
	}
	// No current camera can register with the index yet (cameras come with
	// the 3D nodes), so there is nothing to cull: the pass settles the mark.
	changed = false;
	return true;
}

void World::_bind_methods() {
	ClassDB::bind_method("get_scenario", &World::get_scenario);
	ClassDB::bind_method("get_space", &World::get_space);
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "scenario", PROPERTY_HINT_NONE, "", 0), "", "get_scenario");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
}
