#ifndef QV_SEPARATOR_H
#define QV_SEPARATOR_H

// Separator: a dividing line, the theme's "separator" box, centred across
// the control and spanning its length (HSeparator, VSeparator). The theme
// constant "separation" only reserves room for it across the line.

#include "scene/gui/control.h"
#include "scene/gui/orientation.h"

class Separator : public Control {
	QVCLASS(Separator, Control);

	Orientation orientation; // fixed by the subclass

protected:
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;

	explicit Separator(Orientation p_orientation = HORIZONTAL) :
			orientation(p_orientation) {}
};

class HSeparator : public Separator {
	QVCLASS(HSeparator, Separator);

public:
	HSeparator() :
			Separator(HORIZONTAL) {}
};

class VSeparator : public Separator {
	QVCLASS(VSeparator, Separator);

public:
	VSeparator() :
			Separator(VERTICAL) {}
};

#endif // QV_SEPARATOR_H
