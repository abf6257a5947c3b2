/*
 * Hands the environment held by a node to the world its viewport finds, and takes it out again.
 * Tree and world notifications and the setter all go through the same install and uninstall pair,
 * which look the world up afresh on each call instead of remembering it. The world's current
 * environment and the membership of one group per scenario are the shared state, and the
 * configuration warning counts that group.
 */
#include "scene/3d/world_environment.h"

#include "core/object/class_db.h"
#include "scene/3d/spatial.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"

// Gives a null world when there is no viewport, so callers test the result before using it.
Ref<World> WorldEnvironment::_world() const {
	Viewport *vp = get_viewport();
	return vp ? vp->find_world() : Ref<World>();
}

// The scenario id keys the name, so nodes of one world meet in one group. p_world is dereferenced
// and must not be null.
StringName WorldEnvironment::_group(const Ref<World> &p_world) {
	return "_world_environment_" + itos(p_world->get_scenario().get_id());
}

// The warning is the installing operation's, p_function.
void WorldEnvironment::_install(const char *p_function) {
	QV_REPORTS_FOR(p_function);
	if (environment.is_null()) {
		return;
	}
	const Ref<World> w = _world();
	if (w.is_null()) {
		return;
	}
	if (w->get_environment().is_valid()) {
		WARN_PRINT("World already has an environment (Another WorldEnvironment?), overriding.");
	}
	w->set_environment(environment);
	add_to_group(_group(w));
}

// Only the node whose environment is the world's current one takes it out;
// any other leaves the world, and its own group membership, alone.
void WorldEnvironment::_uninstall() {
	if (environment.is_null()) {
		return;
	}
	const Ref<World> w = _world();
	if (w.is_null() || w->get_environment() != environment) {
		return;
	}
	w->set_environment(Ref<Environment>());
	remove_from_group(_group(w));
}

void WorldEnvironment::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case Spatial::NOTIFICATION_ENTER_WORLD:
			_install(FUNCTION_STR);
			break;
		case NOTIFICATION_EXIT_TREE:
		case Spatial::NOTIFICATION_EXIT_WORLD:
			_uninstall();
			break;
	}
}

void WorldEnvironment::set_environment(const Ref<Environment> &p_environment) {
	if (is_inside_tree()) {
		// Must run while the old resource is still held: _uninstall finds its own installation by
		// comparison. After an assignment of null nothing would match, and the old environment
		// would stay in the world.
		_uninstall();
	}
	environment = p_environment;
	if (is_inside_tree()) {
		_install(FUNCTION_STR);
	}
}

// Both messages are empty in the run-time, so a condition adds at most the
// separator.
String WorldEnvironment::get_configuration_warning() const {
	String warning = Node::get_configuration_warning();
	if (environment.is_null()) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		return warning;
	}
	if (!is_inside_tree()) {
		return String();
	}
	const Ref<World> w = _world();
	if (w.is_null()) {
		return warning;
	}
	List<Node *> nodes;
	get_tree()->get_nodes_in_group(_group(w), &nodes);
	// An installed node is in the group itself, so only a count above one means company.
	if (nodes.size() > 1 && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void WorldEnvironment::_bind_methods() {
	ClassDB::bind_method("set_environment", &WorldEnvironment::set_environment);
	ClassDB::bind_method("get_environment", &WorldEnvironment::get_environment);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
}
