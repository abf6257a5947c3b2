#ifndef QV_VIEWPORT_CONTAINER_H
#define QV_VIEWPORT_CONTAINER_H

// ViewportContainer: shows its child viewports inside a GUI layout. It
// draws each child viewport's render texture from its own top-left corner,
// keeps them rendering only while it is visible, and forwards every input
// event to them in their own coordinates. With "stretch" the child
// viewports take its size divided by "stretch_shrink" and are drawn
// scaled up over it. Children that are not viewports are left alone.

#include "scene/gui/container.h"

class Viewport;

class ViewportContainer : public Container {
	QVCLASS(ViewportContainer, Container);

	bool stretch = false;
	int stretch_shrink = 1; // always at least 1

	template <class F>
	void _each_viewport(F p_fn) const;
	void _resize_viewports();
	Transform2D _input_transform() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input(const Ref<InputEvent> &p_event);
	void _unhandled_input(const Ref<InputEvent> &p_event);

	void set_stretch(bool p_enable);
	bool is_stretch_enabled() const { return stretch; }
	void set_stretch_shrink(int p_shrink);
	int get_stretch_shrink() const { return stretch_shrink; }

	Size2 get_minimum_size() const override;

	ViewportContainer();
};

#endif // QV_VIEWPORT_CONTAINER_H
