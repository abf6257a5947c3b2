#ifndef QV_NODE_WALK_H
#define QV_NODE_WALK_H

// NodeWalks: the one subtree walk every propagation of Node uses, without
// recursion, so that a tree thousands of levels deep costs a heap stack of
// frames, not the thread's stack. Private to scene/main's sources.
//
// A node's `blocked` is raised while its children are walked (the busy
// rule), so no child list on the frame stack changes under the walk and no
// node on it can be freed (a node freed while busy, or under a busy parent,
// is queued instead).

#include "core/templates/local_vector.h"
#include "scene/main/node.h"

struct NodeWalks {
	struct Frame {
		Node *node; // blocked while its frame is on the stack
		int next; // index of the next child to visit (or -1 when reversed and done)
	};

	// p_pre(node) on reaching a node returns whether to walk its children;
	// p_post(node) runs after them (after `blocked` is lowered again).
	// p_reverse walks each child list from the last child to the first.
	template <class Pre, class Post>
	static void walk(Node *p_root, bool p_reverse, Pre p_pre, Post p_post) {
		if (!p_pre(p_root)) {
			return;
		}
		LocalVector<Frame, uint32_t, true> stack;
		_push(stack, p_root, p_reverse);
		while (stack.size()) {
			Frame &f = stack[stack.size() - 1];
			Node *n = f.node;
			const int count = n->data.children.size();
			if (p_reverse ? f.next >= 0 : f.next < count) {
				Node *c = n->data.children[f.next];
				f.next += p_reverse ? -1 : 1;
				if (p_pre(c)) {
					_push(stack, c, p_reverse);
				}
				continue;
			}
			stack.resize(stack.size() - 1);
			n->data.blocked--;
			p_post(n);
		}
	}

	// Pre-order, every node, children in order.
	template <class Pre>
	static void preorder(Node *p_root, Pre p_pre) {
		walk(p_root, false, [&](Node *n) { p_pre(n); return true; }, [](Node *) {});
	}

	// Post-order, children in order (or last first).
	template <class Post>
	static void postorder(Node *p_root, bool p_reverse, Post p_post) {
		walk(p_root, p_reverse, [](Node *) { return true; }, p_post);
	}

private:
	static void _push(LocalVector<Frame, uint32_t, true> &r_stack, Node *p_node, bool p_reverse) {
		p_node->data.blocked++;
		r_stack.push_back({ p_node, p_reverse ? p_node->data.children.size() - 1 : 0 });
	}
};

#endif // QV_NODE_WALK_H
