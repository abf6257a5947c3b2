#ifndef QV_ANIMATION_BLEND_SPACE_2D_H
#define QV_ANIMATION_BLEND_SPACE_2D_H

// Up to 64 child nodes at positions in a plane, blended by the 2D parameter
// "blend_position". Interpolated: the triangle holding the position (or the
// nearest triangle edge) gives its corners weights, every point runs. The
// discrete modes play the nearest point alone, restarting it (or carrying
// the time over) when another point becomes nearest. Triangles come from a
// Delaunay triangulation of the points, coalesced into one deferred run per
// batch of edits, or are edited by hand.

#include "core/math/vector2.h"
#include "scene/animation/animation_node.h"

// Three point indices, ascending.
struct AnimationBlendTriangle {
	int points[3] = { 0, 0, 0 };
};

class AnimationNodeBlendSpace2D : public AnimationRootNode {
	QVCLASS(AnimationNodeBlendSpace2D, AnimationRootNode);

public:
	enum BlendMode : int {
		BLEND_MODE_INTERPOLATED,
		BLEND_MODE_DISCRETE,
		BLEND_MODE_DISCRETE_CARRY,
	};

private:
	enum {
		MAX_BLEND_POINTS = 64,
	};
	struct BlendPoint {
		StringName name; // the slot's index as text; stays with the slot
		Ref<AnimationRootNode> node; // non-null in every slot in use
		Vector2 position;
	};

	BlendPoint blend_points[MAX_BLEND_POINTS];
	int blend_points_used = 0;
	Vector<AnimationBlendTriangle> triangles; // every index below blend_points_used; no triple twice
	StringName blend_position = "blend_position";
	StringName closest = "closest";
	StringName length_internal = "length_internal";
	Vector2 max_space = Vector2(1, 1);
	Vector2 min_space = Vector2(-1, -1);
	Vector2 snap = Vector2(0.1, 0.1);
	String x_label = "x";
	String y_label = "y";
	BlendMode blend_mode = BLEND_MODE_INTERPOLATED;
	bool auto_triangles = true;
	bool triangles_dirty = false; // a triangulation is queued and has not run

	void _add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node);
	void _set_triangles(const Vector<int> &p_triangles);
	Vector<int> _get_triangles() const;
	void _queue_auto_triangles();
	void _update_triangles();
	void _tree_changed();
	float _process_interpolated(float p_time, bool p_seek, const Vector2 &p_position);
	float _process_discrete(float p_time, bool p_seek, const Vector2 &p_position, int &r_closest, float &r_length);

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void get_child_nodes(List<ChildNode> *r_child_nodes) override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "BlendSpace2D"; }
	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override;

	void add_blend_point(const Ref<AnimationRootNode> &p_node, const Vector2 &p_position, int p_at_index = -1);
	void set_blend_point_position(int p_point, const Vector2 &p_position);
	Vector2 get_blend_point_position(int p_point) const;
	void set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node);
	Ref<AnimationRootNode> get_blend_point_node(int p_point) const;
	void remove_blend_point(int p_point);
	int get_blend_point_count() const { return blend_points_used; }

	void add_triangle(int p_x, int p_y, int p_z, int p_at_index = -1);
	int get_triangle_point(int p_triangle, int p_point);
	void remove_triangle(int p_triangle);
	int get_triangle_count() const { return triangles.size(); }

	void set_min_space(const Vector2 &p_min);
	Vector2 get_min_space() const { return min_space; }
	void set_max_space(const Vector2 &p_max);
	Vector2 get_max_space() const { return max_space; }
	void set_snap(const Vector2 &p_snap) { snap = p_snap; }
	Vector2 get_snap() const { return snap; }
	void set_x_label(const String &p_label) { x_label = p_label; }
	String get_x_label() const { return x_label; }
	void set_y_label(const String &p_label) { y_label = p_label; }
	String get_y_label() const { return y_label; }
	void set_auto_triangles(bool p_enable);
	bool get_auto_triangles() const { return auto_triangles; }
	// Stored as given: a value from a file outside the three plays as the discrete mode.
	void set_blend_mode(BlendMode p_mode) { blend_mode = p_mode; }
	BlendMode get_blend_mode() const { return blend_mode; }

	AnimationNodeBlendSpace2D();
};

#endif // QV_ANIMATION_BLEND_SPACE_2D_H
