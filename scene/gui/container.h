#ifndef QV_CONTAINER_H
#define QV_CONTAINER_H

// Container: a control whose child controls are placed by it, not by their
// own anchors. Every change that can alter the layout (a child control
// added, removed, moved, or changing its size flags, minimum size or
// visibility; the container entering the tree, resized, re-themed or
// shown) asks for a sort, and all asks fold into one deferred sort at the
// next flush of the message queue. The sort sends NOTIFICATION_SORT_CHILDREN,
// where each kind of container places its children with fit_child_in_rect,
// then emits "sort_children" for scripts.

#include "scene/gui/control.h"

class Container : public Control {
	QVCLASS(Container, Control);

	bool sort_queued = false; // a deferred sort is queued and has not finished
	static void _run_queued_sort(Object *p_container);

protected:
	void _notification(int p_what);
	static void _bind_methods();
	// The per-axis largest combined minimum size of the child controls that
	// are not top level and are visible: in the tree, or by their own flag.
	Size2 _largest_child_minimum(bool p_visible_in_tree) const;
	void add_child_notify(Node *p_child) override;
	void move_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	enum {
		NOTIFICATION_SORT_CHILDREN = 50
	};

	void queue_sort();
	void _sort_children();
	void _child_minsize_changed();
	// Puts p_child (a child of this container) into p_rect, in this
	// container's frame, by the child's size flags: filling the rect, or at
	// its minimum size at the start, centre or end of it.
	void fit_child_in_rect(Control *p_child, const Rect2 &p_rect);
	String get_configuration_warning() const override;

	Container() { is_container = true; }
};

#endif // QV_CONTAINER_H
