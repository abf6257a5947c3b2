#ifndef QV_PANEL_CONTAINER_H
#define QV_PANEL_CONTAINER_H

// PanelContainer: draws its theme's "panel" style box over its whole rect
// and fits each child control inside the box's content margins; it needs
// the box's minimum size plus the largest child's.

#include "scene/gui/container.h"

class PanelContainer : public Container {
	QVCLASS(PanelContainer, Container);

protected:
	void _notification(int p_what);
	void _sort_children() override;

public:
	Size2 get_minimum_size() const override;
};

#endif // QV_PANEL_CONTAINER_H
