#ifndef QV_SHADOW_ATLAS_SLOTS_H
#define QV_SHADOW_ATLAS_SLOTS_H

// How both GL drivers' 3D renderers hand shadow atlas slots to omni and spot
// lights. The atlas records share their shape (four quadrants of slots, each
// slot an owner, a light version and the time it was taken) but not every
// field name, so the two names that differ come in as member pointers.
// No GL call and no error report is made here: the guards stay with the
// driver, which reports under its own name.
//
// T_ATLAS is the driver's ShadowAtlas; T_LIGHT its light instance record.

#include "core/base/typedefs.h"

template <class T_ATLAS, class T_LIGHT>
struct ShadowAtlasSlots {
	typedef typename T_ATLAS::Quadrant Quadrant;
	typedef typename Quadrant::Shadow Shadow;

	uint64_t Shadow::*taken_msec; // when the slot was given to its owner
	uint64_t T_LIGHT::*visible_pass; // scene pass in which the light was last seen

	// The least subdivision of the quadrants in use; 0 when none is.
	static uint32_t smallest_subdivision(const T_ATLAS &p_atlas) {
		uint32_t smallest = 0;
		for (const Quadrant &q : p_atlas.quadrants) {
			if (q.subdivision && (smallest == 0 || q.subdivision < smallest)) {
				smallest = q.subdivision;
			}
		}
		return smallest;
	}

	// Most subdivided first; equal ones keep their order.
	static void sort_quadrants(const T_ATLAS &p_atlas, int *r_order) {
		for (bool swapped = true; swapped;) {
			swapped = false;
			for (int i = 0; i < 3; i++) {
				if (p_atlas.quadrants[r_order[i]].subdivision < p_atlas.quadrants[r_order[i + 1]].subdivision) {
					SWAP(r_order[i], r_order[i + 1]);
					swapped = true;
				}
			}
		}
	}

	// The quadrants (walked in p_order) whose slots could hold p_desired
	// pixels of a p_half sized quadrant, stopping where slots only get larger
	// than the closest fit. Returns their count; r_best_subdiv is the
	// subdivision of the last one taken (-1 when none is).
	static int usable_quadrants(const T_ATLAS &p_atlas, const int *p_order, uint32_t p_half, uint32_t p_desired, int *r_quadrants, int &r_best_subdiv) {
		int count = 0;
		int best_size = -1;
		r_best_subdiv = -1;
		for (int i = 0; i < 4; i++) {
			const int q = p_order[i];
			const int sd = int(p_atlas.quadrants[q].subdivision);
			if (sd == 0) {
				continue;
			}
			const int max_fit = int(p_half / uint32_t(sd));
			if (best_size != -1 && max_fit > best_size) {
				break; // slots only get larger from here
			}
			r_quadrants[count++] = q;
			r_best_subdiv = sd;
			if (uint32_t(max_fit) >= p_desired) {
				best_size = max_fit;
			}
		}
		return count;
	}

	// A slot for a light, searching the candidates from the last (the
	// largest slots) back: a free slot at once, else the one whose owner was
	// seen longest ago, skipping owners seen this pass and slots taken less
	// than p_tolerance ago. Reaching a quadrant of p_current_subdiv (where
	// the light already is) ends the search: moving there gains nothing.
	template <class T_LIGHTS>
	bool find_shadow(const T_ATLAS &p_atlas, const int *p_quadrants, int p_quadrant_count, int p_current_subdiv, uint64_t p_tick, uint64_t p_scene_pass, uint64_t p_tolerance, T_LIGHTS &p_lights, int &r_quadrant, int &r_shadow) const {
		for (int i = p_quadrant_count - 1; i >= 0; i--) {
			const int qidx = p_quadrants[i];
			const Quadrant &quadrant = p_atlas.quadrants[qidx];
			if (int(quadrant.subdivision) == p_current_subdiv) {
				return false;
			}
			int found = -1;
			uint64_t min_pass = 0;
			for (int j = 0; j < quadrant.shadows.size(); j++) {
				const Shadow &shadow = quadrant.shadows[j];
				if (!shadow.owner.is_valid()) {
					r_quadrant = qidx;
					r_shadow = j;
					return true;
				}
				const T_LIGHT *sli = p_lights.get_or_null(shadow.owner);
				if (!sli || sli->*visible_pass == p_scene_pass || p_tick - shadow.*taken_msec < p_tolerance) {
					continue;
				}
				if (found == -1 || sli->*visible_pass < min_pass) {
					found = j;
					min_pass = sli->*visible_pass;
				}
			}
			if (found != -1) {
				r_quadrant = qidx;
				r_shadow = found;
				return true;
			}
		}
		return false;
	}
};

#endif // QV_SHADOW_ATLAS_SLOTS_H
