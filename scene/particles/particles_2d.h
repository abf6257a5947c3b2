#ifndef QV_PARTICLES_2D_H
#define QV_PARTICLES_2D_H

// Particles2D: particles simulated and drawn by the rendering server. The
// node owns one server particles object, hands it every setting as it is
// set (in or out of the tree), sends its global transform as the emission
// transform while it emits in world space, and draws the particles into
// its own canvas item. It keeps settings only: whether particles are
// emitting is the server's answer. The server's particles API is 3D, so
// the visibility rectangle goes as a box of zero depth and the transform
// as one that keeps z.

#include "scene/2d/node_2d.h"
#include "scene/resources/material.h"
#include "scene/resources/texture.h"

class Particles2D : public Node2D {
	QVCLASS(Particles2D, Node2D);

public:
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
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
	Rect2 visibility_rect;
	bool local_coords = false; // while false, transform notifications are on
	int fixed_fps = 0;
	bool fractional_delta = false;
	Ref<Material> process_material;
	DrawOrder draw_order = DRAW_ORDER_INDEX;
	Ref<Texture> texture;
	Ref<Texture> normal_map;

	void _update_particle_emission_transform();

protected:
	static void _bind_methods();
	void _notification(int p_what);

public:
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
	void set_visibility_rect(const Rect2 &p_rect);
	Rect2 get_visibility_rect() const { return visibility_rect; }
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
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_normal_map);
	Ref<Texture> get_normal_map() const { return normal_map; }

	Rect2 capture_rect() const;
	void restart();

	String get_configuration_warning() const override;
	RID get_particles_rid() const { return particles; } // read by tests

	Particles2D();
	~Particles2D() override;
};

#endif // QV_PARTICLES_2D_H
