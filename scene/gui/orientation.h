#ifndef QV_ORIENTATION_H
#define QV_ORIENTATION_H

// The axis of bars, sliders and separators, numbered as the global
// constants scripts see: along the axis is x for HORIZONTAL, y for VERTICAL.
enum Orientation : int {
	HORIZONTAL,
	VERTICAL
};

#endif // QV_ORIENTATION_H
