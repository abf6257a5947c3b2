#ifndef QV_CHECK_BOX_H
#define QV_CHECK_BOX_H

// CheckBox: a toggle Button with left-aligned text and a check mark at its
// left edge (a radio mark while in a ButtonGroup), drawn over what Button
// drew. The mark's width is kept free as the left reserved margin.

#include "scene/gui/button.h"

class CheckBox : public Button {
	QVCLASS(CheckBox, Button);

protected:
	void _notification(int p_what);

public:
	// The component-wise largest of the four marks, whatever the group.
	Size2 get_icon_size() const;
	Size2 get_minimum_size() const override;

	CheckBox();
};

#endif // QV_CHECK_BOX_H
