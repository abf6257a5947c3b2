#ifndef QV_LINE_BUILDER_H
#define QV_LINE_BUILDER_H

// LineBuilder: turns a polyline with a width, a colour, a texture mode,
// joints and caps into an indexed triangle list (positions, colours,
// texture coordinates, indices). The line is a strip of quads, two vertices
// per strip end (upper edge offset by +N with v = 0, lower by -N with
// v = 1, N = (f.y, -f.x) for a direction f), with fan triangles at joints
// on the outer side and standalone fans for round caps. All arithmetic is
// in 32-bit floats so that the geometry is exact where it can be stated.
// One builder serves one build.

#include "scene/2d/line_2d.h"

class Curve;
class Gradient;

class LineBuilder {
public:
	// The most arc steps per half turn that are drawn: each step is a
	// vertex of every round joint and cap, so a precision a script or file
	// can set (up to 2^31) would otherwise ask for billions of them, and go
	// on stepping after the allocator refused them. The limit is far past
	// what any screen shows (a million-pixel-wide arc is still smooth).
	enum {
		MAX_ROUND_PRECISION = 1 << 16,
	};

	enum Orientation {
		UPPER = 0,
		LOWER = 1,
	};

	// Inputs.
	Vector<Vector2> points;
	Line2D::LineJointMode joint_mode = Line2D::LINE_JOINT_SHARP;
	Line2D::LineCapMode begin_cap_mode = Line2D::LINE_CAP_NONE;
	Line2D::LineCapMode end_cap_mode = Line2D::LINE_CAP_NONE;
	float width = 10; // full width
	Curve *width_curve = nullptr; // borrowed for the build; null: factor 1
	Color default_color = Color(0.4, 0.5, 1, 1);
	Gradient *gradient = nullptr; // borrowed for the build; null: default_color
	Line2D::LineTextureMode texture_mode = Line2D::LINE_TEXTURE_NONE;
	float sharp_limit = 2; // miter limit in half-widths
	int round_precision = 8; // arc steps per half turn, >= 1; drawn with at most MAX_ROUND_PRECISION
	float tile_aspect = 1; // texture width / height, > 0

	// Outputs.
	Vector<Vector2> vertices;
	Vector<Color> colors; // one per vertex with a gradient, else one: default_color
	Vector<Vector2> uvs; // empty in LINE_TEXTURE_NONE, else one per vertex
	Vector<int> indices; // three per triangle

	// Builds the outputs; when the allocator refuses an array's growth (the
	// push reports it) they are left empty: is_refused() then tells.
	void build();
	bool is_refused() const { return refused; }
	void strip_add_quad(const Vector2 &p_upper, const Vector2 &p_lower, const Color &p_color, float p_u);
	void strip_add_tri(const Vector2 &p_point, Orientation p_orientation);
	void new_arc(const Vector2 &p_center, const Vector2 &p_rim_start, float p_sweep, const Color &p_color, const Rect2 &p_uv_area);

private:
	bool per_vertex_colors = false; // a gradient is set: every vertex adds a colour
	int arc_precision = 8; // round_precision as the build draws it
	int strip_end[2] = { 0, 0 }; // vertices ending the strip, by Orientation
	// An output array could not grow: nothing more is added, where the
	// strip's ends would name vertices never stored and a joint's arc read
	// past the vertex list.
	bool refused = false;

	void _clear_arrays();
	// Notes a push's failure (true from push_back); whether all went in so far.
	bool _stored(bool p_push_failed);
	// A vertex with its colour and texture coordinate, as the build keeps them; false once refused.
	bool _add_vertex(const Vector2 &p_pos, const Color &p_color, const Vector2 &p_uv);
	// Indices in order; false once refused.
	bool _add_indices(const int *p_indices, int p_count);
	void _strip_start(const Vector2 &p_upper, const Vector2 &p_lower, const Color &p_color, float p_u);
	void _strip_add_joint_arc(const Vector2 &p_center, float p_sweep, Orientation p_orientation);
	bool _textured() const { return texture_mode != Line2D::LINE_TEXTURE_NONE; }
	// Step and step count of an arc of the sweep (see the source).
	void _arc_steps(float p_sweep, float &r_step, float &r_steps) const;
	// The width factor at a relative distance, 1 without a curve.
	float _width_factor(float p_offset) const;
};

#endif // QV_LINE_BUILDER_H
