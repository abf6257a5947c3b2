#ifndef QV_SHORTCUT_H
#define QV_SHORTCUT_H

// ShortCut: one input event, shared by the buttons and menu items that it
// presses. The stored event decides what matches it (its shortcut_match),
// so a key with modifiers matches its press, release and repeats alike;
// the users filter repeats themselves.

#include "core/object/resource.h"
#include "core/os/input_event.h"

class ShortCut : public Resource {
	QVCLASS(ShortCut, Resource);

	Ref<InputEvent> shortcut; // shared with whoever else holds it; may be null

protected:
	static void _bind_methods();

public:
	// Emits "changed" on every call, also when nothing changed.
	void set_shortcut(const Ref<InputEvent> &p_shortcut);
	Ref<InputEvent> get_shortcut() const { return shortcut; }
	bool is_valid() const { return shortcut.is_valid(); }
	bool is_shortcut(const Ref<InputEvent> &p_event) const;
	String get_as_text() const;
};

#endif // QV_SHORTCUT_H
