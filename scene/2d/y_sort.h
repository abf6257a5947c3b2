#ifndef QV_Y_SORT_H
#define QV_Y_SORT_H

// YSort: a Node2D whose server item draws its children ordered by their y
// (larger y later, so nearer things cover farther ones). The sorting is the
// rendering server's; the node only holds the switch, on from construction.

#include "scene/2d/node_2d.h"

class YSort : public Node2D {
	QVCLASS(YSort, Node2D);

	bool sort_enabled = true; // what the server item was last told

protected:
	static void _bind_methods();

public:
	void set_sort_enabled(bool p_enabled);
	bool is_sort_enabled() const { return sort_enabled; }

	YSort();
};

#endif // QV_Y_SORT_H
