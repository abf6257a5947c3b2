// Focus navigation of Control: explicit neighbour paths, the tree-order
// walks behind "ui_focus_next"/"ui_focus_prev" and the geometric search
// behind the four directions. Every walk here climbs and descends through
// parent links and child indices, so neither the C++ stack nor a heap stack
// grows with the depth of the tree.

#include "core/object/class_db.h"
#include "core/templates/set.h"
#include "scene/gui/control.h"
#include "scene/gui/gui_router.h"

namespace {

// A chain of explicit neighbours that never reaches a focusable control is
// cut after this many hops.
const int MAX_NEIGHBOUR_HOPS = 512;
const real_t FAR_AWAY = 10000000;
const double AHEAD_TOLERANCE = 0.00001;

const Vector2 margin_direction[4] = { Vector2(-1, 0), Vector2(0, -1), Vector2(1, 0), Vector2(0, 1) };

// A child the tree-order walks may stop at.
Control *eligible(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	return c && c->is_visible_in_tree() && !c->is_set_as_toplevel() ? c : nullptr;
}

Control *first_eligible_child(const Node *p_node, int p_from) {
	for (int i = p_from; i < p_node->get_child_count(); i++) {
		if (Control *c = eligible(p_node->get_child(i))) {
			return c;
		}
	}
	return nullptr;
}

// The next control after p_from in tree order, skipping p_from's children,
// inside its top-level control.
Control *next_control(Control *p_from) {
	while (!p_from->is_set_as_toplevel()) {
		Control *parent = Object::cast_to<Control>(p_from->get_parent());
		if (!parent) {
			return nullptr;
		}
		const int pos = p_from->get_position_in_parent();
		ERR_FAIL_INDEX_V(pos, parent->get_child_count(), nullptr);
		if (Control *c = first_eligible_child(parent, pos + 1)) {
			return c;
		}
		p_from = parent;
	}
	return nullptr;
}

// The deepest last eligible descendant of p_from, or p_from itself.
Control *last_descendant(Control *p_from) {
	for (;;) {
		Control *child = nullptr;
		for (int i = p_from->get_child_count() - 1; i >= 0 && !child; i--) {
			child = eligible(p_from->get_child(i));
		}
		if (!child) {
			return p_from;
		}
		p_from = child;
	}
}

Point2 corner(const Control *p_control, int p_index) {
	const Size2 s = p_control->get_size();
	const Point2 local[4] = { Point2(), Point2(s.x, 0), s, Point2(0, s.y) };
	return p_control->get_global_transform().xform(local[p_index]);
}

real_t clamp01(real_t p_x) {
	return p_x < 0 ? 0 : (p_x > 1 ? 1 : p_x);
}

// The smallest distance between the segments p1-q1 and p2-q2.
real_t segment_distance(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2) {
	const Vector2 d1 = q1 - p1;
	const Vector2 d2 = q2 - p2;
	const Vector2 r = p1 - p2;
	const real_t a = d1.dot(d1);
	const real_t e = d2.dot(d2);
	const real_t f = d2.dot(r);
	real_t s = 0;
	real_t t = 0;
	if (double(a) <= AHEAD_TOLERANCE && double(e) <= AHEAD_TOLERANCE) {
		return Math::sqrt(r.dot(r));
	}
	if (double(a) <= AHEAD_TOLERANCE) {
		t = clamp01(f / e);
	} else {
		const real_t c = d1.dot(r);
		if (double(e) <= AHEAD_TOLERANCE) {
			s = clamp01(-c / a);
		} else {
			const real_t b = d1.dot(d2);
			const real_t denom = a * e - b * b;
			s = denom != 0 ? clamp01((b * f - c * e) / denom) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = clamp01(-c / a);
			} else if (t > 1) {
				t = 1;
				s = clamp01((b - c) / a);
			}
		}
	}
	const Vector2 gap = (p1 + d1 * s) - (p2 + d2 * t);
	return Math::sqrt(gap.dot(gap));
}

} // namespace

