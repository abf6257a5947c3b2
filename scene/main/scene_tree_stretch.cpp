// Screen stretch: maps the window onto the root viewport (its size, size
// override, screen rectangle and the black bars) from the stretch mode, the
// aspect policy, the design size and the shrink factor. 32-bit float
// arithmetic, as the stretch transform of the viewport.

#include "scene/main/scene_tree.h"

#include "core/os/os.h"
#include "scene/main/viewport.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/dynamic_font_face.h"
#include "servers/redoru_rezize.h"

static Size2 _floor(const Size2 &p_size) {
	return Size2(Math::floor(p_size.x), Math::floor(p_size.y));
}

// Dynamic fonts rasterise at this many texels per canvas pixel, while the
// tree asks for font oversampling.
static void _set_font_oversampling(bool p_enabled, float p_factor) {
	if (!p_enabled) {
		return;
	}
	DynamicFontAtSize::font_oversampling = p_factor;
	DynamicFont::update_oversampling();
}

// Nearest integer, halves away from zero, of a margin computed in double.
static int _round_margin(float p_window, float p_shown) {
	return int(Math::round((double(p_window) - double(p_shown)) * 0.5));
}

void SceneTree::set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, real_t p_shrink) {
	stretch_mode = p_mode;
	stretch_aspect = p_aspect;
	stretch_min = Size2i(int(p_minsize.x), int(p_minsize.y));
	stretch_shrink = p_shrink;
	_update_root_rect();
}

void SceneTree::set_use_font_oversampling(bool p_oversampling) {
	if (use_font_oversampling == p_oversampling) {
		return;
	}
	use_font_oversampling = p_oversampling;
	_update_root_rect();
}

void SceneTree::_update_root_rect() {
	if (!root) {
		return;
	}
	// A shrink of 0 or less would make the root infinite or negative: such a
	// factor counts as 1 (no shrink).
	const real_t shrink = stretch_shrink > 0 ? stretch_shrink : 1;
	// Without a design size there is nothing to stretch to: the window is
	// shown as in the disabled mode. A negative side counts as none: stretched
	// to it, the root would get a negative size and bars wider than the window.
	const bool no_design = stretch_min.width <= 0 || stretch_min.height <= 0;
	if (stretch_mode == STRETCH_MODE_DISABLED || no_design) {
		_set_font_oversampling(use_font_oversampling, 1.0f);
		root->set_size(_floor(last_window_size / shrink));
		root->set_attach_to_screen_rect(Rect2(Point2(), last_window_size));
		root->set_size_override_stretch(false);
		root->set_size_override(false, Size2(), Size2());
		if (root->is_inside_tree()) {
			root->_update_canvas_items(root);
		}
		return;
	}

	const Size2 window = OS::get_singleton()->get_window_size();
	const Size2 desired(stretch_min.width, stretch_min.height);
	// A window with no area keeps the design's aspect (no division by zero).
	const float viewport_aspect = desired.x / desired.y;
	const float video_aspect = window.y > 0 && window.x > 0 ? window.x / window.y : viewport_aspect;

	if (use_font_oversampling && stretch_aspect == STRETCH_ASPECT_IGNORE) {
		WARN_PRINT("Font oversampling only works with the resize modes 'Keep Width', 'Keep Height', and 'Expand'.");
	}

	Size2 viewport_size;
	Size2 screen_size;
	if (stretch_aspect == STRETCH_ASPECT_IGNORE || Math::is_equal_approx(viewport_aspect, video_aspect)) {
		viewport_size = desired;
		screen_size = window;
	} else if (viewport_aspect < video_aspect) {
		if (stretch_aspect == STRETCH_ASPECT_KEEP_HEIGHT || stretch_aspect == STRETCH_ASPECT_EXPAND) {
			viewport_size = Size2(desired.y * video_aspect, desired.y);
			screen_size = window;
		} else {
			viewport_size = desired;
			screen_size = Size2(window.y * viewport_aspect, window.y);
		}
	} else {
		if (stretch_aspect == STRETCH_ASPECT_KEEP_WIDTH || stretch_aspect == STRETCH_ASPECT_EXPAND) {
			viewport_size = Size2(desired.x, desired.x / video_aspect);
			screen_size = window;
		} else {
			viewport_size = desired;
			screen_size = Size2(window.x, window.x / viewport_aspect);
		}
	}
	screen_size = _floor(screen_size);
	viewport_size = _floor(viewport_size);

	Size2 margin;
	RedoruRezize *rs = RedoruRezize::get_singleton();
	if (stretch_aspect == STRETCH_ASPECT_EXPAND) {
		rs->black_bars_set_margins(0, 0, 0, 0);
	} else if (screen_size.x < window.x) {
		margin.x = _round_margin(window.x, screen_size.x);
		rs->black_bars_set_margins(margin.x, 0, margin.x, 0);
	} else if (screen_size.y < window.y) {
		margin.y = _round_margin(window.y, screen_size.y);
		rs->black_bars_set_margins(0, margin.y, 0, margin.y);
	} else {
		rs->black_bars_set_margins(0, 0, 0, 0);
	}

	if (stretch_mode == STRETCH_MODE_2D) {
		// The window's pixels per design pixel.
		_set_font_oversampling(use_font_oversampling, screen_size.x / viewport_size.x);
		root->set_size(_floor(screen_size / shrink));
		root->set_attach_to_screen_rect(Rect2(margin, screen_size));
		root->set_size_override_stretch(true);
		root->set_size_override(true, _floor(viewport_size / shrink), Size2());
	} else if (stretch_mode == STRETCH_MODE_VIEWPORT) {
		_set_font_oversampling(use_font_oversampling, 1.0f);
		root->set_size(_floor(viewport_size / shrink));
		root->set_attach_to_screen_rect(Rect2(margin, screen_size));
		root->set_size_override_stretch(false);
		root->set_size_override(false, Size2(), Size2());
	} else {
		return; // a mode of no name leaves the root as it was
	}
	if (root->is_inside_tree()) {
		root->_update_canvas_items(root);
	}
	if (stretch_mode == STRETCH_MODE_VIEWPORT && use_font_oversampling) {
		WARN_PRINT("Font oversampling does not work in 'Viewport' stretch mode, only '2D'.");
	}
}
