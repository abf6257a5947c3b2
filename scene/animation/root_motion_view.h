#ifndef QV_ROOT_MOTION_VIEW_H
#define QV_ROOT_MOTION_VIEW_H

// RootMotionView: makes the root motion of an AnimationTree visible. It
// draws a grid of lines on its floor plane, fading with distance, and
// moves it every pass by the inverse of the motion the tree extracted, so
// the floor passes under a character held in place. The grid's offset is
// kept within one cell. It updates in the same kind of pass as the tree.

#include "core/math/color.h"
#include "scene/3d/visual_instance.h"

class RootMotionView : public VisualInstance {
	QVCLASS(RootMotionView, VisualInstance);

public:
	// Cells drawn on each side of the origin at most. The grid is redrawn
	// every frame the motion moves it, 16 vertices a cell squared, each kept
	// with its colour (28 bytes): at this limit 16.8 million vertices, near
	// half a gigabyte held by the server for one redraw; past it gigabytes,
	// all from two numbers a scene may hold.
	static const int MAX_CELLS = 1024;

private:
	NodePath path;
	float cell_size = 1.0;
	float radius = 10.0;
	Color color = Color(0.5, 0.5, 1.0, 1.0);
	bool zero_y = true;
	RID immediate; // owned; the instance's base
	bool first = true; // draw at the next update even when nothing moved
	bool reported = false; // a grid that cannot be drawn was reported since the last setting
	Transform accumulated; // the inverted motions so far, the offset wrapped into one cell

	void _changed();
	void _update();
	void _report_undrawable();
	void _draw_grid();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_animation_path(const NodePath &p_path);
	NodePath get_animation_path() const { return path; }
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_cell_size(float p_size);
	float get_cell_size() const { return cell_size; }
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_zero_y(bool p_zero_y) { zero_y = p_zero_y; }
	bool get_zero_y() const { return zero_y; }

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	RootMotionView();
	~RootMotionView() override;
};

#endif // QV_ROOT_MOTION_VIEW_H
