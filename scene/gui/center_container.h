#ifndef QV_CENTER_CONTAINER_H
#define QV_CENTER_CONTAINER_H

// CenterContainer: each child control at its minimum size, centred in the
// container (the odd pixel to the right and bottom), or centred on the
// container's top-left corner with use_top_left.

#include "scene/gui/container.h"

class CenterContainer : public Container {
	QVCLASS(CenterContainer, Container);

	bool use_top_left = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_use_top_left(bool p_enable);
	bool is_using_top_left() const { return use_top_left; }
	Size2 get_minimum_size() const override;
};

#endif // QV_CENTER_CONTAINER_H
