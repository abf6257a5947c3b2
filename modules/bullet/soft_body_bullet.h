#ifndef QV_SOFT_BODY_BULLET_H
#define QV_SOFT_BODY_BULLET_H

// SoftBodyBullet: a soft body made from surface 0 of a mesh, one Bullet
// node per distinct vertex position and one face per triangle. It keeps
// which mesh vertices each node stands for, so the simulated positions can
// be written back to the mesh. It simulates only in a space whose world is
// a soft-body world. Its parameters and pins are kept here and applied
// each time the Bullet body is built.

#include "core/object/reference.h"
#include "core/templates/vector.h"
#include "modules/bullet/collision_object_bullet.h"

#include <LinearMath/btVector3.h>

#include <vector>

class Mesh;
class SoftBodyRedoruRezizeHandler;
class btSoftBody;

class SoftBodyBullet : public CollisionObjectBullet {
	btSoftBody *bt_soft_body = nullptr; // the bulletObject once built
	std::vector<std::vector<int>> indices_table; // per node, the mesh vertices merged into it
	void *mat0 = nullptr; // the bending links' material, owned by the Bullet body
	Ref<Reference> soft_mesh; // a Mesh, or null
	int simulation_precision = 5;
	real_t total_mass = 1.0;
	real_t linear_stiffness = 0.5;
	real_t areaAngular_stiffness = 0.5;
	real_t volume_stiffness = 0.5;
	real_t pressure_coefficient = 0.0;
	real_t pose_matching_coefficient = 0.0;
	real_t damping_coefficient = 0.01;
	real_t drag_coefficient = 0.0;
	// In pinning order; the engine's Vector, so that a pin it cannot make
	// room for is refused with a report instead of ending the game.
	Vector<int> pinned_nodes;

	void destroy_soft_body();
	void setup_soft_body();
	void set_node_inverse_mass(int p_node, btScalar p_inverse_mass);
	bool node_valid(int p_node) const;

public:
	// Meshes whose triangles use more nodes than this are refused: building
	// the body takes tables of the node count squared, indexed with ints, and
	// past 46340 nodes that square passes the int range (the tables would be
	// sized short and written past their end). Positions no triangle reaches
	// make no node and count for nothing.
	static const int max_nodes = 46340;

	SoftBodyBullet();
	~SoftBodyBullet() override;

	btSoftBody *get_bt_soft_body() const { return bt_soft_body; }

	void set_soft_mesh(const Ref<Mesh> &p_mesh);
	int get_node_count() const;
	void update_visual_server(SoftBodyRedoruRezizeHandler *p_handler);
	void set_soft_transform(const Transform &p_transform);

	void set_simulation_precision(int p_precision);
	int get_simulation_precision() const { return simulation_precision; }
	void set_total_mass(real_t p_mass);
	real_t get_total_mass() const { return total_mass; }
	void set_linear_stiffness(real_t p_value);
	real_t get_linear_stiffness() const { return linear_stiffness; }
	void set_areaAngular_stiffness(real_t p_value);
	real_t get_areaAngular_stiffness() const { return areaAngular_stiffness; }
	void set_volume_stiffness(real_t p_value);
	real_t get_volume_stiffness() const { return volume_stiffness; }
	void set_pressure_coefficient(real_t p_value);
	real_t get_pressure_coefficient() const { return pressure_coefficient; }
	void set_pose_matching_coefficient(real_t p_value);
	real_t get_pose_matching_coefficient() const { return pose_matching_coefficient; }
	void set_damping_coefficient(real_t p_value);
	real_t get_damping_coefficient() const { return damping_coefficient; }
	void set_drag_coefficient(real_t p_value);
	real_t get_drag_coefficient() const { return drag_coefficient; }

	Vector3 get_node_position(int p_node) const;
	void move_node(int p_node, const Vector3 &p_position);
	Vector3 get_vertex_rest_position(int p_vertex) const;
	void reset_all_node_mass();
	void set_node_pinned(int p_node, bool p_pin);
	bool is_node_pinned(int p_node) const;

	void on_collision_filters_change() override {}
	void reload_body() override;
	void set_space(SpaceBullet *p_space) override;
	void on_collision_checker_start() override {}
	void on_collision_checker_end() override {}
	void dispatch_callbacks() override {}
	void on_enter_area(AreaBullet *p_area) override {}
	void on_exit_area(AreaBullet *p_area) override {}
};

#endif // QV_SOFT_BODY_BULLET_H
