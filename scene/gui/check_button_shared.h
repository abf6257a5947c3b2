#ifndef QV_CHECK_BUTTON_SHARED_H
#define QV_CHECK_BUTTON_SHARED_H

// What CheckBox and CheckButton share: the box that holds their state
// icons and the minimum size built on Button's.

#include "scene/gui/button.h"

namespace check_button_shared {

// The component-wise largest size of the icons that exist.
template <size_t N>
Size2 icon_box(const Control *p_button, const StringName (&p_names)[N]) {
	Size2 box;
	for (const StringName &name : p_names) {
		const Ref<Texture> icon = p_button->get_icon(name);
		if (icon.is_valid()) {
			box.width = MAX(box.width, icon->get_width());
			box.height = MAX(box.height, icon->get_height());
		}
	}
	return box;
}

// Button's minimum size widened by the icon (and "hseparation" before a
// non-empty text) and at least as tall as the icon inside "normal".
Size2 minimum_size(const Button *p_button, const Size2 &p_base, const Size2 &p_icon);

} // namespace check_button_shared

#endif // QV_CHECK_BUTTON_SHARED_H
