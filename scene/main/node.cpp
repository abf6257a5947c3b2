#include "scene/main/node.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/string/print_string.h"
#include "scene/main/node_walk.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

std::atomic<int> Node::orphan_node_count{ 0 };

// Deleting a node deletes its children inside its own pre-delete step, so a
// deep chain would nest one deletion per level. Past this nesting the
// detached children wait in a list that the outermost deletion works off:
// the stack stays bounded and ordinary trees keep the exact order.
static const int MAX_DELETE_NESTING = 64;
static thread_local int delete_nesting = 0;
static thread_local Vector<Node *> *deferred_deletes = nullptr;

static void _delete_child(Node *p_child) {
	if (delete_nesting < MAX_DELETE_NESTING) {
		memdelete(p_child);
		return;
	}
	if (!deferred_deletes) {
		deferred_deletes = memnew(Vector<Node *>);
	}
	deferred_deletes->push_back(p_child);
}

// A child just taken out of its parent whose later siblings are being
// renumbered, linked to the removal it runs inside of, if any. The former
// parents, the nodes above them and the children themselves are still in
// use by those removals.
struct LeavingChild {
	Node *child;
	LeavingChild *outer;
};
static thread_local LeavingChild *leaving_children = nullptr;

static void _drain_deferred_deletes() {
	while (deferred_deletes && deferred_deletes->size()) {
		Node *n = (*deferred_deletes)[deferred_deletes->size() - 1];
		deferred_deletes->remove(deferred_deletes->size() - 1);
		memdelete(n);
	}
	if (deferred_deletes) {
		memdelete(deferred_deletes);
		deferred_deletes = nullptr;
	}
}

void Node::_queue_refused_free() {
	_set_predelete_ok(false);
	SceneTree *t = data.tree ? data.tree : SceneTree::get_singleton();
	if (t) {
		t->queue_delete(this);
	}
}

void Node::_predelete() {
	// The tree walks its root every frame and frees it itself when it ends
	// (after taking it out of the tree, so that free is not refused here).
	if (data.tree && data.tree->get_root() == this) {
		ERR_PRINT("Can't free the scene tree's root: the tree owns it and frees it when it ends.");
		_set_predelete_ok(false);
		return;
	}
	// Freed while it or its parent walks its children, or while it enters,
	// becomes ready or exits (the walk carries on with it after its
	// callbacks): the walk holds pointers to it, so it waits for the end of
	// the frame instead.
	if (data.blocked > 0 || (data.parent && data.parent->data.blocked > 0)) {
		ERR_PRINT("Can't free a node while it or its parent is walking its children; it is queued for deletion instead (use queue_free()).");
		_queue_refused_free();
		return;
	}
	// Freed from a handler of a removal's renumbering: the removal goes on
	// with its parent and its child after the handlers, and freeing either
	// (or a node above them, which frees them) would leave it working on
	// freed nodes. Siblings may go: the renumbering reads the list anew.
	for (const LeavingChild *l = leaving_children; l; l = l->outer) {
		if (l->child == this || is_a_parent_of(l->child)) {
			ERR_PRINT("Can't free a node while a child it held is being removed; it is queued for deletion instead (use queue_free()).");
			_queue_refused_free();
			return;
		}
	}
	if (data.tree_callbacks > 0) {
		ERR_PRINT("Can't free a node while it is entering, readying or leaving the tree; it is queued for deletion instead (use queue_free()).");
		_queue_refused_free();
		return;
	}
	delete_nesting++;
	set_owner(nullptr);
	while (data.owned.size()) {
		data.owned.front()->get()->set_owner(nullptr);
	}
	if (data.parent) {
		data.parent->remove_child(this);
	}
	// Every owner below a child points inside this subtree by now (this
	// node's owned nodes were released above, and leaving the parent dropped
	// the owners above it), so the children skip the owner walk, which
	// would cost a walk per level of a deep chain.
	while (data.children.size()) {
		Node *child = data.children[data.children.size() - 1];
		_remove_child(child, false);
		_delete_child(child);
	}
	delete_nesting--;
	if (delete_nesting == 0) {
		_drain_deferred_deletes();
	}
}

