#ifndef QV_PANEL_H
#define QV_PANEL_H

// Panel: draws the theme's "panel" style box over its rectangle and stops
// the mouse there; it places nothing (PanelContainer does).

#include "scene/gui/control.h"

class Panel : public Control {
	QVCLASS(Panel, Control);

protected:
	void _notification(int p_what);

public:
	Panel();
};

#endif // QV_PANEL_H
