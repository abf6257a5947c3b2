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
#include "scene/main/gpu_particles_node.h"
#include "scene/resources/texture.h"

class Particles2D : public GPUParticlesNode<Node2D> {
	QVCLASS(Particles2D, Node2D);

public:
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
	};

private:
	Rect2 visibility_rect;
	DrawOrder draw_order = DRAW_ORDER_INDEX;
	Ref<Texture> texture;
	Ref<Texture> normal_map;

	void _update_particle_emission_transform();

protected:
	static void _bind_methods();
	void _notification(int p_what);

public:
	void set_amount(int p_amount);
	void set_lifetime(float p_lifetime);
	void set_visibility_rect(const Rect2 &p_rect);
	Rect2 get_visibility_rect() const { return visibility_rect; }
	// While local coordinates are off, transform notifications are on.
	void set_use_local_coordinates(bool p_enable);
	void set_process_material(const Ref<Material> &p_material);
	void set_draw_order(DrawOrder p_order);
	DrawOrder get_draw_order() const { return draw_order; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_normal_map);
	Ref<Texture> get_normal_map() const { return normal_map; }

	Rect2 capture_rect() const;

	String get_configuration_warning() const override;
	RID get_particles_rid() const { return particles; } // read by tests

	Particles2D();
	~Particles2D() override;
};

#endif // QV_PARTICLES_2D_H
