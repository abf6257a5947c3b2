#ifndef QV_AREA_OVERLAP_MONITOR_H
#define QV_AREA_OVERLAP_MONITOR_H

// The overlap bookkeeping of a monitoring area node, the same for the 2D
// and the 3D area: it turns the physics server's added/removed reports into
// the area's signals, with one record per overlapping body or area that
// follows that node in and out of the tree. The area node keeps the server
// calls (its dimension's server) and forwards its reports and its bound
// tree callbacks here, handing itself over as the emitter of the signals
// and the target of the tree connections.
//
// Any handler may free the area, or free or move the other node: after
// each signal the monitor checks that the area still exists and looks the
// other object up again.

#include "core/object/object.h"
#include "core/templates/map.h"
#include "core/templates/vset.h"

class AreaOverlapMonitor {
public:
	// One overlapping shape pair: the other object's shape, then ours.
	struct ShapePair {
		int other_shape = 0;
		int self_shape = 0;
		bool operator<(const ShapePair &p_b) const {
			return other_shape == p_b.other_shape ? self_shape < p_b.self_shape : other_shape < p_b.other_shape;
		}
		bool operator==(const ShapePair &p_b) const { return other_shape == p_b.other_shape && self_shape == p_b.self_shape; }
	};

	// What the area knows of one overlapping body or area.
	struct OverlapState {
		int overlap_count = 0; // added minus removed reports; the entry goes at 0
		bool in_tree = false; // the object is a node inside the tree, as last known
		VSet<ShapePair> shape_pairs; // recorded only while the object is a live node
	};

	// The bodies or the areas: their signal and callback names and records.
	struct Side {
		StringName entered, exited, shape_entered, shape_exited;
		StringName enter_tree_method, exit_tree_method; // bound on the area node
		bool shapes_without_node = true; // shape signals also for objects that are no node
		Map<ObjectID, OverlapState> overlaps; // by instance id
	};

	// Where the two areas behave differently, kept as they are.
	struct Rules {
		// A node's tree change locks the area while its signals go out, as
		// a report does (its handlers cannot switch monitoring).
		bool lock_tree_signals = true;
		// Clearing disconnects a node's tree callbacks after its exit
		// signals rather than before.
		bool disconnect_after_clear_signals = false;
	};

	Side bodies;
	Side areas;

	// p_body_shapes_without_node: whether bodies that are no node get shape
	// signals (areas always do).
	AreaOverlapMonitor(const Rules &p_rules, bool p_body_shapes_without_node);

	// A report or tree signal is going out: monitoring may not switch.
	bool is_locked() const { return locked; }

	// One server report on p_side.
	void report(Object *p_area, Side &p_side, bool p_added, ObjectID p_id, int p_other_shape, int p_self_shape);
	// The bound tree callback p_function of an overlapping node; its
	// reports name that callback.
	void tree_change(Object *p_area, Side &p_side, ObjectID p_id, bool p_entering, const char *p_function);
	// Forgets every overlap, sending the exit signals of those in the tree;
	// only while unlocked (the area node refuses it otherwise).
	void clear(Object *p_area);
	// Clear once the lock drops (the area node's call, for a tree change
	// made from one of its own handlers).
	void clear_once_unlocked() { clear_when_unlocked = true; }

	Array get_overlapping(const Side &p_side) const;
	bool overlaps(const Side &p_side, ObjectID p_id) const;

private:
	Rules rules;
	bool locked = false; // a report or tree callback is emitting: no switching, no clearing
	bool clear_when_unlocked = false; // clear once the lock drops

	void _unlock(Object *p_area);
	// False when a handler freed the area.
	bool _clear_side(Object *p_area, Side &p_side);
};

DECLARE_RELOCATABLE(AreaOverlapMonitor::ShapePair);

#endif // QV_AREA_OVERLAP_MONITOR_H