void Node::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_POSTINITIALIZE:
			data.constructing = false;
			break;
		case NOTIFICATION_PREDELETE:
			_predelete();
			break;
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_EXIT_TREE: {
			ERR_FAIL_COND(!get_viewport());
			ERR_FAIL_COND(!get_tree());
			const bool entering = p_notification == NOTIFICATION_ENTER_TREE;
			data.tree->node_count += entering ? 1 : -1;
			orphan_node_count += entering ? -1 : 1;
			if (entering) {
				data.pause_owner = data.pause_mode != PAUSE_MODE_INHERIT ? this : (data.parent ? data.parent->data.pause_owner : nullptr);
			}
			// The viewport input groups of the switches that are on, and
			// only those: a membership taken by hand stays.
			const struct {
				bool on;
				const char *prefix;
			} input_groups[] = {
				{ data.input, "_vp_input" },
				{ data.unhandled_input, "_vp_unhandled_input" },
				{ data.unhandled_key_input, "_vp_unhandled_key_input" },
			};
			for (const auto &g : input_groups) {
				if (!g.on) {
					continue;
				}
				if (entering) {
					add_to_group(_vp_group(g.prefix), false);
				} else {
					remove_from_group(_vp_group(g.prefix));
				}
			}
			if (!entering) {
				data.pause_owner = nullptr;
				_clear_cached_path();
			}
		} break;
		case NOTIFICATION_READY: {
			ScriptInstance *si = get_script_instance();
			if (!si) {
				break;
			}
			const SceneStringNames *sn = SceneStringNames::get_singleton();
			// The callbacks a script defines switch their processing on.
			struct Switch {
				const StringName SceneStringNames::*method;
				void (Node::*setter)(bool);
			};
			static const Switch switches[] = {
				{ &SceneStringNames::_input, &Node::set_process_input },
				{ &SceneStringNames::_unhandled_input, &Node::set_process_unhandled_input },
				{ &SceneStringNames::_unhandled_key_input, &Node::set_process_unhandled_key_input },
				{ &SceneStringNames::_process, &Node::set_process },
				{ &SceneStringNames::_physics_process, &Node::set_physics_process },
			};
			for (const Switch &s : switches) {
				if (si->has_method(sn->*s.method)) {
					(this->*s.setter)(true);
				}
			}
			si->call_multilevel_reversed(sn->_ready, nullptr, 0);
		} break;
		case NOTIFICATION_PHYSICS_PROCESS:
		case NOTIFICATION_PROCESS: {
			ScriptInstance *si = get_script_instance();
			if (!si) {
				break;
			}
			const bool physics = p_notification == NOTIFICATION_PHYSICS_PROCESS;
			const Variant time = physics ? get_physics_process_delta_time() : get_process_delta_time();
			const Variant *args[1] = { &time };
			const SceneStringNames *sn = SceneStringNames::get_singleton();
			si->call_multilevel(physics ? sn->_physics_process : sn->_process, args, 1);
		} break;
		case NOTIFICATION_PATH_CHANGED:
			_clear_cached_path();
			break;
		default:
			break;
	}
}

void Node::_clear_cached_path() {
	if (data.cached_path) {
		memdelete(data.cached_path);
		data.cached_path = nullptr;
	}
}

// ---- Children -------------------------------------------------------------

void Node::add_child(Node *p_child, bool p_legible_unique_name) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_COND(p_child == this);
	ERR_FAIL_COND(p_child->data.parent);
	// Only a top node has no parent but may have this node below it: the
	// branch would become a loop.
	ERR_FAIL_COND(p_child->is_a_parent_of(this));
	ERR_FAIL_COND(data.blocked > 0);
	_validate_child_name(p_child, p_legible_unique_name);
	_add_child_nocheck(p_child, p_child->data.name);
}

void Node::_add_child_nocheck(Node *p_child, const StringName &p_name) {
	p_child->data.name = p_name;
	p_child->data.pos = data.children.size();
	data.children.push_back(p_child);
	p_child->data.parent = this;
	p_child->notification(NOTIFICATION_PARENTED);
	if (data.tree) {
		p_child->_set_tree(data.tree);
	}
	p_child->data.created_by_parent = data.constructing;
	add_child_notify(p_child);
}

void Node::add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_NULL(p_child);
	add_child(p_child, p_legible_unique_name);
	if (p_node->data.parent == this) {
		move_child(p_child, p_node->data.pos + 1);
	} else {
		WARN_PRINT("Cannot move under node " + String(p_node->get_name()) + " as " + String(p_child->get_name()) + " does not share a parent.");
	}
}

