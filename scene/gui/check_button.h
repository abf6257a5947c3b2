#ifndef QV_CHECK_BUTTON_H
#define QV_CHECK_BUTTON_H

// CheckButton: a toggle Button with left-aligned text and an on/off switch
// at its right edge, kept free as the right reserved margin.

#include "scene/gui/button.h"

class CheckButton : public Button {
	QVCLASS(CheckButton, Button);

protected:
	void _notification(int p_what);

public:
	// The larger of "on" and "off" (their disabled forms while disabled).
	Size2 get_icon_size() const;
	Size2 get_minimum_size() const override;

	CheckButton();
};

#endif // QV_CHECK_BUTTON_H
