#ifndef QV_ANIMATION_BLEND_SPACE_1D_H
#define QV_ANIMATION_BLEND_SPACE_1D_H

// Up to 64 child nodes at positions on one axis, blended by the parameter
// "blend_position": the nearest points at or below and above it get linear
// weights summing to 1, every other point weight 0. Every point runs every
// pass. The axis settings are stored for editors; processing ignores them.

#include "scene/animation/animation_node.h"

class AnimationNodeBlendSpace1D : public AnimationRootNode {
	QVCLASS(AnimationNodeBlendSpace1D, AnimationRootNode);

	enum {
		MAX_BLEND_POINTS = 64,
	};
	struct BlendPoint {
		StringName name; // the slot's index as text; stays with the slot
		Ref<AnimationRootNode> node; // non-null in every slot in use
		float position = 0;
	};

	BlendPoint blend_points[MAX_BLEND_POINTS];
	int blend_points_used = 0;
	float max_space = 1;
	float min_space = -1;
	float snap = 0.1;
	String value_label = "value";
	StringName blend_position = "blend_position";

	void _add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node);
	void _tree_changed();

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override { return 0; }
	void get_child_nodes(List<ChildNode> *r_child_nodes) override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override { return "BlendSpace1D"; }
	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override;

	void add_blend_point(const Ref<AnimationRootNode> &p_node, float p_position, int p_at_index = -1);
	void set_blend_point_position(int p_point, float p_position);
	float get_blend_point_position(int p_point) const;
	void set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node);
	Ref<AnimationRootNode> get_blend_point_node(int p_point) const;
	void remove_blend_point(int p_point);
	int get_blend_point_count() const { return blend_points_used; }

	void set_min_space(float p_min);
	float get_min_space() const { return min_space; }
	void set_max_space(float p_max);
	float get_max_space() const { return max_space; }
	void set_snap(float p_snap) { snap = p_snap; }
	float get_snap() const { return snap; }
	void set_value_label(const String &p_label) { value_label = p_label; }
	String get_value_label() const { return value_label; }

	AnimationNodeBlendSpace1D();
};

#endif // QV_ANIMATION_BLEND_SPACE_1D_H
