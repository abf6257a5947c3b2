#ifndef QV_THEME_ITEM_SIZES_H
#define QV_THEME_ITEM_SIZES_H

// Sizes of theme items that may be missing (a control outside any theme,
// a theme without the item): a missing item measures nothing, so controls
// lay out and draw what they have instead of failing.

#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

namespace ThemeItemSizes {

inline Size2 texture_size(const Ref<Texture> &p_texture) {
	return p_texture.is_valid() ? Size2(p_texture->get_width(), p_texture->get_height()) : Size2();
}

inline Size2 style_min(const Ref<StyleBox> &p_style) {
	return p_style.is_valid() ? p_style->get_minimum_size() : Size2();
}

inline Size2 style_center(const Ref<StyleBox> &p_style) {
	return p_style.is_valid() ? p_style->get_center_size() : Size2();
}

} // namespace ThemeItemSizes

#endif // QV_THEME_ITEM_SIZES_H
