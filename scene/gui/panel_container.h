#ifndef QV_PANEL_CONTAINER_H
#define QV_PANEL_CONTAINER_H

// PanelContainer: draws the "panel" style box over its whole rect and fits
// every visible child control into the box's content area (all children
// get the same rect); it needs the largest child plus the box's margins.
// A subclass whose own type defines "panel" uses that box.

#include "scene/gui/container.h"

class PanelContainer : public Container {
	QVCLASS(PanelContainer, Container);

	Ref<StyleBox> _panel_style() const;

protected:
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;
};

#endif // QV_PANEL_CONTAINER_H
