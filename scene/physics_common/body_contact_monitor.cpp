/*
 * Compares the contacts of a physics step with the shape pairs recorded earlier and signals only
 * the differences. _begin_step takes the lock and marks the recorded pairs unseen, _note_contact
 * marks a pair seen or queues it as an addition, and _finish_step queues the unseen ones as
 * removals and applies both queues through _body_inout. Between changes of contact, tree_change
 * repeats the recorded pairs as exits or entries when a touching node leaves or re-enters the
 * tree. The static functions at the end create, guard and delete the monitor for the body node.
 */
#include "scene/physics_common/body_contact_monitor.h"

#include "scene/main/node.h"
#include "scene/physics_common/tracked_objects.h"
#include "scene/scene_string_names.h"

using namespace TrackedObjects;

namespace {

// Must name the same signals and callbacks as the connect calls in _body_inout.
void disconnect_body(Node *p_node, Object *p_body) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	p_node->disconnect(sn->tree_entered, p_body, "_body_enter_tree");
	p_node->disconnect(sn->tree_exiting, p_body, "_body_exit_tree");
}

} // namespace

void BodyContactMonitor::_begin_step() {
	locked = true;
	for (Map<ObjectID, BodyState>::Element *E = bodies.front(); E; E = E->next()) {
		for (int i = 0; i < E->value().shapes.size(); i++) {
			E->value().shapes[i].seen = false;
		}
	}
	// Cleared, not released: their storage serves the next step.
	additions.clear();
	removals.clear();
}

void BodyContactMonitor::_note_contact(ObjectID p_id, int p_body_shape, int p_local_shape) {
	const Map<ObjectID, BodyState>::Element *E = bodies.find(p_id);
	// The search ignores the seen flag, which takes no part in the pair's order or equality. With
	// (0, 0) recorded, a contact (0, 0) is marked seen and a contact (1, 0) is queued.
	const int found = E ? E->value().shapes.find(ShapePair{ p_body_shape, p_local_shape }) : -1;
	if (found == -1) {
		additions.push_back({ p_id, p_body_shape, p_local_shape });
	} else {
		// Works through a const element because seen is mutable.
		E->value().shapes[found].seen = true;
	}
}

bool BodyContactMonitor::_finish_step(Object *p_body) {
	// Removals are gathered before any is applied, because _body_inout erases from the very map
	// and sets walked here.
	for (Map<ObjectID, BodyState>::Element *E = bodies.front(); E; E = E->next()) {
		for (int i = 0; i < E->value().shapes.size(); i++) {
			if (!E->value().shapes[i].seen) {
				removals.push_back({ E->key(), E->value().shapes[i] });
			}
		}
	}
	const ObjectID self = p_body->get_instance_id();
	// Since removals run first, a body whose only pair changes from (0, 0) to (1, 0) loses its
	// record and sends body_exited, then gets a new record and sends body_entered in the same
	// step.
	for (uint32_t i = 0; i < removals.size(); i++) {
		_body_inout(p_body, false, removals[i].id, removals[i].pair.body_shape, removals[i].pair.local_shape);
		if (!alive(self)) {
			// The monitor is gone with the body here, so not even the lock may be written.
			return false;
		}
	}
	for (uint32_t i = 0; i < additions.size(); i++) {
		_body_inout(p_body, true, additions[i].id, additions[i].body_shape, additions[i].local_shape);
		if (!alive(self)) {
			return false;
		}
	}
	locked = false;
	return true;
}

void BodyContactMonitor::_body_inout(Object *p_body, bool p_in, ObjectID p_id, int p_body_shape, int p_local_shape) {
	Node *node = node_of(p_id);
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	const bool body_in = p_in;
	Map<ObjectID, BodyState>::Element *E = bodies.find(p_id);
	ERR_FAIL_COND(!body_in && !E);
	const ObjectID self = p_body->get_instance_id();
	const ShapePair pair = { p_body_shape, p_local_shape };
	if (body_in) {
		if (!E) {
			E = bodies.insert(p_id, BodyState());
			if (!node) {
				return;
			}
			// A node outside the tree stays silent but connected, and tree_change announces it
			// when it enters.
			E->value().in_tree = node->is_inside_tree();
			node->connect(sn->tree_entered, p_body, "_body_enter_tree", varray(int64_t(p_id)));
			node->connect(sn->tree_exiting, p_body, "_body_exit_tree", varray(int64_t(p_id)));
			if (E->value().in_tree) {
				p_body->emit_signal(sn->body_entered, node);
				if (!alive(self)) {
					return;
				}
				// If a handler freed the node, the lookup gives null and the pair is not recorded.
				node = node_of(p_id);
			}
		}
		if (node) {
			E->value().shapes.insert(pair);
		}
		// A body_entered handler may have taken the node out of the tree; tree_change then cleared
		// this flag, and the shape entry is withheld.
		if (E->value().in_tree) {
			emit_shape(p_body, sn->body_shape_entered, p_id, node, p_body_shape, p_local_shape);
		}
		return;
	}
	if (node) {
		E->value().shapes.erase(pair);
	}
	const bool in_tree = E->value().in_tree;
	if (E->value().shapes.empty()) {
		if (node) {
			// Disconnected before the signal, so a body_exited handler that moves the node does
			// not trigger the tree callbacks.
			disconnect_body(node, p_body);
			if (in_tree) {
				p_body->emit_signal(sn->body_exited, node);
				if (!alive(self)) {
					return;
				}
				node = node_of(p_id);
			}
		}
		// Erased only after body_exited, so get_colliding_bodies still lists the object inside
		// that handler. The erase goes by id, not through E.
		bodies.erase(p_id);
	}
	if (node && in_tree) {
		emit_shape(p_body, sn->body_shape_exited, p_id, node, p_body_shape, p_local_shape);
	}
}

