#ifndef QV_BUTTON_GROUP_H
#define QV_BUTTON_GROUP_H

// ButtonGroup: the radio group of toggle buttons. It only knows its
// members; the rule that releases the others runs in BaseButton, which
// also keeps the member set right as buttons join, leave and die (each
// member holds a reference to the group, so a group outlives its members).

#include "core/object/resource.h"
#include "core/templates/set.h"

class BaseButton;

class ButtonGroup : public Resource {
	QVCLASS(ButtonGroup, Resource);

	friend class BaseButton;
	// Ordered by address: the group rule and the queries walk it so. Never
	// owning, never dangling: a button removes itself before it goes.
	Set<BaseButton *> members;

	Array _get_buttons();

protected:
	static void _bind_methods();

public:
	// The first member, by address, whose is_pressed() is true; null if none.
	BaseButton *get_pressed_button();
	void get_buttons(List<BaseButton *> *r_buttons) const;

	ButtonGroup();
};

#endif // QV_BUTTON_GROUP_H
