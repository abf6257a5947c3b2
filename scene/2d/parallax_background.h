#ifndef QV_PARALLAX_BACKGROUND_H
#define QV_PARALLAX_BACKGROUND_H

// ParallaxBackground: a canvas layer that follows the current 2D camera of its
// viewport (it joins the camera group "__cameras_<viewport id>" and takes the
// camera's "_camera_moved") and scrolls its direct ParallaxLayer children,
// each at its own rate, within optional limits.

#include "scene/main/canvas_layer.h"

class ParallaxBackground : public CanvasLayer {
	QVCLASS(ParallaxBackground, CanvasLayer);

	Vector2 scroll_offset; // from the camera's canvas transform, or scripts
	float scroll_scale = 1.0; // the camera's average scale
	Vector2 scroll_base_offset;
	Vector2 scroll_base_scale = Vector2(1, 1);
	Vector2 screen_offset; // the camera's, handed on to the layers
	String camera_group; // joined only while in the tree
	Vector2 scroll_limit_begin; // an axis is limited only when begin < end
	Vector2 scroll_limit_end;
	Vector2 final_offset; // last offset handed to the layers
	bool scroll_ignore_camera_zoom = false;

	void _update_scroll();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _camera_moved(const Transform2D &p_transform, const Vector2 &p_screen_offset);

	void set_scroll_offset(const Vector2 &p_offset);
	Vector2 get_scroll_offset() const { return scroll_offset; }
	void set_scroll_base_offset(const Vector2 &p_offset);
	Vector2 get_scroll_base_offset() const { return scroll_base_offset; }
	void set_scroll_base_scale(const Vector2 &p_scale);
	Vector2 get_scroll_base_scale() const { return scroll_base_scale; }
	void set_limit_begin(const Vector2 &p_limit);
	Vector2 get_limit_begin() const { return scroll_limit_begin; }
	void set_limit_end(const Vector2 &p_limit);
	Vector2 get_limit_end() const { return scroll_limit_end; }
	void set_ignore_camera_zoom(bool p_ignore) { scroll_ignore_camera_zoom = p_ignore; }
	bool is_ignore_camera_zoom() { return scroll_ignore_camera_zoom; }

	float get_scroll_scale() const { return scroll_scale; }
	Vector2 get_final_offset() const { return final_offset; }

	ParallaxBackground();
};

#endif // QV_PARALLAX_BACKGROUND_H