void BodyContactMonitor::tree_change(Object *p_body, Node *p_node, ObjectID p_id, bool p_entering, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	Map<ObjectID, BodyState>::Element *E = bodies.find(p_id);
	ERR_FAIL_COND(!E);
	// With the flag name "in_tree", a leaving node already marked as outside is reported as
	// Condition "!E->get().in_tree" is true.
	if (E->value().in_tree == p_entering) {
		const String flag = String("E->get().") + tree_flag_name;
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" + String(p_entering ? "" : "!") + flag + "\" is true.");
		return;
	}
	// Restored rather than cleared: a contact step that is emitting around
	// this call keeps its lock.
	const bool was_locked = locked;
	locked = true;
	E->value().in_tree = p_entering;
	// The record keeps its pairs while the node is away, so the same pairs can be replayed on its
	// return. The loop uses a copy and need not read the record after a signal.
	const VSet<ShapePair> pairs = E->value().shapes;
	const ObjectID self = p_body->get_instance_id();
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	p_body->emit_signal(p_entering ? sn->body_entered : sn->body_exited, p_node);
	for (int i = 0; i < pairs.size(); i++) {
		if (!alive(self)) {
			return;
		}
		// The node is looked up for each pair, as an earlier handler may have freed it.
		emit_shape(p_body, p_entering ? sn->body_shape_entered : sn->body_shape_exited, p_id, node_of(p_id), pairs[i].body_shape, pairs[i].local_shape);
	}
	if (alive(self)) {
		locked = was_locked;
	}
}

// Leaves the records in place, so it suits only a monitor about to be deleted.
void BodyContactMonitor::disconnect_all(Object *p_body) {
	for (Map<ObjectID, BodyState>::Element *E = bodies.front(); E; E = E->next()) {
		Node *node = node_of(E->key());
		if (node) {
			disconnect_body(node, p_body);
		}
	}
}

Array BodyContactMonitor::get_colliding_bodies() const {
	Array ret;
	for (const Map<ObjectID, BodyState>::Element *E = bodies.front(); E; E = E->next()) {
		if (Object *obj = ObjectDB::get_instance(E->key())) {
			ret.push_back(obj);
		}
	}
	return ret;
}

void BodyContactMonitor::set_contact_monitor(BodyContactMonitor *&contact_monitor, Object *p_body, bool p_enabled, const char *p_tree_flag_name) {
	// Asking for the current state does nothing, so switching on twice keeps the existing records.
	if (p_enabled == (contact_monitor != nullptr)) {
		return;
	}
	if (p_enabled) {
		contact_monitor = memnew(BodyContactMonitor(p_tree_flag_name));
		return;
	}
	// While locked, a step or tree callback further up the call stack still uses this monitor, and
	// deleting it would leave that code with freed memory.
	ERR_FAIL_COND(contact_monitor->locked);
	// Must precede the deletion, because the records hold the ids of the nodes to disconnect.
	contact_monitor->disconnect_all(p_body);
	memdelete(contact_monitor);
	contact_monitor = nullptr;
}

void BodyContactMonitor::_body_tree_change(BodyContactMonitor *contact_monitor, Object *p_body, ObjectID p_id, bool p_entering, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	// Refused here because tree_change reads the monitor's records at once.
	ERR_FAIL_COND(!contact_monitor);
	contact_monitor->tree_change(p_body, node, p_id, p_entering, p_function);
}

Array BodyContactMonitor::get_colliding_bodies(const BodyContactMonitor *contact_monitor) {
	// A body that is not monitoring gets an error report and an empty array.
	ERR_FAIL_COND_V(!contact_monitor, Array());
	return contact_monitor->get_colliding_bodies();
}
