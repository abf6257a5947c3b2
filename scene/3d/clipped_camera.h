#ifndef QV_CLIPPED_CAMERA_H
#define QV_CLIPPED_CAMERA_H

// ClippedCamera: a camera behind its parent node that keeps its view out of
// the geometry between the two. Each step it sweeps the volume spanned by
// its eye and near plane from the parent's plane back to itself through the
// world's physics space, and pulls the rendered view forward to where that
// volume is free; the node itself never moves.

#include "core/templates/set.h"
#include "scene/3d/camera.h"

class ClippedCamera : public Camera {
	QVCLASS(ClippedCamera, Camera);

public:
	// Fixed to int: a mode without a name is stored as given and runs the
	// clipping in neither frame.
	enum ProcessMode : int {
		CLIP_PROCESS_PHYSICS,
		CLIP_PROCESS_IDLE,
	};

private:
	ProcessMode process_mode = CLIP_PROCESS_PHYSICS;
	RID clip_shape; // owned, in the physics server
	real_t margin = 0;
	real_t clip_offset = 0; // how far the last step moved the view forward
	uint32_t collision_mask = 1;
	bool clip_to_areas = false;
	bool clip_to_bodies = true;
	Set<RID> exceptions;
	Vector<Vector3> clip_points; // the points last given to clip_shape

	void _clip();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Transform get_camera_transform() const override;

	void set_margin(real_t p_margin) { margin = p_margin; }
	real_t get_margin() const { return margin; }
	void set_process_mode(int p_mode);
	ProcessMode get_process_mode() const { return process_mode; }
	void set_collision_mask(uint32_t p_mask) { collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void add_exception_rid(const RID &p_rid) { exceptions.insert(p_rid); }
	void add_exception(Object *p_object);
	void remove_exception_rid(const RID &p_rid) { exceptions.erase(p_rid); }
	void remove_exception(Object *p_object);
	void clear_exceptions() { exceptions.clear(); }
	void set_clip_to_areas(bool p_clip) { clip_to_areas = p_clip; }
	bool is_clip_to_areas_enabled() const { return clip_to_areas; }
	void set_clip_to_bodies(bool p_clip) { clip_to_bodies = p_clip; }
	bool is_clip_to_bodies_enabled() const { return clip_to_bodies; }
	real_t get_clip_offset() const { return clip_offset; }

	ClippedCamera();
	~ClippedCamera() override;
};

#endif // QV_CLIPPED_CAMERA_H
