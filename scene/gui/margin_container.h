#ifndef QV_MARGIN_CONTAINER_H
#define QV_MARGIN_CONTAINER_H

// MarginContainer: every child control in the container's rect inset by
// the theme constants "margin_left", "margin_top", "margin_right" and
// "margin_bottom" (whole pixels, not clamped: negative margins push out).

#include "scene/gui/container.h"

class MarginContainer : public Container {
	QVCLASS(MarginContainer, Container);

	void _margins(int r_margins[4]) const;

protected:
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;
};

#endif // QV_MARGIN_CONTAINER_H
