#ifndef QV_VARIANT_RECURSION_H
#define QV_VARIANT_RECURSION_H

// VariantRecursionGuard: the one cycle detector of the walks over values.
// A guard marks a container (or a pair of containers, or an object) as
// entered for its lifetime; entering one that is already marked is refused
// (ok() is false), so that arrays, dictionaries and objects that contain
// themselves end the walk instead of recursing without end.
//
// Walks that pass no list (hashing, key equality, == and < of arrays, deep
// copies) mark on a per-thread path that is at most MAX_DEPTH deep; past
// that, entering is refused too. Walks that carry a list of their own (the
// text forms, whose list is part of their interface) mark on it: a mark
// made with p_keep stays after the guard, so a container is entered once
// per walk; otherwise it is removed on leaving, so a container is entered
// once per path. For walks over values only (the Variant sources, the
// JSON printer).

#include "core/base/typedefs.h"
#include "core/templates/list.h"

class VariantRecursionGuard {
	static const int MAX_DEPTH = 1024;
	struct Frame {
		const void *a;
		const void *b;
	};
	static thread_local Frame stack[MAX_DEPTH];
	static thread_local int depth;

	List<const void *> *trail = nullptr; // the walk's own list while a mark is to be removed, else null
	List<const void *>::Element *mark = nullptr; // the mark to remove on leaving, or null
	bool on_path = false; // whether this guard holds a frame of the thread's path
	bool entered = false;

public:
	// Whether the walk may go into this container (pair); false when it is already marked or too deep.
	QV_FORCE_INLINE bool ok() const { return entered; }

	// Marks p_a (with p_b) on the thread's path.
	VariantRecursionGuard(const void *p_a, const void *p_b = nullptr) {
		if (depth >= MAX_DEPTH) {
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
	VariantRecursionGuard(List<const void *> &p_trail, const void *p_id, bool p_keep) {
		for (const List<const void *>::Element *E = p_trail.front(); E; E = E->next()) {
			if (E->get() == p_id) {
				return;
			}
		}
		List<const void *>::Element *added = p_trail.push_back(p_id);
		if (!p_keep) {
			trail = &p_trail;
			mark = added;
		}
		entered = true;
	}

	~VariantRecursionGuard() {
		if (on_path) {
			depth--;
		} else if (mark) {
			trail->erase(mark);
		}
	}
	VariantRecursionGuard(const VariantRecursionGuard &) = delete;
	VariantRecursionGuard &operator=(const VariantRecursionGuard &) = delete;
};

#endif // QV_VARIANT_RECURSION_H
