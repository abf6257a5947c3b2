#ifndef QV_CONTAINER_H
#define QV_CONTAINER_H

// Container: a control that places its child controls itself, each time it
// is resized, gains a child or its theme changes.
//
// STAND-IN until the layout containers are built: children are placed at
// once (not at the end of the frame) and no size flags are read.

#include "scene/gui/control.h"

class Container : public Control {
	QVCLASS(Container, Control);

protected:
	void _notification(int p_what);
	void add_child_notify(Node *p_child) override;
	// Places the children; nothing in the base.
	virtual void _sort_children() {}

public:
	// Gives p_child the rectangle p_rect (in this control's frame); it no
	// longer follows anchors.
	void fit_child_in_rect(Control *p_child, const Rect2 &p_rect);
};

#endif // QV_CONTAINER_H
