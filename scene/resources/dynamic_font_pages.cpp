/*
 * Packs glyph boxes into shared square pages and sends changed pages to their textures. find_place
 * only looks for room, adding a page when no existing one fits; the caller then writes its pixels,
 * calls reserve to raise the column heights and mark the page dirty, and calls upload_dirty. Until
 * reserve runs, the same room can be handed out again.
 */
#include "scene/resources/dynamic_font_pages.h"

#include "core/math/math_funcs.h"

namespace {

const int GLYPH_PAGE_MAX_SIDE = 4096;

int _glyph_page_bytes_per_pixel(Image::Format p_format) {
	return p_format == Image::FORMAT_RGBA8 ? 4 : 2;
}

// The skyline's lowest fit in a page: the leftmost column whose p_mw
// columns' highest used row is smallest. x runs to side - mw - 1, so a
// glyph never takes the last column.
DynamicFontPages::Place _skyline_fit(const DynamicFontPages::CharTexture &p_page, int p_mw) {
	DynamicFontPages::Place best;
	int best_y = 0x7FFFFFFF;
	const int *heights = p_page.offsets.ptr();
	// With heights 10, 4, 4, 10 and later columns no lower, a box 2 wide scores 10 at x = 0 and 4
	// at x = 1, so it goes to (1, 4). If no column is tried, index stays -1.
	for (int x = 0; x < p_page.texture_side - p_mw; x++) {
		int y = 0;
		for (int i = 0; i < p_mw; i++) {
			y = MAX(y, heights[x + i]);
		}
		if (y < best_y) {
			best_y = y;
			best.x = x;
			best.y = y;
			best.index = 0;
		}
	}
	return best;
}

} // namespace

DynamicFontPages::Place DynamicFontPages::find_place(Image::Format p_format, int p_mw, int p_mh, int p_side_hint, uint32_t p_flags) {
	QV_REPORTS_AS("_find_texture_pos_for_glyph"); // the face's glyph search, split off
	for (int i = 0; i < textures.size(); i++) {
		const CharTexture &ct = textures[i];
		if (ct.format != p_format || ct.texture_side < MAX(p_mw, p_mh)) {
			continue;
		}
		Place p = _skyline_fit(ct, p_mw);
		// The fit is the lowest in the page, so if the box overruns the bottom here, no other
		// column tried would hold it either.
		if (p.index != -1 && p.y + p_mh <= ct.texture_side) {
			p.index = i;
			return p;
		}
	}

	int side = MAX(p_side_hint, 256);
	side = MAX(side, MAX(p_mw, p_mh));
	side = MIN(int(next_power_of_2(uint32_t(side))), GLYPH_PAGE_MAX_SIDE);
	const int bytes = _glyph_page_bytes_per_pixel(p_format);
	CharTexture ct;
	ct.texture_side = side;
	ct.format = p_format;
	ct.imgdata.resize(side * side * bytes);
	ERR_FAIL_COND_V_MSG(ct.imgdata.size() < side * side * bytes, Place(), "The new glyph page's buffer is smaller than its side squared times its bytes per pixel.");
	// Zeroed texels are transparent, which keeps the margins around glyphs empty.
	memset(ct.imgdata.write().ptr(), 0, size_t(side) * side * bytes);
	ct.offsets.resize(side);
	for (int i = 0; i < side; i++) {
		ct.offsets.write[i] = 0;
	}
	ct.texture.instance();
	ct.texture->create(side, side, p_format, p_flags);
	textures.push_back(ct);
	Place p;
	p.index = textures.size() - 1;
	return p;
}

void DynamicFontPages::reserve(const Place &p_place, int p_mw, int p_mh) {
	CharTexture &ct = textures.write[p_place.index];
	int *heights = ct.offsets.ptrw();
	for (int i = 0; i < p_mw; i++) {
		// Each column rises to the box's bottom, even where it was lower before: a box 22 high at
		// y = 4 sets them all to 26, and any gap above it is not used again.
		heights[p_place.x + i] = p_place.y + p_mh;
	}
	ct.dirty = true;
}

bool DynamicFontPages::upload_dirty() {
	bool sent = false;
	for (int i = 0; i < textures.size(); i++) {
		if (!textures[i].dirty) {
			continue;
		}
		CharTexture &ct = textures.write[i];
		Ref<Image> img;
		img.instance();
		img->create(ct.texture_side, ct.texture_side, false, ct.format, ct.imgdata);
		ct.texture->set_data(img);
		ct.dirty = false;
		sent = true;
	}
	return sent;
}
