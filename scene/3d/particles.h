#ifndef QV_PARTICLES_H
#define QV_PARTICLES_H

// Particles: 3D particles that the rendering server emits, simulates and
// draws on the GPU. The node owns one server particles object (the base of
// its rendering instance), keeps a copy of every setting and hands each one
// to the server as it is set; whether particles are emitting is the
// server's answer. The process material moves the particles and the meshes
// of the draw passes show them.

#include "scene/3d/visual_instance.h"
#include "scene/main/gpu_particles_node.h"
#include "scene/resources/mesh.h"

class Particles : public GPUParticlesNode<GeometryInstance> {
	QVCLASS(Particles, GeometryInstance);

public:
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
		DRAW_ORDER_VIEW_DEPTH,
	};

	enum {
		MAX_DRAW_PASSES = 4,
	};

private:
	AABB visibility_aabb;
	DrawOrder draw_order = DRAW_ORDER_INDEX; // sent as given, any number (the server draws an unknown one by index)
	Vector<Ref<Mesh>> draw_passes; // at least one entry once constructed; entries may be null

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;

public:
	AABB get_aabb() const override { return AABB(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	void set_amount(int p_amount);
	void set_lifetime(float p_lifetime);
	void set_visibility_aabb(const AABB &p_aabb);
	AABB get_visibility_aabb() const { return visibility_aabb; }
	void set_draw_order(DrawOrder p_order);
	DrawOrder get_draw_order() const { return draw_order; }

	void set_draw_passes(int p_count);
	int get_draw_passes() const { return draw_passes.size(); }
	void set_draw_pass_mesh(int p_pass, const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_draw_pass_mesh(int p_pass) const;

	String get_configuration_warning() const override;

	// The box around the live particles, as the server measures it now.
	AABB capture_aabb() const;

	Particles();
	~Particles() override;
};

#endif // QV_PARTICLES_H
