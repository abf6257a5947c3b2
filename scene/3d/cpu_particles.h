#ifndef QV_CPU_PARTICLES_H
#define QV_CPU_PARTICLES_H

// CPUParticles: a fixed pool of 3D particles simulated on the main thread
// and drawn as the instances of one server multimesh of the node's mesh.
// The instance buffer is filled after every update that stepped and handed
// to the server by the "frame_pre_draw" handler, which may run on the
// render thread: buffer_mutex guards the buffer and its dirty flag.

#include "core/templates/pool_vector.h"
#include "scene/3d/visual_instance.h"
#include "scene/particles_common/cpu_particles_settings.h"
#include "scene/resources/mesh.h"

class CPUParticles : public CPUParticlesSettings<CPUParticles, GeometryInstance, Vector3, CPUParticle<Transform, Vector3>, uint32_t> {
	QVCLASS(CPUParticles, GeometryInstance);

public:
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
		DRAW_ORDER_VIEW_DEPTH,
	};

	// Floats per instance: 12 of transform rows, 1 packed colour, 4 custom.
	static constexpr int INSTANCE_FLOATS = 17;
	// The instance buffer's size, INSTANCE_FLOATS times the amount, must stay an int.
	static constexpr int MAX_AMOUNT = INT32_MAX / INSTANCE_FLOATS;
	// The name of the extents property of the box shape.
	static constexpr const char *EXTENTS_PROPERTY = "emission_box_extents";

	// custom: [0] angle (radians), [1] phase, [2] animation offset, [3] always 0.
	typedef CPUParticle<Transform, Vector3> Particle;

	// Comparators of particle indices for the draw orders.
	typedef CPUParticlesOlderFirst<Particle> SortLifetime;
	struct SortAxis {
		const Particle *particles = nullptr;
		Vector3 axis;
		bool operator()(int p_a, int p_b) const {
			return axis.dot(particles[p_a].transform.origin) < axis.dot(particles[p_b].transform.origin);
		}
	};

private:
	bool buffer_dirty = false; // guarded by buffer_mutex: the server has not got this buffer yet

	PoolVector<float> instance_buffer; // INSTANCE_FLOATS per slot; guarded by buffer_mutex
	PoolVector<int> draw_order_indices; // particle shown in each slot under a sorted order

	Transform inverse_global_transform; // identity until the first transform change

	DrawOrder draw_order = DRAW_ORDER_INDEX; // any other number (a script may store one) draws in index order
	Ref<Mesh> mesh;

	float flatness = 0;
	Vector3 emission_box_extents = Vector3(1, 1, 1); // half sizes

	// The shared driver and step call back into the node's own.
	friend CPUParticlesSettings;

	void _update_internal();
	void _particles_process(float p_delta);
	void _emit_particle(Particle &p, const Transform &p_emission);
	void _update_particle(Particle &p, float p_delta, const Transform &p_emission);
	void _finish_particle(Particle &p, float p_local_delta);
	void _refresh_instance_buffer();
	void _write_slot_transform(float *r_slot, const Particle &p) const;
	void _set_redraw(bool p_redraw);
	void _draw_when_visible(bool p_draw);
	void _update_render_thread();

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;

public:
	AABB get_aabb() const override { return AABB(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	void set_emitting(bool p_emitting);
	void set_amount(int p_amount);
	void set_use_local_coordinates(bool p_enable) { local_coords = p_enable; }
	void set_draw_order(DrawOrder p_order) { draw_order = p_order; }
	DrawOrder get_draw_order() const { return draw_order; }
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }

	void set_flatness(float p_flatness) { flatness = p_flatness; }
	float get_flatness() const { return flatness; }
	void set_emission_box_extents(Vector3 p_extents) { emission_box_extents = p_extents; }
	Vector3 get_emission_box_extents() const { return emission_box_extents; }

	// Takes over the settings of a GPU Particles node and of its particles material.
	void convert_from_particles(Node *p_particles);
	String get_configuration_warning() const override;

	// Read access for tests and tools.
	PoolVector<float> get_instance_buffer() const { return instance_buffer; }
	float get_system_time() const { return system_time; }
	uint32_t get_cycle_count() const { return cycle; }
	bool is_redraw_connected() const { return redraw; }
	// The hand-over the "frame_pre_draw" handler does.
	void hand_over_for_test() { _update_render_thread(); }

	CPUParticles();
	~CPUParticles();
};

#endif // QV_CPU_PARTICLES_H
