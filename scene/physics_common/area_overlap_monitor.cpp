/*
 * Counts the server's reports for each overlapping object and remembers whether its node was last
 * inside the tree. The first report for an id creates a record and connects the node's tree
 * signals to the area; the one that brings the count to zero erases the record and disconnects
 * them. In between, tree_change replays the recorded shape pairs as exits or entries when the node
 * leaves or returns. A lock spans the emission, and releasing it through _unlock also runs a clear
 * that was postponed meanwhile.
 */
#include "scene/physics_common/area_overlap_monitor.h"

#include "scene/main/node.h"
#include "scene/physics_common/tracked_objects.h"
#include "scene/scene_string_names.h"

using namespace TrackedObjects;

namespace {

// Undoes the two connections made in report, so signal and method names must match those connect
// calls.
void disconnect_side(Node *p_node, Object *p_area, const AreaOverlapMonitor::Side &p_side) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	p_node->disconnect(sn->tree_entered, p_area, p_side.enter_tree_method);
	p_node->disconnect(sn->tree_exiting, p_area, p_side.exit_tree_method);
}

// For "body" this gives "body_entered" and "body_shape_entered" as signals and "_body_enter_tree"
// as a callback, which must match what the area node binds.
void set_side_names(AreaOverlapMonitor::Side &r_side, const char *p_what) {
	const String what = p_what;
	r_side.entered = what + "_entered";
	r_side.exited = what + "_exited";
	r_side.shape_entered = what + "_shape_entered";
	r_side.shape_exited = what + "_shape_exited";
	r_side.enter_tree_method = "_" + what + "_enter_tree";
	r_side.exit_tree_method = "_" + what + "_exit_tree";
}

} // namespace

AreaOverlapMonitor::AreaOverlapMonitor(const Rules &p_rules, bool p_body_shapes_without_node) :
		rules(p_rules) {
	set_side_names(bodies, "body");
	set_side_names(areas, "area");
	bodies.shapes_without_node = p_body_shapes_without_node;
}

void AreaOverlapMonitor::report(Object *p_area, Side &p_side, bool p_added, ObjectID p_id, int p_other_shape, int p_self_shape) {
	Map<ObjectID, OverlapState>::Element *E = p_side.overlaps.find(p_id);
	// A removal without a record is dropped silently, such as one that arrives after clear has
	// emptied the map.
	if (!p_added && !E) {
		return;
	}
	const ObjectID self = p_area->get_instance_id();
	Object *obj = ObjectDB::get_instance(p_id);
	Node *node = Object::cast_to<Node>(obj);
	const ShapePair pair = { p_other_shape, p_self_shape };
	locked = true;
	if (p_added) {
		if (!E) {
			E = p_side.overlaps.insert(p_id, OverlapState());
			E->value().in_tree = node && node->is_inside_tree();
			if (node) {
				const SceneStringNames *sn = SceneStringNames::get_singleton();
				// The id is bound as an argument, which lets the callback find this record again
				// by its key.
				node->connect(sn->tree_entered, p_area, p_side.enter_tree_method, varray(int64_t(p_id)));
				node->connect(sn->tree_exiting, p_area, p_side.exit_tree_method, varray(int64_t(p_id)));
				// A node outside the tree is recorded and connected but not announced; tree_change
				// sends its signals once it enters.
				if (E->value().in_tree) {
					p_area->emit_signal(p_side.entered, node);
					if (!alive(self)) {
						return;
					}
					obj = ObjectDB::get_instance(p_id);
					node = Object::cast_to<Node>(obj);
				}
			}
		}
		// Counts shape pairs, not objects: if two shapes of a body touch one area shape the count
		// is 2, entered goes out with the first report and exited only when both pairs are
		// removed.
		E->value().overlap_count++;
		if (node) {
			E->value().shape_pairs.insert(pair);
		}
		// The flag is read from the record again because a handler of the entered signal may have
		// moved the node out of the tree.
		if (E->value().in_tree || (!node && p_side.shapes_without_node)) {
			emit_shape(p_area, p_side.shape_entered, p_id, node, p_other_shape, p_self_shape);
		}
	} else {
		E->value().overlap_count--;
		if (node) {
			E->value().shape_pairs.erase(pair);
		}
		const bool in_tree = E->value().in_tree;
		if (E->value().overlap_count == 0) {
			// The record goes before the exit signal, so a handler that asks overlaps() already
			// gets false. in_tree was copied above because E is invalid from here on.
			p_side.overlaps.erase(E);
			if (node) {
				disconnect_side(node, p_area, p_side);
				if (in_tree) {
					p_area->emit_signal(p_side.exited, obj);
					if (!alive(self)) {
						return;
					}
					// Only obj is refreshed, as node serves below merely to tell a node from a
					// non-node.
					obj = ObjectDB::get_instance(p_id);
				}
			}
		}
		if ((node && in_tree) || (!node && p_side.shapes_without_node)) {
			emit_shape(p_area, p_side.shape_exited, p_id, obj, p_other_shape, p_self_shape);
		}
	}
	if (alive(self)) {
		_unlock(p_area);
	}
}

