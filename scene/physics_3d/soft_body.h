#ifndef QV_SOFT_BODY_H
#define QV_SOFT_BODY_H

// SoftBody: a mesh node whose mesh the 3D physics server simulates as a
// deformable body. The node owns one server soft body for its whole life,
// puts it in its world's space, hands it a one-surface copy of the mesh
// with uncompressed positions and normals, and once per drawn frame has
// the server write the simulated vertices back into that copy. The server
// works in world coordinates, so the node keeps itself at an identity
// top-level transform and passes every move of its own on to the body.
// Chosen simulation points can be pinned in place or carried by other 3D
// nodes; the simulation parameters live in the server only.

#include "core/templates/pool_vector.h"
#include "scene/3d/mesh_instance.h"
#include "servers/soft_body_redoru_rezize_handler.h"

class SoftBody : public MeshInstance {
	QVCLASS(SoftBody, MeshInstance);

public:
	struct PinnedPoint {
		int point_index = -1;
		NodePath spatial_attachment_path; // relative to the soft body
		// The Spatial the path resolved to, held by id so a freed node
		// reads as none; 0 for none.
		ObjectID attached_spatial = 0;
		Vector3 offset; // the point's place in the attached node's frame
	};

private:
	SoftBodyRedoruRezizeHandler mesh_handler;
	RID body_rid;
	bool owns_mesh = false; // set once become_mesh_owner ran; never cleared
	// The mesh the last binding step handed the server: the writer fills
	// only that one, whose vertices the simulated body stands for.
	RID simulated_mesh;
	uint32_t collision_mask = 1;
	uint32_t collision_layer = 1;
	NodePath parent_collision_ignore;
	PoolVector<PinnedPoint> pinned_points;
	bool simulation_running = false; // from the first frame hook on
	bool pin_cache_dirty = true;
	bool ray_pickable = true;

	void prepare_physics_server();
	void become_mesh_owner();
	void _reset_to_identity();
	void _refresh_ray_pickable();

	int _find_pinned_point(int p_point_index) const;
	void _add_pinned_point(int p_point_index, const NodePath &p_spatial_attachment_path);
	void _drop_pinned_point(int p_point_index);
	bool _set_pinned_point_indices(const Array &p_indices);
	void _update_cache_pin_points_datas();
	void _move_pinned_points();
	Spatial *_attached_spatial(const PinnedPoint &p_point) const;
	// The entry named by "attachments/<i>/<leaf>", or -1 with r_leaf empty.
	int _attachment_entry(const String &p_name, String &r_leaf) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _changed_callback(Object *p_changed, const char *p_prop) override;
	void _draw_soft_mesh();

	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;

	void set_parent_collision_ignore(const NodePath &p_path) { parent_collision_ignore = p_path; }
	const NodePath &get_parent_collision_ignore() const { return parent_collision_ignore; }

	Array get_collision_exceptions();
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);

	void set_simulation_precision(int p_precision);
	int get_simulation_precision();
	void set_total_mass(real_t p_mass);
	real_t get_total_mass();
	void set_linear_stiffness(real_t p_value);
	real_t get_linear_stiffness();
	void set_areaAngular_stiffness(real_t p_value);
	real_t get_areaAngular_stiffness();
	void set_volume_stiffness(real_t p_value);
	real_t get_volume_stiffness();
	void set_pressure_coefficient(real_t p_value);
	real_t get_pressure_coefficient();
	void set_pose_matching_coefficient(real_t p_value);
	real_t get_pose_matching_coefficient();
	void set_damping_coefficient(real_t p_value);
	real_t get_damping_coefficient();
	void set_drag_coefficient(real_t p_value);
	real_t get_drag_coefficient();

	void set_ray_pickable(bool p_enable);
	bool is_ray_pickable() const { return ray_pickable; }

	void pin_point(int p_point_index, bool p_pin, const NodePath &p_spatial_attachment_path = NodePath());

	String get_configuration_warning() const override;

	RID get_physics_rid() const { return body_rid; }
	const SoftBodyRedoruRezizeHandler &get_mesh_handler() const { return mesh_handler; }
	int get_pinned_point_count() const { return pinned_points.size(); }
	PinnedPoint get_pinned_point(int p_entry) const;

	SoftBody();
	~SoftBody() override;
};

DECLARE_RELOCATABLE(SoftBody::PinnedPoint)

#endif // QV_SOFT_BODY_H
