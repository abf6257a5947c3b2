#ifndef QV_GRADIENT_H
#define QV_GRADIENT_H

// Gradient: colours at offsets, interpolated linearly between neighbouring
// points; flat before the first and after the last. Points keep the order
// they were given in and are sorted by offset when a lookup needs it.
//
// STAND-IN until the curve resources are built: the points, adding,
// setting them all at once and the colour lookup, as the gradient texture
// needs them.

#include "core/math/color.h"
#include "core/object/resource.h"

class Gradient : public Resource {
	QVCLASS(Gradient, Resource);

	struct Point {
		float offset = 0;
		Color color;
		bool operator<(const Point &p_other) const { return offset < p_other.offset; }
	};
	Vector<Point> points; // stored order
	bool points_sorted = true; // points known to be in ascending offset order

	void _sort();

protected:
	static void _bind_methods();

public:
	int get_points_count() const { return points.size(); }
	void add_point(float p_offset, const Color &p_color);
	// Resizes to the count given (new points opaque black) and sets every
	// offset, or every colour, in stored order.
	void set_offsets(const Vector<float> &p_offsets);
	void set_colors(const Vector<Color> &p_colors);
	// The colour of point pos in offset order.
	Color get_color(int pos);
	Color get_color_at_offset(float p_offset);

	Gradient();
};

#endif // QV_GRADIENT_H
