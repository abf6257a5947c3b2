#ifndef QV_TEST_AREA_LEAVING_SPACE_CASES_H
#define QV_TEST_AREA_LEAVING_SPACE_CASES_H

// The ways a monitoring area of the built-in 2D and 3D servers leaves its
// space with one overlap in each state of being reported, and what its
// receiver hears of each object, for the two servers' tests alike: an
// entry still waiting for the flush goes with its overlap (no exit of what
// was never reported inside), an exit still waiting is reported (nothing
// reported inside stays there for good), and an area back in a space
// straight from none hears of every overlap anew, as an area node that left
// the tree expects. What the area takes along is reported wherever it
// goes, whatever becomes of the space it left, and its new space reports
// what it meets there.

#include "core/templates/rid.h"

#include <map>
#include <vector>

// What a receiver heard of each object: the statuses in order, and the
// objects in the order first heard of.
struct OverlapsHeard {
	std::vector<RID> order; // each object as first heard of
	std::map<RID, std::vector<int>> heard;
	void note(int p_status, RID p_rid) {
		if (!heard.count(p_rid)) {
			order.push_back(p_rid);
		}
		heard[p_rid].push_back(p_status);
	}
	size_t count() const {
		size_t n = 0;
		for (const auto &h : heard) {
			n += h.second.size();
		}
		return n;
	}
};

struct AreaLeavingSpaceCase {
	enum Before {
		ENTRY_PENDING, // counted in by the last step
		HEARD, // reported entering
		EXIT_PENDING, // reported entering, then counted out (the object left its space)
		IN_FLUSH, // taken out by its receiver at the first entry, a second one pending
	};
	enum To {
		NO_SPACE,
		OTHER_SPACE,
		FREED_SPACE, // its space freed with it inside
		OUT_AND_BACK, // out of any space and back, before the flush
	};
	enum Left {
		KEPT, // the space it left goes on stepping
		SWITCHED_OFF, // the space it left is switched off right after
		FREED, // the space it left is freed right after
	};
	const char *name;
	Before before;
	To to;
	std::vector<int> first, second; // heard of the first object heard of, and of the other
	Left left = KEPT;
	bool meets_again = false; // the objects then meet it in the other space

	static std::vector<AreaLeavingSpaceCase> all(int p_added, int p_removed) {
		return {
			{ "entry heard, out of any space", HEARD, NO_SPACE, { p_added, p_removed }, {} },
			{ "entry heard, to another space", HEARD, OTHER_SPACE, { p_added, p_removed }, {} },
			{ "entry heard, out and back before the flush", HEARD, OUT_AND_BACK, { p_added, p_added }, {} },
			{ "entry pending, out of any space", ENTRY_PENDING, NO_SPACE, {}, {} },
			{ "entry pending, to another space", ENTRY_PENDING, OTHER_SPACE, {}, {} },
			{ "entry pending, space freed, met in another", ENTRY_PENDING, FREED_SPACE, { p_added }, {}, KEPT, true },
			{ "entry heard, space freed", HEARD, FREED_SPACE, { p_added, p_removed }, {} },
			{ "exit pending, out of any space", EXIT_PENDING, NO_SPACE, { p_added, p_removed }, {} },
			{ "from the receiver, a second entry pending", IN_FLUSH, NO_SPACE, { p_added, p_removed }, {} },
			{ "exit pending, out of any space, that space switched off", EXIT_PENDING, NO_SPACE, { p_added, p_removed }, {}, SWITCHED_OFF },
			{ "exit pending, out of any space, that space freed", EXIT_PENDING, NO_SPACE, { p_added, p_removed }, {}, FREED },
			{ "entry heard, out of any space, that space switched off, met in another", HEARD, NO_SPACE, { p_added, p_added }, {}, SWITCHED_OFF, true },
			{ "exit pending, to another space, the old one switched off", EXIT_PENDING, OTHER_SPACE, { p_added, p_removed }, {}, SWITCHED_OFF },
			{ "entry heard, to another space, the old one switched off, met there", HEARD, OTHER_SPACE, { p_added, p_removed, p_added }, {}, SWITCHED_OFF, true },
			{ "entry pending, to another space, the old one switched off, met there", ENTRY_PENDING, OTHER_SPACE, { p_added }, {}, SWITCHED_OFF, true },
			{ "entry heard, to another space, the old one freed", HEARD, OTHER_SPACE, { p_added, p_removed }, {}, FREED },
		};
	}
};

#endif // QV_TEST_AREA_LEAVING_SPACE_CASES_H
