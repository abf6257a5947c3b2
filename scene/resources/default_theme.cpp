#include "scene/resources/default_theme.h"

#include "scene/resources/theme.h"

static Ref<StyleBox> _tooltip_box(float p_scale) {
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(Color(1, 1, 0.88));
	box->set_border_color(Color(0.3, 0.3, 0.3));
	box->set_border_width_all(int(1 * p_scale));
	for (int m = 0; m < 4; m++) {
		box->set_default_margin(Margin(m), 4 * p_scale);
	}
	return box;
}

void make_default_theme(bool p_hidpi, const Ref<Font> &p_font) {
	const float scale = p_hidpi ? 2.0f : 1.0f;
	Ref<Theme> t;
	t.instance();
	t->set_stylebox("panel", "TooltipPanel", _tooltip_box(scale));
	t->set_font("font", "TooltipLabel", p_font);
	t->set_color("font_color", "TooltipLabel", Color(0, 0, 0, 1));
	t->set_color("font_color_shadow", "TooltipLabel", Color(0, 0, 0, 0.1));
	// Not scaled: a shadow one pixel off at any density.
	t->set_constant("shadow_offset_x", "TooltipLabel", 1);
	t->set_constant("shadow_offset_y", "TooltipLabel", 1);
	Ref<StyleBoxEmpty> fallback;
	fallback.instance();
	Theme::set_default(t);
	Theme::set_default_style(fallback);
	Theme::set_default_font(p_font);
}

void clear_default_theme() {
	Theme::set_project_default(Ref<Theme>());
	Theme::set_default(Ref<Theme>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_font(Ref<Font>());
}