void Control::set_focus_mode(FocusMode p_focus_mode) {
	ERR_FAIL_INDEX((int)p_focus_mode, 3);
	if (is_inside_tree() && p_focus_mode == FOCUS_NONE && focus_mode != FOCUS_NONE && has_focus()) {
		release_focus();
	}
	focus_mode = p_focus_mode;
}

bool Control::has_focus() const {
	return is_inside_tree() && router && router->key_focus == this;
}

void Control::grab_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (focus_mode == FOCUS_NONE) {
		WARN_PRINT("This control can't grab focus. Use set_focus_mode() to allow a control to get focus.");
		return;
	}
	if (GuiRouter *r = _router()) {
		r->_gui_control_grab_focus(this);
	}
}

void Control::release_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!has_focus()) {
		return;
	}
	router->remove_focus();
	update();
}

Control *Control::get_focus_owner() const {
	ERR_FAIL_COND_V(!is_inside_tree(), NULL); // NULL: the report reads "Returned: __null"
	GuiRouter *r = _router();
	return r ? r->key_focus : nullptr;
}

void Control::set_focus_neighbour(Margin p_margin, const NodePath &p_path) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	focus_neighbour[p_margin] = p_path;
}

NodePath Control::get_focus_neighbour(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, NodePath());
	return focus_neighbour[p_margin];
}

Control *Control::_focus_path_target(const NodePath &p_path, bool &r_stop, const char *p_function) const {
	QV_REPORTS_FOR(p_function);
	r_stop = true;
	Node *n = get_node(p_path);
	if (!n) {
		return nullptr;
	}
	Control *c = Object::cast_to<Control>(n);
	ERR_FAIL_COND_V(!c, NULL);
	r_stop = false;
	return c->is_visible() && c->get_focus_mode() != FOCUS_NONE ? c : nullptr;
}

// The nearest node from this control upwards that the viewport lists as a
// root or subwindow control; null when there is none.
Node *Control::_focus_window() const {
	for (Node *n = const_cast<Control *>(this); n; n = n->get_parent()) {
		const Control *c = Object::cast_to<Control>(n);
		if (c && (c->subwindow_entry || c->root_entry)) {
			return n;
		}
	}
	return nullptr;
}

// A walk that cannot come back to this control (it is hidden, say) would
// cycle through the window for ever: it ends with null when a control
// repeats.
Control *Control::find_next_valid_focus() const {
	Control *self = const_cast<Control *>(this);
	Control *from = self;
	Set<Control *> seen;
	for (;;) {
		if (!focus_next.is_empty()) {
			bool stop;
			if (Control *c = _focus_path_target(focus_next, stop, "find_next_valid_focus")) {
				return c;
			}
			if (stop) {
				return nullptr;
			}
		}
		Control *next = first_eligible_child(from, 0);
		if (!next) {
			next = next_control(from);
		}
		if (!next) {
			// Wrap round to the top of the window.
			next = self;
			while (next && !next->is_set_as_toplevel()) {
				next = Object::cast_to<Control>(next->get_parent());
			}
			if (!next) {
				next = self;
				while (next && !next->subwindow_entry && !next->root_entry) {
					next = next->get_parent_control();
				}
			}
		}
		if (next == self) {
			return focus_mode == FOCUS_ALL ? self : nullptr;
		}
		if (!next || seen.has(next)) {
			return nullptr;
		}
		if (next->get_focus_mode() == FOCUS_ALL) {
			return next;
		}
		seen.insert(next);
		from = next;
	}
}

