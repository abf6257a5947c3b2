#ifndef QV_PARTICLES_H
#define QV_PARTICLES_H

// Particles: 3D particles that the rendering server emits, simulates and
// draws on the GPU. The node owns one server particles object (the base of
// its rendering instance), keeps a copy of every setting and hands each one
// to the server as it is set; whether particles are emitting is the
// server's answer. The process material moves the particles and the meshes
// of the draw passes show them.

#include "scene/3d/visual_instance.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

class Particles : public GeometryInstance {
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
	RID particles; // owned: made by the constructor, freed by the destructor

	bool one_shot = false;
	int amount = 0; // >= 1 once constructed (the setter refuses the rest)
	float lifetime = 0; // > 0 once constructed
	float pre_process_time = 0;
	float explosiveness_ratio = 0;
	float randomness_ratio = 0;
	float speed_scale = 0; // 0 goes to the server in its place while a pause stops the node
	AABB visibility_aabb;
	bool local_coords = false;
	int fixed_fps = 0;
	bool fractional_delta = false;
	Ref<Material> process_material;
	DrawOrder draw_order = DRAW_ORDER_INDEX; // sent as given; the setter refuses any other number
	Vector<Ref<Mesh>> draw_passes; // at least one entry once constructed; entries may be null

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;

public:
	AABB get_aabb() const override { return AABB(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	void set_emitting(bool p_emitting);
	bool is_emitting() const;
	void set_amount(int p_amount);
	int get_amount() const { return amount; }
	void set_lifetime(float p_lifetime);
	float get_lifetime() const { return lifetime; }
	void set_one_shot(bool p_enable);
	bool get_one_shot() const { return one_shot; }
	void set_pre_process_time(float p_time);
	float get_pre_process_time() const { return pre_process_time; }
	void set_explosiveness_ratio(float p_ratio);
	float get_explosiveness_ratio() const { return explosiveness_ratio; }
	void set_randomness_ratio(float p_ratio);
	float get_randomness_ratio() const { return randomness_ratio; }
	void set_visibility_aabb(const AABB &p_aabb);
	AABB get_visibility_aabb() const { return visibility_aabb; }
	void set_use_local_coordinates(bool p_enable);
	bool get_use_local_coordinates() const { return local_coords; }
	void set_fixed_fps(int p_fps);
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable);
	bool get_fractional_delta() const { return fractional_delta; }
	void set_process_material(const Ref<Material> &p_material);
	Ref<Material> get_process_material() const { return process_material; }
	void set_speed_scale(float p_scale);
	float get_speed_scale() const { return speed_scale; }
	void set_draw_order(DrawOrder p_order);
	DrawOrder get_draw_order() const { return draw_order; }

	void set_draw_passes(int p_count);
	int get_draw_passes() const { return draw_passes.size(); }
	void set_draw_pass_mesh(int p_pass, const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_draw_pass_mesh(int p_pass) const;

	String get_configuration_warning() const override;

	void restart();
	// The box around the live particles, as the server measures it now.
	AABB capture_aabb() const;

	Particles();
	~Particles() override;
};

#endif // QV_PARTICLES_H
