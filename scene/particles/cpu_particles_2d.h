#ifndef QV_CPU_PARTICLES_2D_H
#define QV_CPU_PARTICLES_2D_H

// CPUParticles2D: a fixed pool of particles simulated on the main thread and
// drawn as one multimesh of a textured quad. The instance buffer is written
// after every update and uploaded by the rendering server's "frame_pre_draw"
// handler, which may run on the render thread: buffer_mutex guards it.

#include "core/templates/pool_vector.h"
#include "scene/2d/node_2d.h"
#include "scene/particles_common/cpu_particles_settings.h"
#include "scene/resources/texture.h"

// One pool slot. A zeroed record is an inactive particle. custom[0] and
// custom[3] stay 0: the angle is the rotation.
struct CPUParticle2D : CPUParticle<Transform2D, Vector2> {
	float rotation; // radians
};

class CPUParticles2D : public CPUParticlesSettings<CPUParticles2D, Node2D, Vector2, CPUParticle2D, int> {
	QVCLASS(CPUParticles2D, Node2D);

public:
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
	};

	// The dimension's names of the extents shape and of its property.
	static constexpr EmissionShape EMISSION_SHAPE_RECTANGLE = EMISSION_SHAPE_BOX;
	static constexpr const char *EXTENTS_PROPERTY = "emission_rect_extents";

	// Floats per instance record: 8 of transform, 1 packed colour, 4 custom.
	static constexpr int RECORD_FLOATS = 13;
	// The record array's size, RECORD_FLOATS times the amount, must stay an int.
	static constexpr int MAX_AMOUNT = INT32_MAX / RECORD_FLOATS;

	typedef CPUParticle2D Particle;

private:

	RID mesh; // the quad; owned

	PoolVector<float> particle_data; // RECORD_FLOATS per slot; guarded by buffer_mutex
	PoolVector<int> particle_order; // scratch of the lifetime draw order, one per slot

	Transform2D inv_emission_transform; // inverse global transform, kept while drawing in world space

	DrawOrder draw_order = DRAW_ORDER_INDEX;
	Ref<Texture> texture; // "changed" connected to _texture_changed while set
	Ref<Texture> normalmap;

	Vector2 emission_rect_extents = Vector2(1, 1);

	// The shared driver and step call back into the node's own.
	friend CPUParticlesSettings;

	void _update_internal();
	void _particles_process(float p_delta);
	void _start_particle(Particle &p, const Transform2D &p_emission, const Transform2D &p_velocity_xform);
	void _advance_particle(Particle &p, float p_delta, const Transform2D &p_emission);
	void _finish_particle(Particle &p, float p_local_delta);
	void _update_particle_data_buffer();
	void _write_record_transform(float *r_record, const Particle &p) const;
	void _set_redraw(bool p_redraw);
	void _draw_when_visible(bool p_draw);
	void _update_mesh_texture();
	void _texture_changed();
	void _update_render_thread();

protected:
	static void _bind_methods();
	void _notification(int p_what);

public:
	void set_emitting(bool p_emitting);
	void set_amount(int p_amount);
	void set_use_local_coordinates(bool p_enable);
	void set_draw_order(DrawOrder p_order) { draw_order = p_order; }
	DrawOrder get_draw_order() const { return draw_order; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normalmap(const Ref<Texture> &p_normalmap);
	Ref<Texture> get_normalmap() const { return normalmap; }

	void set_emission_rect_extents(Vector2 p_extents) { emission_rect_extents = p_extents; }
	Vector2 get_emission_rect_extents() const { return emission_rect_extents; }

	String get_configuration_warning() const override;
	// Takes over the settings of a Particles2D and of its particles material.
	void convert_from_particles(Node *p_particles);

	// Read access for tests and tools: the pool, the buffer and the clock.
	PoolVector<float> get_particle_data() const { return particle_data; }
	float get_emission_time() const { return system_time; }
	int get_cycle() const { return cycle; }
	bool is_redraw_on() const { return redraw; }
	RID get_mesh_rid() const { return mesh; }

	CPUParticles2D();
	~CPUParticles2D();
};


#endif // QV_CPU_PARTICLES_2D_H