void Node::remove_child(Node *p_child) {
	_remove_child(p_child, true);
}

void Node::_remove_child(Node *p_child, bool p_validate_owners) {
	QV_REPORTS_AS("remove_child"); // remove_child's body, shared with the destructor's removals
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_COND(data.blocked > 0);
	int idx = p_child->data.pos;
	if (idx < 0 || idx >= data.children.size() || data.children[idx] != p_child) {
		idx = data.children.find(p_child);
	}
	ERR_FAIL_COND(idx == -1);

	if (p_child->data.tree) {
		p_child->_set_tree(nullptr);
	}
	remove_child_notify(p_child);
	p_child->notification(NOTIFICATION_UNPARENTED);

	// The later siblings hear of their new places with this node not busy:
	// their handlers may change its children, as the loop reads the list
	// anew each turn. The child stays named as leaving meanwhile (see
	// _predelete).
	data.children.remove(idx);
	LeavingChild leaving = { p_child, leaving_children };
	leaving_children = &leaving;
	for (int i = idx; i < data.children.size(); i++) {
		data.children[i]->data.pos = i;
		data.children[i]->notification(NOTIFICATION_MOVED_IN_PARENT);
	}
	leaving_children = leaving.outer;

	p_child->data.parent = nullptr;
	p_child->data.pos = -1;
	if (p_child->data.owner) {
		p_child->set_owner(nullptr);
	}
	for (int i = 0; p_validate_owners && i < p_child->data.children.size(); i++) {
		p_child->data.children[i]->_propagate_validate_owner();
	}
	if (data.inside_tree) {
		p_child->_propagate_after_exit_tree();
	}
}

void Node::move_child(Node *p_child, int p_pos) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_INDEX(p_pos, data.children.size() + 1);
	ERR_FAIL_COND(p_child->data.parent != this);
	ERR_FAIL_COND(data.blocked > 0);
	if (p_pos == data.children.size()) {
		p_pos--;
	}
	if (p_child->data.pos == p_pos) {
		return;
	}
	// While a removal renumbers the later siblings (whose handlers may move
	// children), their cached places are still the old ones: taking the
	// slot from a stale one would take out another child and leave this
	// one in the list twice, to be freed twice.
	int old = p_child->data.pos;
	if (old < 0 || old >= data.children.size() || data.children[old] != p_child) {
		old = data.children.find(p_child);
	}
	data.children.remove(old);
	data.children.insert(p_pos, p_child);
	if (data.tree) {
		data.tree->tree_changed();
	}
	data.blocked++;
	const int from = MIN(old, p_pos);
	const int to = MAX(old, p_pos);
	for (int i = from; i <= to; i++) {
		data.children[i]->data.pos = i;
	}
	move_child_notify(p_child);
	for (int i = from; i <= to; i++) {
		data.children[i]->notification(NOTIFICATION_MOVED_IN_PARENT);
	}
	// The whole moved subtree changed its place in tree order, not only the
	// child: every group of every node below it is re-sorted.
	if (data.tree) {
		SceneTree *t = data.tree;
		NodeWalks::preorder(p_child, [t](Node *n) {
			for (Map<StringName, GroupData>::Element *E = n->data.grouped.front(); E; E = E->next()) {
				if (E->value().group) {
					t->mark_group_changed(E->key());
				}
			}
		});
	}
	data.blocked--;
}

void Node::raise() {
	if (data.parent) {
		data.parent->move_child(this, data.parent->data.children.size() - 1);
	}
}

Node *Node::get_child(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, data.children.size(), nullptr);
	return data.children[p_index];
}

Array Node::_get_children() const {
	Array arr;
	for (int i = 0; i < data.children.size(); i++) {
		arr.push_back(data.children[i]);
	}
	return arr;
}

void Node::set_owner(Node *p_owner) {
	if (data.owner) {
		data.owner->data.owned.erase(data.owned_element);
		data.owned_element = nullptr;
		data.owner = nullptr;
	}
	ERR_FAIL_COND(p_owner == this);
	if (!p_owner) {
		return;
	}
	bool owner_valid = false;
	for (Node *check = get_parent(); check; check = check->data.parent) {
		if (check == p_owner) {
			owner_valid = true;
			break;
		}
	}
	ERR_FAIL_COND(!owner_valid);
	data.owner = p_owner;
	data.owned_element = p_owner->data.owned.push_back(this);
}

