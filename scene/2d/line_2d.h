#ifndef QV_LINE_2D_H
#define QV_LINE_2D_H

// Line2D: a polyline through points in local coordinates, with a width, a
// colour, a width curve and a colour gradient along it (both redraw the
// line when they change), an optional texture laid along it, joints (sharp, bevel, round)
// and end caps (none, box, round). Each redraw hands the settings to a
// LineBuilder and submits its triangles as one command; nothing is kept
// between redraws.

#include "core/templates/pool_vector.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"

class Line2D : public Node2D {
	QVCLASS(Line2D, Node2D);

public:
	enum LineJointMode : int {
		LINE_JOINT_SHARP = 0,
		LINE_JOINT_BEVEL,
		LINE_JOINT_ROUND,
	};
	enum LineCapMode : int {
		LINE_CAP_NONE = 0,
		LINE_CAP_BOX,
		LINE_CAP_ROUND,
	};
	enum LineTextureMode : int {
		LINE_TEXTURE_NONE = 0,
		LINE_TEXTURE_TILE,
		LINE_TEXTURE_STRETCH,
	};

private:
	PoolVector<Vector2> _points;
	LineJointMode _joint_mode = LINE_JOINT_SHARP;
	LineCapMode _begin_cap_mode = LINE_CAP_NONE;
	LineCapMode _end_cap_mode = LINE_CAP_NONE;
	float _width = 10; // >= 0
	Ref<Curve> _curve; // "changed" connected to _curve_changed while set
	Color _default_color = Color(0.4, 0.5, 1, 1);
	Ref<Gradient> _gradient; // "changed" connected to _gradient_changed while set
	Ref<Texture> _texture;
	LineTextureMode _texture_mode = LINE_TEXTURE_NONE;
	float _sharp_limit = 2; // >= 0, in half-widths
	int _round_precision = 8; // >= 1
	bool _antialiased = false;

	void _draw();
	void _curve_changed();
	void _gradient_changed();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_points(const PoolVector<Vector2> &p_points);
	PoolVector<Vector2> get_points() const { return _points; }
	void set_point_position(int i, Vector2 pos);
	Vector2 get_point_position(int i) const;
	int get_point_count() const { return _points.size(); }
	void clear_points();
	void add_point(Vector2 pos, int atpos = -1);
	void remove_point(int i);
	void set_width(float width);
	float get_width() const { return _width; }
	void set_curve(const Ref<Curve> &curve);
	Ref<Curve> get_curve() const { return _curve; }
	void set_default_color(Color color);
	Color get_default_color() const { return _default_color; }
	void set_gradient(const Ref<Gradient> &gradient);
	Ref<Gradient> get_gradient() const { return _gradient; }
	void set_texture(const Ref<Texture> &texture);
	Ref<Texture> get_texture() const { return _texture; }
	void set_texture_mode(const LineTextureMode mode);
	LineTextureMode get_texture_mode() const { return _texture_mode; }
	void set_joint_mode(LineJointMode mode);
	LineJointMode get_joint_mode() const { return _joint_mode; }
	void set_begin_cap_mode(LineCapMode mode);
	LineCapMode get_begin_cap_mode() const { return _begin_cap_mode; }
	void set_end_cap_mode(LineCapMode mode);
	LineCapMode get_end_cap_mode() const { return _end_cap_mode; }
	void set_sharp_limit(float limit);
	float get_sharp_limit() const { return _sharp_limit; }
	void set_round_precision(int precision);
	int get_round_precision() const { return _round_precision; }
	void set_antialiased(bool p_antialiased);
	bool get_antialiased() const { return _antialiased; }
};


#endif // QV_LINE_2D_H
