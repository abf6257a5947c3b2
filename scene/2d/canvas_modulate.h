#ifndef QV_CANVAS_MODULATE_H
#define QV_CANVAS_MODULATE_H

// CanvasModulate: while visible in the tree, tints its whole canvas with its
// colour, and belongs to the group "_canvas_modulate_<canvas id>"; leaving
// or hiding sets the canvas back to white. Several visible nodes in one
// canvas are not arbitrated: the last to apply wins.

#include "scene/2d/node_2d.h"

class CanvasModulate : public Node2D {
	QVCLASS(CanvasModulate, Node2D);

	Color color = Color(1, 1, 1, 1);

	StringName _group() const;
	void _apply();
	void _release();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	String get_configuration_warning() const override;
};

#endif // QV_CANVAS_MODULATE_H
