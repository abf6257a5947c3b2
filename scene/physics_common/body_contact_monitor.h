#ifndef QV_BODY_CONTACT_MONITOR_H
#define QV_BODY_CONTACT_MONITOR_H

// The contact monitor of a rigid body, the same for the 2D and the 3D
// body: at each state callback it compares the step's contacts with the
// recorded shape pairs and turns the differences into the body's signals,
// with one record per touching object that follows that node in and out
// of the tree. The body node owns it while monitoring, forwards its bound
// tree callbacks here and hands itself over as the emitter of the signals
// and the target of the tree connections.
//
// Any handler may free the body (and this monitor with it): after each
// signal the monitor checks that the body still exists before it reads
// itself again.

#include "core/object/object.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/vset.h"

class Node;

class BodyContactMonitor {
public:
	// One touching pair: the other object's shape, then ours.
	struct ShapePair {
		int body_shape = 0;
		int local_shape = 0;
		mutable bool seen = false; // scratch of the contact step; not part of the order
		bool operator<(const ShapePair &p_b) const {
			return body_shape == p_b.body_shape ? local_shape < p_b.local_shape : body_shape < p_b.body_shape;
		}
		bool operator==(const ShapePair &p_b) const { return body_shape == p_b.body_shape && local_shape == p_b.local_shape; }
	};

	struct BodyState {
		bool in_tree = false; // the other object is a node inside the tree, as last known
		VSet<ShapePair> shapes; // as of the last step; the entry goes when it empties
	};

	bool locked = false; // a contact step or tree callback is emitting: no switching off
	// The name the tree guards give a record's tree flag: the 2D body's
	// reports read "in_scene", the 3D body's "in_tree".
	const char *tree_flag_name;

	explicit BodyContactMonitor(const char *p_tree_flag_name) :
			tree_flag_name(p_tree_flag_name) {}
	Map<ObjectID, BodyState> bodies; // by the other object's instance id

	// One step of p_body (a 2D or 3D direct body state): removals first (in
	// ascending id and pair order), then additions in the server's order.
	// False when a handler freed the body (and this monitor).
	template <class T_State>
	bool step(Object *p_body, T_State *p_state) {
		_begin_step();
		for (int i = 0; i < p_state->get_contact_count(); i++) {
			_note_contact(p_state->get_contact_collider_id(i), p_state->get_contact_collider_shape(i), p_state->get_contact_local_shape(i));
		}
		return _finish_step(p_body);
	}

	// The bound tree callback of a touching node (a live node); its reports
	// name p_function, the callback called.
	void tree_change(Object *p_body, Node *p_node, ObjectID p_id, bool p_entering, const char *p_function);
	// Drops the tree connections before the monitor goes; emits nothing.
	void disconnect_all(Object *p_body);
	Array get_colliding_bodies() const;

	// What the body node does with its monitor, which exists only while it
	// monitors. Switching off emits nothing and is refused while the
	// monitor emits; switching on reports every contact anew at the next
	// step. The reports read as the node's own.
	static void set_contact_monitor(BodyContactMonitor *&contact_monitor, Object *p_body, bool p_enabled, const char *p_tree_flag_name);
	// The body node's bound tree callback p_function for the touching node p_id.
	static void _body_tree_change(BodyContactMonitor *contact_monitor, Object *p_body, ObjectID p_id, bool p_entering, const char *p_function);
	static Array get_colliding_bodies(const BodyContactMonitor *contact_monitor);

private:
	struct Addition {
		ObjectID id;
		int body_shape;
		int local_shape;
	};
	struct Removal {
		ObjectID id;
		ShapePair pair;
	};
	// Scratch of the contact step, kept between steps so that a step
	// without changes allocates nothing.
	LocalVector<Addition> additions;
	LocalVector<Removal> removals;

	void _begin_step();
	void _note_contact(ObjectID p_id, int p_body_shape, int p_local_shape);
	bool _finish_step(Object *p_body);
	// A pair began (p_in) or ended, while the step holds the lock. The other
	// object is looked up by id each time, so one freed by an earlier
	// handler reads as gone.
	void _body_inout(Object *p_body, bool p_in, ObjectID p_id, int p_body_shape, int p_local_shape);
};

DECLARE_RELOCATABLE(BodyContactMonitor::ShapePair);

#endif // QV_BODY_CONTACT_MONITOR_H
