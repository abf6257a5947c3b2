#ifndef QV_BIT_MAP_H
#define QV_BIT_MAP_H

// BitMap: a rectangular mask of booleans, one bit per pixel, packed row
// after row with no padding between rows: pixel (x, y) is bit o % 8 (least
// significant first) of byte o / 8, o = y * width + x. The byte array is one
// byte longer than the whole bytes of bits; the bits past width * height
// are padding that only a restored "data" property sets. Saved as the
// "data" dictionary {"size": Vector2, "data": PoolByteArray}.
//
// Textures build one from their image's alpha to answer pixel opacity;
// clip_opaque_to_polygons traces its set areas into outlines.

#include "core/classes/image.h"
#include "core/math/rect2.h"
#include "core/object/resource.h"

class BitMap : public Resource {
	QVCLASS(BitMap, Resource);

	Vector<uint8_t> mask_bytes; // (width * height) / 8 + 1 bytes once created; never shorter after _set_data
	int width = 0; // columns; width * height stays below 2^31
	int height = 0; // rows

	// create's steps; r_refused says that the allocator refused the mask, the
	// map then being as it was.
	void _create(const Size2 &p_size, bool *r_refused);
	void _set_data(const Dictionary &p_d);
	Dictionary _get_data() const;
	Array _opaque_to_polygons_bind(const Rect2 &p_rect, float p_epsilon) const;
	// The closed outline from the lattice point p_start along pixel edges,
	// relative to p_rect's position (bit_map_polygons).
	Vector<Vector2> _march_square(const Rect2i &p_rect, const Point2i &p_start) const;

protected:
	static void _bind_methods();

public:
	// The part of p_rect on the map: Rect2i::clip of p_rect with each
	// component truncated toward zero (NaN as 0), the ends summed from the
	// truncated values. A script's rectangle may reach past the int range,
	// where the plain casts were undefined, so the sums are worked in
	// doubles and edges past the map are held one step beyond it (they
	// clip the same).
	Rect2i clip_to_map(const Rect2 &p_rect) const;

	void create(const Size2 &p_size);
	// Bit i is set where the alpha of pixel i / 255 exceeds p_threshold.
	void create_from_image_alpha(const Ref<Image> &p_image, float p_threshold = 0.1);

	// get_bit rounds to the nearest pixel (halves away from zero), set_bit
	// truncates: the two disagree on fractional positions by design.
	void set_bit(const Point2 &p_pos, bool p_value);
	bool get_bit(const Point2 &p_pos) const;
	// Unchecked pixel read for callers that stay inside the map.
	bool get_bit_fast(int p_x, int p_y) const {
		const int o = p_y * width + p_x;
		return (mask_bytes[o >> 3] >> (o & 7)) & 1;
	}
	void set_bit_rect(const Rect2 &p_rect, bool p_value);
	int get_true_bit_count() const;
	Size2 get_size() const { return Size2(width, height); }

	// Grows (p_pixels > 0) or shrinks the set region by a disc of radius
	// |p_pixels| inside p_rect; neighbours are read from the map as it was.
	void grow_mask(int p_pixels, const Rect2 &p_rect);

	// The outlines of the 8-connected set areas inside p_rect (clipped to
	// the map), each traced along pixel edges counter-clockwise on screen
	// and simplified to p_epsilon; outlines left with fewer than 3 points
	// are dropped. Areas are met in row order; holes are not traced.
	Vector<Vector<Vector2>> clip_opaque_to_polygons(const Rect2 &p_rect, float p_epsilon = 2.0) const;
};

#endif // QV_BIT_MAP_H