void Node::_set_owner_nocheck(Node *p_owner) {
	if (data.owner == p_owner) {
		return;
	}
	ERR_FAIL_COND(data.owner);
	data.owner = p_owner;
	data.owned_element = p_owner->data.owned.push_back(this);
}

bool Node::is_a_parent_of(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	for (Node *p = p_node->data.parent; p; p = p->data.parent) {
		if (p == this) {
			return true;
		}
	}
	return false;
}

// Tree order by walking both chains up to their common ancestor: no array
// sized by the depth, whatever the depth.
bool Node::is_greater_than(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	ERR_FAIL_COND_V(!data.inside_tree, false);
	ERR_FAIL_COND_V(!p_node->data.inside_tree, false);
	ERR_FAIL_COND_V(data.depth < 0, false);
	ERR_FAIL_COND_V(p_node->data.depth < 0, false);
	const Node *a = this;
	const Node *b = p_node;
	// A descendant is greater than its ancestor.
	while (a->data.depth > b->data.depth) {
		a = a->data.parent;
		if (a == b) {
			return true;
		}
	}
	while (b->data.depth > a->data.depth) {
		b = b->data.parent;
		if (a == b) {
			return false;
		}
	}
	if (a == b) {
		return false;
	}
	while (a->data.parent != b->data.parent) {
		a = a->data.parent;
		b = b->data.parent;
	}
	return a->data.pos > b->data.pos;
}

void Node::_propagate_validate_owner() {
	NodeWalks::preorder(this, [](Node *n) {
		if (n->data.owner && !n->data.owner->is_a_parent_of(n)) {
			n->data.owner->data.owned.erase(n->data.owned_element);
			n->data.owned_element = nullptr;
			n->data.owner = nullptr;
		}
	});
}

void Node::_propagate_replace_owner(Node *p_owner, Node *p_by_owner) {
	NodeWalks::preorder(this, [&](Node *n) {
		if (n->data.owner == p_owner) {
			n->set_owner(p_by_owner);
		}
	});
}

// ---- Entering and leaving the tree -----------------------------------------

SceneTree *Node::get_tree() const {
	ERR_FAIL_COND_V(!data.tree, NULL); // NULL: its report quotes the value as "__null"
	return data.tree;
}

void Node::_set_tree(SceneTree *p_tree) {
	// Taken before the exit walk, which clears data.tree.
	SceneTree *old = data.tree;
	if (data.tree) {
		_propagate_exit_tree();
		data.tree = nullptr;
	}
	data.tree = p_tree;
	SceneTree *now = nullptr;
	if (data.tree) {
		_propagate_enter_tree();
		if (!data.parent || data.parent->data.ready_done) {
			_propagate_ready();
		}
		now = data.tree;
	}
	if (old) {
		old->tree_changed();
	}
	if (now) {
		now->tree_changed();
	}
}

void Node::_propagate_enter_tree() {
	NodeWalks::walk(this, false, [](Node *n) {
		if (n->data.inside_tree) {
			return false; // added by a callback of its parent's entry: already in
		}
		if (n->data.parent) {
			n->data.tree = n->data.parent->data.tree;
			n->data.depth = n->data.parent->data.depth + 1;
		} else {
			n->data.depth = 1;
		}
		Viewport *vp = Object::cast_to<Viewport>(n);
		n->data.viewport = vp ? vp : (n->data.parent ? n->data.parent->data.viewport : nullptr);
		n->data.inside_tree = true;
		for (Map<StringName, GroupData>::Element *E = n->data.grouped.front(); E; E = E->next()) {
			E->value().group = n->data.tree->add_to_group(E->key(), n);
		}
		n->data.tree_callbacks++;
		n->notification(NOTIFICATION_ENTER_TREE);
		const SceneStringNames *sn = SceneStringNames::get_singleton();
		if (n->get_script_instance()) {
			n->get_script_instance()->call_multilevel_reversed(sn->_enter_tree, nullptr, 0);
		}
		n->emit_signal(sn->tree_entered, nullptr, 0);
		n->data.tree_callbacks--;
		n->data.tree->node_added(n);
		return true;
	},
			[](Node *) {});
}