void AreaOverlapMonitor::tree_change(Object *p_area, Side &p_side, ObjectID p_id, bool p_entering, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	Node *node = node_of(p_id);
	ERR_FAIL_COND(!node);
	Map<ObjectID, OverlapState>::Element *E = p_side.overlaps.find(p_id);
	ERR_FAIL_COND(!E);
	// A notification that repeats the known state is reported and emits nothing, so entries and
	// exits keep alternating for a record.
	if (E->value().in_tree == p_entering) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, p_entering ? "Condition \"E->get().in_tree\" is true." : "Condition \"!E->get().in_tree\" is true.");
		return;
	}
	// The lock is already held when a handler of report moves the node; the outer call must then
	// keep it and do the unlocking itself.
	const bool was_locked = locked;
	if (rules.lock_tree_signals) {
		locked = true;
	}
	E->value().in_tree = p_entering;
	// The pairs are copied and the entry not read again: a handler may end
	// the overlap (or, without the lock, switch monitoring off).
	const VSet<ShapePair> pairs = E->value().shape_pairs;
	const ObjectID self = p_area->get_instance_id();
	p_area->emit_signal(p_entering ? p_side.entered : p_side.exited, node);
	const StringName &shape_signal = p_entering ? p_side.shape_entered : p_side.shape_exited;
	for (int i = 0; i < pairs.size(); i++) {
		if (!alive(self)) {
			return;
		}
		emit_shape(p_area, shape_signal, p_id, node_of(p_id), pairs[i].other_shape, pairs[i].self_shape);
	}
	if (!rules.lock_tree_signals || !alive(self)) {
		return;
	}
	if (was_locked) {
		// Set again because a report nested in one of the handlers would have dropped the lock at
		// its end.
		locked = true;
	} else {
		_unlock(p_area);
	}
}

void AreaOverlapMonitor::_unlock(Object *p_area) {
	locked = false;
	// A clearing put off while locked (see the area node's tree changes)
	// runs now.
	if (clear_when_unlocked) {
		// Reset before clearing, so that a request made by a handler during the clear is kept and
		// not wiped afterwards.
		clear_when_unlocked = false;
		clear(p_area);
	}
}

// Walks a copy while the live map is already empty, so handlers see no overlaps and cannot disturb
// the iteration.
bool AreaOverlapMonitor::_clear_side(Object *p_area, Side &p_side) {
	const Map<ObjectID, OverlapState> copy = p_side.overlaps;
	p_side.overlaps.clear();
	const ObjectID self = p_area->get_instance_id();
	const StringName &tree_entered = SceneStringNames::get_singleton()->tree_entered;
	for (const Map<ObjectID, OverlapState>::Element *E = copy.front(); E; E = E->next()) {
		Node *node = node_of(E->key());
		if (!node) {
			continue;
		}
		// Testing one signal is enough, since both are connected and disconnected together.
		if (!rules.disconnect_after_clear_signals && node->is_connected(tree_entered, p_area, p_side.enter_tree_method)) {
			disconnect_side(node, p_area, p_side);
		}
		// Nodes outside the tree had their exits from tree_change. Here the shape exits precede
		// the object's exit, the reverse of report.
		if (E->value().in_tree) {
			const VSet<ShapePair> &pairs = E->value().shape_pairs;
			for (int i = 0; i < pairs.size(); i++) {
				emit_shape(p_area, p_side.shape_exited, E->key(), node_of(E->key()), pairs[i].other_shape, pairs[i].self_shape);
				if (!alive(self)) {
					return false;
				}
			}
			p_area->emit_signal(p_side.exited, ObjectDB::get_instance(E->key()));
			if (!alive(self)) {
				return false;
			}
		}
		if (rules.disconnect_after_clear_signals) {
			node = node_of(E->key());
			if (node && node->is_connected(tree_entered, p_area, p_side.enter_tree_method)) {
				disconnect_side(node, p_area, p_side);
			}
		}
	}
	return true;
}

void AreaOverlapMonitor::clear(Object *p_area) {
	if (_clear_side(p_area, bodies)) {
		_clear_side(p_area, areas);
	}
}

Array AreaOverlapMonitor::get_overlapping(const Side &p_side) const {
	Array ret;
	// Also lists objects that are outside the tree, which overlaps() answers with false; freed
	// ones are skipped.
	for (const Map<ObjectID, OverlapState>::Element *E = p_side.overlaps.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (obj) {
			ret.push_back(obj);
		}
	}
	return ret;
}

bool AreaOverlapMonitor::overlaps(const Side &p_side, ObjectID p_id) const {
	const Map<ObjectID, OverlapState>::Element *E = p_side.overlaps.find(p_id);
	return E && E->value().in_tree;
}
