#ifndef QV_PATH_FOLLOW_H
#define QV_PATH_FOLLOW_H

// PathFollow: a 3D node that places itself on the curve of its parent Path
// at a distance along it (its offset), turned by one of five rotation
// modes and shifted sideways and up. Only a direct child of a Path
// follows; the curve is read afresh at every update, and a change of the
// curve itself moves nothing until the next one.

#include "scene/3d/spatial.h"

class Path;

class PathFollow : public Spatial {
	QVCLASS(PathFollow, Spatial);

public:
	enum RotationMode {
		ROTATION_NONE,
		ROTATION_Y,
		ROTATION_XY,
		ROTATION_XYZ,
		ROTATION_ORIENTED,
	};

private:
	Path *parent_path = nullptr; // the parent while inside the tree under a Path; cleared on leaving
	float offset_step = 0; // what the last set_offset asked to move, before wrapping or clamping
	float applied_tilt = 0; // the curve's tilt the incremental modes have turned the basis by
	float offset = 0;
	float h_offset = 0;
	float v_offset = 0;
	bool cubic_interp = true;
	bool loop = true;
	int rotation_mode = ROTATION_XYZ; // any other stored value turns as ROTATION_XYZ

	float _path_length() const; // 0 without a path or curve
	void _turn_along_curve(Transform &r_transform, const Vector3 &p_position, bool p_update_rotation);
	void _orient_along_curve(Transform &r_transform, const Vector3 &p_position, float p_next) const;
	void _update_transform(bool p_update_rotation);

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_offset(float p_offset);
	float get_offset() const { return offset; }
	void set_h_offset(float p_h_offset);
	float get_h_offset() const { return h_offset; }
	void set_v_offset(float p_v_offset);
	float get_v_offset() const { return v_offset; }
	void set_unit_offset(float p_unit_offset);
	float get_unit_offset() const;
	void set_rotation_mode(int p_rotation_mode);
	int get_rotation_mode() const { return rotation_mode; }
	void set_cubic_interpolation(bool p_enable) { cubic_interp = p_enable; }
	bool get_cubic_interpolation() const { return cubic_interp; }
	void set_loop(bool p_loop) { loop = p_loop; }
	bool has_loop() const { return loop; }

	String get_configuration_warning() const override;
};

#endif // QV_PATH_FOLLOW_H
