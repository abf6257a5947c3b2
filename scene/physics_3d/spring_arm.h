#ifndef QV_SPRING_ARM_H
#define QV_SPRING_ARM_H

// SpringArm: each physics frame casts a ray (or sweeps its shape) from its
// origin along its local +Z for the arm's length, and puts every Spatial
// child at the point where the way stops being free, keeping each child's
// own global basis. The arm leaves nothing out by itself, not even its
// parent body.

#include "core/templates/set.h"
#include "scene/3d/spatial.h"
#include "scene/resources/shape.h"

class SpringArm : public Spatial {
	QVCLASS(SpringArm, Spatial);

	Ref<Shape> shape; // swept along the arm; null: a ray instead
	Set<RID> excluded_objects;
	float spring_length = 1;
	float current_spring_length = 0; // where the children were last put; 0 before the first frame
	uint32_t mask = 1;
	float margin = 0.01; // kept from what the ray hits; the sweep ignores it

	void process_spring();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	float get_hit_length() const { return current_spring_length; }
	void set_length(float p_length) { spring_length = p_length; }
	float get_length() const { return spring_length; }
	void set_shape(const Ref<Shape> &p_shape);
	Ref<Shape> get_shape() const { return shape; }
	void add_excluded_object(const RID &p_rid) { excluded_objects.insert(p_rid); }
	bool remove_excluded_object(const RID &p_rid) { return excluded_objects.erase(p_rid); }
	void clear_excluded_objects() { excluded_objects.clear(); }
	void set_collision_mask(uint32_t p_mask) { mask = p_mask; }
	uint32_t get_collision_mask() const { return mask; }
	void set_margin(float p_margin) { margin = p_margin; }
	float get_margin() const { return margin; }
};

#endif // QV_SPRING_ARM_H
