#ifndef QV_PARALLAX_LAYER_H
#define QV_PARALLAX_LAYER_H

// ParallaxLayer: a direct child of a ParallaxBackground that the background
// places at each scroll, following the scroll at its motion scale. With a
// mirroring size it repeats its drawing at that interval (canvas mirroring)
// and wraps its own position into one interval, so a finite drawing tiles.

#include "scene/2d/node_2d.h"

class ParallaxLayer : public Node2D {
	QVCLASS(ParallaxLayer, Node2D);

	Vector2 rest_position; // own position, captured on entering the tree
	Vector2 rest_scale; // own scale, captured on entering the tree
	Vector2 motion_scale = Vector2(1, 1);
	Vector2 motion_offset;
	Vector2 motion_mirroring; // never negative; 0 = no repetition on that axis
	Vector2 screen_offset; // the background's, written on each scroll

	void _place(const Vector2 &p_offset, float p_scale);
	void _place_from_background();
	void _update_mirroring();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_motion_scale(const Vector2 &p_scale);
	Vector2 get_motion_scale() const { return motion_scale; }
	void set_motion_offset(const Vector2 &p_offset);
	Vector2 get_motion_offset() const { return motion_offset; }
	void set_mirroring(const Vector2 &p_mirroring);
	Vector2 get_mirroring() const { return motion_mirroring; }

	// The background's entry: the scroll offset and scale and its screen offset.
	void set_base_offset_and_scale(const Vector2 &p_offset, float p_scale, const Vector2 &p_screen_offset);

	String get_configuration_warning() const override;
};

#endif // QV_PARALLAX_LAYER_H
