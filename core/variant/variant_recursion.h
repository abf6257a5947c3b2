#ifndef QV_VARIANT_RECURSION_H
#define QV_VARIANT_RECURSION_H

// VariantRecursionGuard: the one cycle detector of the walks over values.
// A guard marks a container (or a pair of containers, or an object) as
// entered for its lifetime; entering one that is already marked is refused
// (ok() is false), so that arrays, dictionaries and objects that contain
// themselves end the walk instead of recursing without end.
//
// Walks that pass no trail (hashing, key equality, == and < of arrays, deep
// copies) mark on a per-thread path that is at most MAX_DEPTH deep; past
// that, entering is refused too, and is_first_too_deep() is true for the
// first such refusal until the path is left again, so that one walk reports
// its depth once. Walks that carry a trail of their own (the
// text forms: printing, the value writer, the JSON printer) mark on it: a
// mark made with p_keep stays after the guard, so a container is entered
// once per walk; otherwise it is removed on leaving, so a container is
// entered once per path. A trail's marks are hashed, so a walk over many
// containers stays linear, and its path is bounded by MAX_DEPTH as well, so
// values nested thousands deep (built at run time) end the walk with a
// report instead of overflowing the stack. For walks over values only.

#include "core/base/typedefs.h"
#include "core/templates/hash_map.h"

// Addresses through the 64-bit mixer: their low bits are alignment zeros.
struct VariantIdHash {
	static QV_FORCE_INLINE uint32_t hash(const void *p_id) { return hash_one_uint64((uint64_t)(uintptr_t)p_id); }
};

// The containers one text walk has entered and how deep it stands.
struct VariantTrail {
	HashMap<const void *, bool, VariantIdHash> marks;
	int depth = 0; // guards of this trail alive now
	int max_depth = 1024; // entering is refused at this depth (at most VariantRecursionGuard::MAX_DEPTH)
	bool depth_reported = false; // a walk reports its first refusal for depth only
	bool refused = false; // memory refused a part of the walk's text: the whole text is empty
};

class VariantRecursionGuard {
public:
	static const int MAX_DEPTH = 1024;

private:
	struct Frame {
		const void *a;
		const void *b;
	};
	static thread_local Frame stack[MAX_DEPTH];
	static thread_local int depth;
	static thread_local bool depth_reported; // the path's walk has had its first refusal for depth

	VariantTrail *trail = nullptr; // the walk's own trail when marked on it, else null
	const void *mark = nullptr; // the mark made on the trail
	bool remove_mark = false; // the mark goes on leaving (an empty container's mark is null, so null cannot say "kept")
	bool on_path = false; // whether this guard holds a frame of the thread's path
	bool entered = false;
	bool too_deep = false;
	bool first_too_deep = false;

public:
	// Whether the walk may go into this container (pair); false when it is already marked or too deep.
	QV_FORCE_INLINE bool ok() const { return entered; }
	// Whether entering was refused for the depth (not for a cycle).
	bool is_too_deep() const { return too_deep; }
	// Whether this is the trail's first refusal for the depth: a walk reports it once.
	bool is_first_too_deep() const { return first_too_deep; }

	// Marks p_a (with p_b) on the thread's path.
	VariantRecursionGuard(const void *p_a, const void *p_b = nullptr) {
		if (depth >= MAX_DEPTH) {
			too_deep = true;
			first_too_deep = !depth_reported;
			depth_reported = true;
			return;
		}
		for (int i = 0; i < depth; i++) {
			if (stack[i].a == p_a && stack[i].b == p_b) {
				return;
			}
		}
		stack[depth].a = p_a;
		stack[depth].b = p_b;
		depth++;
		on_path = true;
		entered = true;
	}

	// Marks p_id on p_trail, for good when p_keep.
	VariantRecursionGuard(VariantTrail &p_trail, const void *p_id, bool p_keep) {
		if (p_trail.depth >= p_trail.max_depth || p_trail.depth >= MAX_DEPTH) {
			too_deep = true;
			first_too_deep = !p_trail.depth_reported;
			p_trail.depth_reported = true;
			return;
		}
		if (p_trail.marks.has(p_id)) {
			return;
		}
		p_trail.marks.put(p_id, true);
		p_trail.depth++;
		trail = &p_trail;
		mark = p_id;
		remove_mark = !p_keep;
		entered = true;
	}

	~VariantRecursionGuard() {
		if (on_path) {
			depth--;
			if (depth == 0) {
				depth_reported = false; // the walk is over: the next one reports again
			}
		} else if (trail) {
			trail->depth--;
			if (remove_mark) {
				trail->marks.erase(mark);
			}
		}
	}
	VariantRecursionGuard(const VariantRecursionGuard &) = delete;
	VariantRecursionGuard &operator=(const VariantRecursionGuard &) = delete;
};

class Array;

// Two arrays where p_guard refused to enter them for the depth: past it, an
// array is the same value only as the same array, so different ones never
// compare equal, and they order by their storage so that sorting still sees
// one order. -1, 0 or 1; the walk's first cut is reported.
int variant_array_cut(const Array &p_l, const Array &p_r, const VariantRecursionGuard &p_guard);

#endif // QV_VARIANT_RECURSION_H
