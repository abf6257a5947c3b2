// Geometry::make_atlas: a scanline stacker. For every power-of-two width
// from 1 to 4096 that holds the widest rectangle, the rectangles are laid
// out widest first in columns moving right; the layout whose power-of-two
// size is nearest square wins, the narrowest on a tie.

#include "core/math/geometry.h"

#include "core/base/error_macros.h"
#include "core/templates/sort_array.h"

#include <climits>

namespace {

const int MAX_ATLAS_WIDTH_POWER = 12; // 4096

struct AtlasWorkRect {
	Vector2i size;
	Vector2i position;
	int input_index = 0;

	// Widest first; heights play no part.
	bool operator<(const AtlasWorkRect &p_other) const { return size.x > p_other.size.x; }
};

struct AtlasCandidate {
	Vector<AtlasWorkRect> rects; // the whole list with this layout's positions
	int used_width = 0;
	int used_height = 0;
};

// Lays the sorted rectangles out in an atlas p_width wide; false when a
// rectangle's top would pass the range of int (its position and the atlas
// height would wrap to negative values).
bool lay_out(Vector<AtlasWorkRect> &r_rects, int p_width, AtlasCandidate &r_candidate) {
	Vector<int> column_heights; // where the next rectangle over each column starts
	column_heights.resize(p_width);
	int *hmax = column_heights.ptrw();
	for (int i = 0; i < p_width; i++) {
		hmax[i] = 0;
	}
	int ofs = 0;
	int limit_h = 0; // the top of the last rectangle placed at the left edge
	AtlasWorkRect *rects = r_rects.ptrw();
	for (int j = 0; j < r_rects.size(); j++) {
		const int cw = rects[j].size.x;
		const int ch = rects[j].size.y;
		if (ofs + cw > p_width) {
			ofs = 0;
		}
		int from_y = 0;
		for (int k = 0; k < cw; k++) {
			from_y = MAX(from_y, hmax[ofs + k]);
		}
		rects[j].position = Vector2i(ofs, from_y);
		if ((int64_t)from_y + ch > INT_MAX) {
			return false;
		}
		const int end_h = from_y + ch;
		const int end_w = ofs + cw;
		if (ofs == 0) {
			limit_h = end_h;
		}
		for (int k = 0; k < cw; k++) {
			hmax[ofs + k] = end_h;
		}
		r_candidate.used_height = MAX(r_candidate.used_height, end_h);
		r_candidate.used_width = MAX(r_candidate.used_width, end_w);
		// Stack the next one on top in the same columns while this one
		// stays under the left edge's top; otherwise move right.
		if (ofs == 0 || end_h > limit_h) {
			ofs += cw;
		}
	}
	r_candidate.rects = r_rects;
	return true;
}

// Refuses widths beyond the widest atlas: such a rectangle fits no atlas,
// so no layout would be made.
bool check_widths(const Vector<Vector2i> &p_rects) {
	QV_REPORTS_AS("make_atlas"); // a step of make_atlas, whose reports name it
	for (int i = 0; i < p_rects.size(); i++) {
		ERR_FAIL_COND_V_MSG(p_rects[i].x > (1 << MAX_ATLAS_WIDTH_POWER), false, "A rectangle wider than 4096 does not fit any atlas.");
	}
	return true;
}

} // namespace

void Geometry::make_atlas(const Vector<Vector2i> &p_rects, Vector<Vector2i> &r_result, Vector2i &r_size) {
	ERR_FAIL_COND(p_rects.size() == 0);
	if (!check_widths(p_rects)) {
		return;
	}

	Vector<AtlasWorkRect> wrects;
	wrects.resize(p_rects.size());
	for (int i = 0; i < p_rects.size(); i++) {
		wrects.write[i].size = p_rects[i];
		wrects.write[i].input_index = i;
	}
	SortArray<AtlasWorkRect> sorter;
	sorter.sort(wrects.ptrw(), wrects.size());
	const int widest = wrects[0].size.x;

	// Only the best layout so far is kept: each holds a copy of every rectangle.
	AtlasCandidate best;
	real_t best_aspect = 1e20;
	bool found = false;
	for (int i = 0; i <= MAX_ATLAS_WIDTH_POWER; i++) {
		const int w = 1 << i;
		if (w < widest) {
			continue;
		}
		AtlasCandidate candidate;
		ERR_FAIL_COND_MSG(!lay_out(wrects, w, candidate), "The rectangles are too tall to pack into one atlas.");
		const real_t ch = next_power_of_2(candidate.used_height);
		const real_t cw = next_power_of_2(candidate.used_width);
		const real_t aspect = ch > cw ? ch / cw : cw / ch;
		if (aspect < best_aspect) {
			best = candidate;
			best_aspect = aspect;
			found = true;
		}
	}
	// Every layout empty (all widths or all heights zero or below): no atlas.
	ERR_FAIL_COND_MSG(!found, "The rectangles have no area to pack.");

	r_result.resize(p_rects.size());
	for (int i = 0; i < best.rects.size(); i++) {
		r_result.write[best.rects[i].input_index] = best.rects[i].position;
	}
	r_size = Vector2i(best.used_width, best.used_height);
}
