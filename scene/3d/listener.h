#ifndef QV_LISTENER_H
#define QV_LISTENER_H

// Listener: the least of a 3D audio listener that a viewport needs, until
// the 3D nodes exist: the current flag and the registration with the node's
// viewport while inside the tree, kept like the cameras' (the current one
// leaving hands over to the next listener of the viewport).

#include "scene/main/node.h"
#include "scene/main/viewport_sides.h"

class Listener : public Node, public ViewportListener {
	QVCLASS(Listener, Node);

	bool current = false; // asked to be (or is) its viewport's current listener
	Viewport *registered = nullptr; // the viewport it entered, while inside the tree

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void make_current() override;
	void clear_current();
	bool is_current() const;
};

#endif // QV_LISTENER_H
