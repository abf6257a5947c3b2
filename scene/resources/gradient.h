#ifndef QV_GRADIENT_H
#define QV_GRADIENT_H

// Gradient: colours at offsets, interpolated linearly between neighbouring
// points; flat before the first and after the last. Points keep the order
// they were given in and are sorted by offset the first time an operation
// needs that order (the indexed accessors count in offset order, the list
// accessors in stored order). Stored through offsets and colors, element i
// of each belonging to point i. Holds no lock: one thread at a time, also
// for reads, which may sort.

#include "core/math/color.h"
#include "core/object/resource.h"

class Gradient : public Resource {
	QVCLASS(Gradient, Resource);

public:
	struct Point {
		float offset = 0; // no range is enforced
		Color color; // opaque black for points made by growing the list
		bool operator<(const Point &p_other) const { return offset < p_other.offset; }
	};

private:
	Vector<Point> points; // stored order
	bool points_sorted = true; // points known to be in ascending offset order

	void _update_sorting();

protected:
	static void _bind_methods();

public:
	String get_save_class() const override { return "Gradient"; }

	int get_points_count() const { return points.size(); }
	void add_point(float p_offset, const Color &p_color);
	// Removes the point at p_index of the stored order, unless it is the last one left.
	void remove_point(int p_index);

	void set_offset(int pos, const float offset);
	float get_offset(int pos);
	void set_color(int pos, const Color &color);
	Color get_color(int pos);
	Color get_color_at_offset(float p_offset);

	// Resizes to the count given (new points opaque black at offset 0) and
	// sets every offset, or every colour, in stored order.
	void set_offsets(const Vector<float> &p_offsets);
	Vector<float> get_offsets() const;
	void set_colors(const Vector<Color> &p_colors);
	Vector<Color> get_colors() const;

	Gradient();
};

#endif // QV_GRADIENT_H
