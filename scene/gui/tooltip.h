#ifndef QV_TOOLTIP_H
#define QV_TOOLTIP_H

// The viewport's own tooltip popup: a panel holding a label. Their class
// names are the theme types of the panel's "panel" style box and of the
// label's font, colours and shadow offsets.

#include "scene/gui/label.h"
#include "scene/gui/panel_container.h"

class TooltipPanel : public PanelContainer {
	QVCLASS(TooltipPanel, PanelContainer);
};

class TooltipLabel : public Label {
	QVCLASS(TooltipLabel, Label);
};

#endif // QV_TOOLTIP_H
