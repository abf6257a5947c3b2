#ifndef QV_PATH_2D_H
#define QV_PATH_2D_H

// Path2D holds a Curve2D in its own coordinates; PathFollow2D, a direct child
// of a Path2D, places itself on that curve at a distance along it, optionally
// turned along the curve and shifted along and across it. Followers read the
// curve afresh at each placement, so the path itself does nothing on change.

#include "scene/2d/node_2d.h"
#include "scene/resources/curve_2d.h"

class Path2D : public Node2D {
	QVCLASS(Path2D, Node2D);

	Ref<Curve2D> curve; // its "changed" is connected to _curve_changed while held

protected:
	static void _bind_methods();

public:
	void _curve_changed() {}
	void set_curve(const Ref<Curve2D> &p_curve);
	Ref<Curve2D> get_curve() const { return curve; }

	Path2D();
};

class PathFollow2D : public Node2D {
	QVCLASS(PathFollow2D, Node2D);

	Path2D *parent_path = nullptr; // the parent while in the tree under a Path2D
	float offset = 0; // distance along the baked curve
	float h_offset = 0; // along the path (rotating) or along x
	float v_offset = 0; // across the path (rotating) or along y
	float lookahead = 4; // distance ahead/behind to find the direction
	bool cubic_interp = true;
	bool loop = true;
	bool rotate = true;

	// The baked length of the parent path's curve; 0 without one.
	float _path_length() const;
	void _update_transform();

protected:
	void _notification(int p_what);
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	void set_offset(float p_offset);
	float get_offset() const { return offset; }
	void set_h_offset(float p_offset);
	float get_h_offset() const { return h_offset; }
	void set_v_offset(float p_offset);
	float get_v_offset() const { return v_offset; }
	void set_unit_offset(float p_unit_offset);
	float get_unit_offset() const;
	void set_rotate(bool p_rotate);
	bool is_rotating() const { return rotate; }
	void set_cubic_interpolation(bool p_enable) { cubic_interp = p_enable; }
	bool get_cubic_interpolation() const { return cubic_interp; }
	void set_loop(bool p_loop) { loop = p_loop; }
	bool has_loop() const { return loop; }
	void set_lookahead(float p_lookahead) { lookahead = p_lookahead; }
	float get_lookahead() const { return lookahead; }

	String get_configuration_warning() const override;
};

#endif // QV_PATH_2D_H
