#ifndef QV_CSG_POLYGON_H
#define QV_CSG_POLYGON_H

// CSGPolygon: a 2D outline in the node's XY plane, extruded along -Z,
// spun about Y or swept along the curve of a Path node, whose
// "curve_changed" rebuilds it while it is tracked.

#include "modules/csg/csg_primitives.h"

class Path;

class CSGPolygon : public CSGPrimitive {
	QVCLASS(CSGPolygon, CSGPrimitive);

public:
	enum Mode {
		MODE_DEPTH,
		MODE_SPIN,
		MODE_PATH,
	};

	enum PathRotation {
		PATH_ROTATION_POLYGON,
		PATH_ROTATION_PATH,
		PATH_ROTATION_PATH_FOLLOW,
	};

private:
	Vector<Vector2> polygon;
	Ref<Material> material;
	int mode = MODE_DEPTH; // not range checked; other values build no faces
	float depth = 1;
	float spin_degrees = 360; // 0.01 to 360
	int spin_sides = 8; // at least 3
	NodePath path_node;
	float path_interval = 1; // at least 0.001
	int path_rotation = PATH_ROTATION_PATH;
	bool path_local = false;
	// The path whose signals reach this node, by id so a freed one is never used.
	ObjectID tracked_path = 0;
	bool smooth_faces = false;
	bool path_continuous_u = false;
	bool path_joined = false;

	Path *_tracked() const;
	void _untrack();
	Path *_resolve_path();

protected:
	CSGBrush *_build_brush() override;
	void _notification(int p_what);
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	void set_polygon(const Vector<Vector2> &p_polygon);
	Vector<Vector2> get_polygon() const { return polygon; }
	void set_mode(int p_mode);
	int get_mode() const { return mode; }
	void set_depth(float p_depth);
	float get_depth() const { return depth; }
	void set_spin_degrees(float p_spin_degrees);
	float get_spin_degrees() const { return spin_degrees; }
	void set_spin_sides(int p_spin_sides);
	int get_spin_sides() const { return spin_sides; }
	void set_path_node(const NodePath &p_path);
	NodePath get_path_node() const { return path_node; }
	void set_path_interval(float p_interval);
	float get_path_interval() const { return path_interval; }
	void set_path_rotation(int p_rotation);
	int get_path_rotation() const { return path_rotation; }
	void set_path_local(bool p_local);
	bool is_path_local() const { return path_local; }
	void set_path_continuous_u(bool p_enable);
	bool is_path_continuous_u() const { return path_continuous_u; }
	void set_path_joined(bool p_enable);
	bool is_path_joined() const { return path_joined; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
	void set_smooth_faces(bool p_smooth);
	bool get_smooth_faces() const { return smooth_faces; }
	bool _is_editable_3d_polygon() const { return true; }
	bool _has_editable_3d_polygon_no_depth() const { return true; }
	void _path_exited();
	void _path_changed();
	bool is_tracking_path() const { return _tracked() != nullptr; } // for tests and tools

	CSGPolygon();
};

#endif // QV_CSG_POLYGON_H