Control *Control::find_prev_valid_focus() const {
	Control *self = const_cast<Control *>(this);
	Control *from = self;
	Set<Control *> seen;
	for (;;) {
		if (!focus_prev.is_empty()) {
			bool stop;
			if (Control *c = _focus_path_target(focus_prev, stop, "find_prev_valid_focus")) {
				return c;
			}
			if (stop) {
				return nullptr;
			}
		}
		Control *prev = nullptr;
		Control *parent = Object::cast_to<Control>(from->get_parent());
		if (from->is_set_as_toplevel() || !parent) {
			prev = last_descendant(from);
		} else {
			for (int i = from->get_position_in_parent() - 1; i >= 0 && !prev; i--) {
				prev = eligible(parent->get_child(i));
			}
			prev = prev ? last_descendant(prev) : parent;
		}
		if (prev == self) {
			return focus_mode == FOCUS_ALL ? self : nullptr;
		}
		if (seen.has(prev)) {
			return nullptr;
		}
		if (prev->get_focus_mode() == FOCUS_ALL) {
			return prev;
		}
		seen.insert(prev);
		from = prev;
	}
}

Control *Control::_get_focus_neighbour(Margin p_margin, int p_count) {
	ERR_FAIL_INDEX_V((int)p_margin, 4, nullptr);
	// Hidden or unfocusable targets pass the search on in the same direction.
	Control *at = this;
	for (; p_count < MAX_NEIGHBOUR_HOPS; p_count++) {
		const NodePath &path = at->focus_neighbour[p_margin];
		if (path.is_empty()) {
			break;
		}
		Node *n = at->get_node(path);
		if (!n) {
			return nullptr;
		}
		Control *c = Object::cast_to<Control>(n);
		ERR_FAIL_COND_V(!c, NULL);
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		at = c;
	}
	if (p_count >= MAX_NEIGHBOUR_HOPS) {
		return nullptr;
	}

	const Vector2 dir = margin_direction[p_margin];
	Point2 points[4];
	real_t extent = -FAR_AWAY;
	for (int i = 0; i < 4; i++) {
		points[i] = corner(at, i);
		extent = MAX(extent, dir.dot(points[i]));
	}
	Node *base = at->_focus_window();
	if (!base) {
		return nullptr;
	}
	real_t best = FAR_AWAY;
	Control *result = nullptr;
	at->_window_find_focus_neighbour(dir, base, points, extent, best, &result);
	return result;
}

// Depth first from p_at, a node before its children; nested viewports and
// the subtrees of subwindow controls below p_at are left out. The walk
// moves through parent links, so it needs no stack.
void Control::_window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, real_t p_min, real_t &r_closest_dist, Control **r_closest) {
	auto skipped = [](Node *p_node) {
		const Control *c = Object::cast_to<Control>(p_node);
		return Object::cast_to<Viewport>(p_node) || (c && c->subwindow_entry);
	};
	auto visit = [&](Node *p_node) {
		Control *c = Object::cast_to<Control>(p_node);
		if (!c || c == this || c->get_focus_mode() != FOCUS_ALL || !c->is_visible_in_tree()) {
			return;
		}
		Point2 q[4];
		real_t near = FAR_AWAY;
		for (int i = 0; i < 4; i++) {
			q[i] = corner(c, i);
			near = MIN(near, p_dir.dot(q[i]));
		}
		if (!(double(near) > double(p_min) - AHEAD_TOLERANCE)) {
			return;
		}
		for (int i = 0; i < 4; i++) {
			for (int j = 0; j < 4; j++) {
				const real_t d = segment_distance(p_points[i], p_points[(i + 1) % 4], q[j], q[(j + 1) % 4]);
				if (d < r_closest_dist) {
					r_closest_dist = d;
					*r_closest = c;
				}
			}
		}
	};
	if (Object::cast_to<Viewport>(p_at)) {
		return;
	}
	Node *n = p_at;
	visit(n);
	for (;;) {
		// Down to the first child that is searched, else across and up.
		Node *next = nullptr;
		for (int i = 0; i < n->get_child_count() && !next; i++) {
			next = skipped(n->get_child(i)) ? nullptr : n->get_child(i);
		}
		while (!next && n != p_at) {
			Node *parent = n->get_parent();
			for (int i = n->get_position_in_parent() + 1; i < parent->get_child_count() && !next; i++) {
				next = skipped(parent->get_child(i)) ? nullptr : parent->get_child(i);
			}
			n = parent;
		}
		if (!next) {
			return;
		}
		n = next;
		visit(n);
	}
}