void Node::_propagate_ready() {
	NodeWalks::walk(this, false, [](Node *n) {
		n->data.ready_done = true;
		return true;
	},
			[](Node *n) {
				n->data.tree_callbacks++;
				n->notification(NOTIFICATION_POST_ENTER_TREE);
				if (n->data.ready_pending) {
					n->data.ready_pending = false;
					n->notification(NOTIFICATION_READY);
					n->emit_signal(SceneStringNames::get_singleton()->ready, nullptr, 0);
				}
				n->data.tree_callbacks--;
			});
}

void Node::_propagate_exit_tree() {
	NodeWalks::postorder(this, true, [](Node *n) {
		const SceneStringNames *sn = SceneStringNames::get_singleton();
		n->data.tree_callbacks++;
		if (n->get_script_instance()) {
			n->get_script_instance()->call_multilevel(sn->_exit_tree, nullptr, 0);
		}
		n->emit_signal(sn->tree_exiting, nullptr, 0);
		n->notification(NOTIFICATION_EXIT_TREE, true);
		n->data.tree_callbacks--;
		SceneTree *t = n->data.tree;
		if (t) {
			t->node_removed(n);
			for (Map<StringName, GroupData>::Element *E = n->data.grouped.front(); E; E = E->next()) {
				t->remove_from_group(E->key(), n);
				E->value().group = nullptr;
			}
		}
		n->data.viewport = nullptr;
		if (t) {
			t->tree_changed();
		}
		n->data.inside_tree = false;
		n->data.ready_done = false;
		n->data.tree = nullptr;
		n->data.depth = -1;
	});
}

void Node::_propagate_after_exit_tree() {
	NodeWalks::postorder(this, false, [](Node *n) {
		n->emit_signal(SceneStringNames::get_singleton()->tree_exited, nullptr, 0);
	});
}

// Every node the walk reaches is busy while its own notification or call
// runs, as while its children are walked: a handler cannot change the
// child list of the node it runs on.
void Node::propagate_notification(int p_notification) {
	data.blocked++;
	NodeWalks::preorder(this, [p_notification](Node *n) {
		n->data.blocked++;
		n->notification(p_notification);
		n->data.blocked--;
	});
	data.blocked--;
}

void Node::propagate_call(const StringName &p_method, const Array &p_args, bool p_parent_first) {
	data.blocked++;
	auto call = [&](Node *n) {
		if (n->has_method(p_method)) {
			n->data.blocked++;
			n->callv(p_method, p_args);
			n->data.blocked--;
		}
	};
	if (p_parent_first) {
		NodeWalks::preorder(this, call);
	} else {
		NodeWalks::postorder(this, false, call);
	}
	data.blocked--;
}

// ---- Printing --------------------------------------------------------------

void Node::print_tree() {
	NodeWalks::preorder(this, [this](Node *n) { print_line(String(get_path_to(n))); });
}

void Node::print_tree_pretty() {
	// The node printed from is drawn as a last node too: its line has the
	// last marker, and every line below it starts with its blank column.
	// The box-drawing characters are wide literals: a narrow literal would
	// be read byte by byte.
	NodeWalks::preorder(this, [this](Node *n) {
		String prefix;
		for (Node *p = n;; p = p->data.parent) {
			const bool last = p == this || p->data.pos == p->data.parent->data.children.size() - 1;
			prefix = (p == n ? (last ? String(L" \u2516\u2574") : String(L" \u2520\u2574")) : (last ? String("   ") : String(L" \u2503 "))) + prefix;
			if (p == this) {
				break;
			}
		}
		print_line(prefix + String(n->get_name()));
	});
}

String Node::to_string() {
	if (get_script_instance()) {
		bool valid = false;
		String ret = get_script_instance()->to_string(&valid);
		if (valid) {
			return ret;
		}
	}
	return (get_name() ? String(get_name()) + ":" : String("")) + Object::to_string();
}

void Node::set_network_master(int p_peer_id, bool p_recursive) {
	if (!p_recursive) {
		data.network_master = p_peer_id;
		return;
	}
	NodeWalks::preorder(this, [p_peer_id](Node *n) { n->data.network_master = p_peer_id; });
}

Node::Node() {
	orphan_node_count++;
}

Node::~Node() {
	data.grouped.clear();
	data.owned.clear();
	data.children.resize(0);
	_clear_cached_path();
	ERR_FAIL_COND(data.parent);
	orphan_node_count--;
}
