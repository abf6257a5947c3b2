// Node: duplication, replacement, skipping, and the scene-file and editor
// fields. Copies are built without recursion (a stack of copies under way),
// so a deep subtree costs heap, not stack.

#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "core/object/object_connection.h"
#include "core/object/script_language.h"
#include "core/templates/local_vector.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"
#include "scene/main/node_walk.h"
#include "scene/main/scene_instancing.h"

namespace {

const char *const editor_description_key = "_editor_description_";

// A copy under way: of src, to be added under parent (null for the top) at
// index (-1: wherever it lands) once its own subtree is complete.
// next_child tells how far its children are copied; its hidden roots
// (nodes added by hand below an instanced part) are hidden[hidden_first]
// up to hidden_end of the shared list, copied up to next_hidden.
struct CopyInProgress {
	const Node *src;
	Node *parent; // the parent's copy, or a node inside an instanced copy
	int index;
	Node *copy = nullptr;
	bool instanced = false;
	int next_child = 0;
	uint32_t hidden_first = 0;
	uint32_t hidden_end = 0;
	uint32_t next_hidden = 0;
};

// The reports below return NULL, so they read "Returned: __null".

// The node O is copied into: a placeholder, a fresh instance of O's scene,
// or a new object of O's class. r_instanced tells which.
Node *_new_copy_of(const Node *p_original, int p_flags, bool &r_instanced) {
	QV_REPORTS_AS("_duplicate"); // a step of the copy
	r_instanced = false;
	if (const InstancePlaceholder *ip = Object::cast_to<InstancePlaceholder>(const_cast<Node *>(p_original))) {
		InstancePlaceholder *nip = memnew(InstancePlaceholder);
		nip->set_instance_path(ip->get_instance_path());
		return nip;
	}
	if ((p_flags & Node::DUPLICATE_USE_INSTANCING) && p_original->get_filename() != String()) {
		Ref<Resource> res = SceneInstancing::load(p_original->get_filename());
		ERR_FAIL_COND_V(res.is_null(), NULL);
		Node *node = SceneInstancing::instance(res);
		ERR_FAIL_COND_V(!node, NULL);
		r_instanced = true;
		return node;
	}
	Object *obj = ClassDB::instance(p_original->get_class());
	ERR_FAIL_COND_V(!obj, NULL);
	Node *node = Object::cast_to<Node>(obj);
	if (!node) {
		memdelete(obj);
	}
	ERR_FAIL_COND_V(!node, NULL);
	return node;
}

// A stored value as the copy gets it: deep copies of containers; a
// resource the property must not share is duplicated; any other value of
// such a property is not copied (false).
bool _copied_value(const PropertyInfo &p_info, const Variant &p_value, Variant &r_value) {
	const Variant value = p_value.duplicate(true);
	if (!(p_info.usage & PROPERTY_USAGE_DUPLICATE_UNSHARED)) {
		r_value = value;
		return true;
	}
	Ref<Resource> res = value;
	if (res.is_null()) {
		return false;
	}
	r_value = res->duplicate();
	return true;
}

} // namespace

void Node::_copy_stored_properties(const Node *p_from, Node *p_to, int p_flags) const {
	const StringName script_name = CoreStringNames::get_singleton()->_script;
	if (p_flags & DUPLICATE_SCRIPTS) {
		bool valid = false;
		const Variant script = p_from->get(script_name, &valid);
		if (valid) {
			p_to->set(script_name, script);
		}
	}
	List<PropertyInfo> plist;
	p_from->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE) || E->get().name == script_name) {
			continue;
		}
		Variant value;
		if (_copied_value(E->get(), p_from->get(E->get().name), value)) {
			p_to->set(E->get().name, value);
		}
	}
}

// The copy of a node is made, given its stored values, name and groups,
// then each child in turn is copied whole (its own subtree first) and added
// to it, then the hidden roots; as a recursive copy would, but on a stack
// of its own.
Node *Node::_duplicate(int p_flags) const {
	LocalVector<CopyInProgress> stack;
	LocalVector<const Node *> hidden; // the hidden roots of the copies on the stack
	stack.push_back(CopyInProgress{ this, nullptr, -1 });
	const auto fail = [&stack]() {
		// No copy on the stack is attached yet: each is a top of its own.
		for (uint32_t i = stack.size(); i > 0; i--) {
			if (stack[i - 1].copy) {
				memdelete(stack[i - 1].copy);
			}
		}
		return nullptr;
	};
	while (true) {
		const uint32_t top = stack.size() - 1;
		const Node *original = stack[top].src;
		if (!stack[top].copy) {
			bool instanced = false;
			Node *node = _new_copy_of(original, p_flags, instanced);
			if (!node) {
				return fail();
			}
			stack[top].copy = node;
			stack[top].instanced = instanced;
			stack[top].hidden_first = stack[top].next_hidden = hidden.size();
			if (original->get_filename() != String()) {
				node->set_filename(original->get_filename());
			}

			// The nodes whose stored values travel: the original and, for
			// an instance, the nodes its scene owns; nodes added by hand
			// below the instanced part are copied on their own afterwards.
			LocalVector<const Node *> listed;
			listed.push_back(original);
			if (instanced) {
				for (uint32_t l = 0; l < listed.size(); l++) {
					const Node *n = listed[l];
					for (int i = 0; i < n->get_child_count(); i++) {
						const Node *c = n->get_child(i);
						if (c->get_owner() == original) {
							listed.push_back(c);
						} else if (c->get_parent() != original && c->get_parent()->get_owner() == original && c->get_owner() != c->get_parent()) {
							hidden.push_back(c);
						}
					}
				}
			}
			stack[top].hidden_end = hidden.size();
			for (uint32_t l = 0; l < listed.size(); l++) {
				Node *current_node = node->get_node(original->get_path_to(listed[l]));
				ERR_CONTINUE(!current_node);
				_copy_stored_properties(listed[l], current_node, p_flags);
			}
			if (original->get_name() != StringName()) {
				node->set_name(original->get_name());
			}
			if (p_flags & DUPLICATE_GROUPS) {
				List<GroupInfo> gi;
				original->get_groups(&gi);
				for (List<GroupInfo>::Element *E = gi.front(); E; E = E->next()) {
					node->add_to_group(E->get().name, E->get().persistent);
				}
			}
		}

		// The next child to copy, then the next hidden root.
		CopyInProgress &job = stack[top];
		const Node *next = nullptr;
		Node *next_parent = job.copy;
		int next_index = -1;
		while (!next && job.next_child < original->get_child_count()) {
			const int i = job.next_child++;
			const Node *c = original->get_child(i);
			if (c->data.created_by_parent || (job.instanced && c->get_owner() == original)) {
				continue;
			}
			next = c;
			next_index = i;
		}
		if (!next && job.next_hidden < job.hidden_end) {
			next = hidden[job.next_hidden++];
			next_parent = job.copy->get_node(original->get_path_to(next->get_parent()));
			if (!next_parent) {
				return fail();
			}
			next_index = next->get_position_in_parent();
		}
		if (next) {
			stack.push_back(CopyInProgress{ next, next_parent, next_index });
			continue;
		}

		// Complete: it joins its parent.
		Node *copy = job.copy;
		Node *parent = job.parent;
		const int index = job.index;
		hidden.resize(job.hidden_first);
		stack.resize(top);
		if (!parent) {
			return copy;
		}
		parent->add_child(copy);
		if (index >= 0 && index < parent->get_child_count() - 1) {
			parent->move_child(copy, index);
		}
	}
}

void Node::_duplicate_signals(const Node *p_original, Node *p_copy) const {
	LocalVector<const Node *> queue;
	queue.push_back(p_original);
	for (uint32_t q = 0; q < queue.size(); q++) {
		const Node *n = queue[q];
		for (int i = 0; i < n->get_child_count(); i++) {
			queue.push_back(n->get_child(i));
		}
		List<Connection> conns;
		n->get_all_signal_connections(&conns);
		for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
			const Connection &c = E->get();
			if (!(c.flags & CONNECT_PERSIST)) {
				continue;
			}
			// get_node reports a missing emitter copy; its connections are skipped.
			Node *copy = p_copy->get_node(p_original->get_path_to(n));
			if (!copy) {
				continue;
			}
			Node *target = Object::cast_to<Node>(c.target);
			if (!target) {
				continue;
			}
			// A target inside the copied subtree maps to its copy; one
			// outside it (the parentless copy has no such node) stays the
			// same node.
			Node *copy_target = p_copy->get_node_or_null(p_original->get_path_to(target));
			if (!copy_target) {
				copy_target = target;
			}
			if (!copy->is_connected(c.signal, copy_target, c.method)) {
				copy->connect(c.signal, copy_target, c.method, c.binds, c.flags);
			}
		}
	}
}

Node *Node::duplicate(int p_flags) const {
	Node *dupe = _duplicate(p_flags);
	if (dupe && (p_flags & DUPLICATE_SIGNALS)) {
		_duplicate_signals(this, dupe);
	}
	return dupe;
}

void Node::replace_by(Node *p_node, bool p_keep_data) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND(p_node->data.parent);

	List<Node *> owned = data.owned;
	Node *owner = data.owner == this ? p_node : data.owner;

	List<Pair<StringName, Variant>> stored;
	if (p_keep_data) {
		List<PropertyInfo> plist;
		get_property_list(&plist);
		for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
			if (E->get().usage & PROPERTY_USAGE_STORAGE) {
				stored.push_back(Pair<StringName, Variant>(E->get().name, get(E->get().name)));
			}
		}
		List<GroupInfo> groups;
		get_groups(&groups);
		for (List<GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
			p_node->add_to_group(E->get().name, E->get().persistent);
		}
	}

	// Saved connections into this node move to the new one where it can take them.
	List<Connection> incoming;
	get_incoming_connections(&incoming);
	for (List<Connection>::Element *E = incoming.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (!(c.flags & CONNECT_PERSIST)) {
			continue;
		}
		c.source->disconnect(c.signal, this, c.method);
		Ref<Script> script = Ref<Script>(Object::cast_to<Script>(p_node->get_script()));
		const bool valid = p_node->has_method(c.method) || script.is_null() || script->has_method(c.method);
		ERR_CONTINUE(!valid);
		c.source->connect(c.signal, p_node, c.method, c.binds, c.flags);
	}

	LocalVector<Node *> owned_by_owner;
	if (data.owner) {
		NodeWalks::preorder(this, [&](Node *n) {
			if (n != this && n->data.owner == data.owner) {
				owned_by_owner.push_back(n);
			}
		});
	}

	Node *parent = data.parent;
	if (parent) {
		const int pos = data.pos;
		parent->remove_child(this);
		parent->add_child(p_node);
		parent->move_child(p_node, pos);
	}
	while (get_child_count()) {
		Node *child = get_child(0);
		remove_child(child);
		if (!child->data.created_by_parent) {
			p_node->add_child(child); // a child made by this node's constructor stays detached
		}
	}

	p_node->set_owner(owner);
	for (List<Node *>::Element *E = owned.front(); E; E = E->next()) {
		E->get()->set_owner(p_node);
	}
	for (uint32_t i = 0; i < owned_by_owner.size(); i++) {
		owned_by_owner[i]->set_owner(owner);
	}
	p_node->set_filename(get_filename());
	for (List<Pair<StringName, Variant>>::Element *E = stored.front(); E; E = E->next()) {
		p_node->set(E->get().first, E->get().second);
	}
}

void Node::remove_and_skip() {
	ERR_FAIL_COND(!data.parent);
	Node *new_owner = get_owner();
	List<Node *> to_move;
	while (true) {
		Node *owned_child = nullptr;
		for (int i = 0; i < get_child_count(); i++) {
			if (get_child(i)->get_owner()) {
				owned_child = get_child(i);
				break;
			}
		}
		if (!owned_child) {
			break;
		}
		remove_child(owned_child);
		owned_child->_propagate_replace_owner(this, nullptr);
		to_move.push_back(owned_child);
	}
	for (List<Node *>::Element *E = to_move.front(); E; E = E->next()) {
		data.parent->add_child(E->get());
		E->get()->_propagate_replace_owner(nullptr, new_owner);
	}
	data.parent->remove_child(this);
}

void Node::set_editable_instance(Node *p_node, bool p_editable) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND(!is_a_parent_of(p_node));
	const NodePath np = get_path_to(p_node);
	const int at = data.editable_instances.find(np);
	if (!p_editable) {
		if (at >= 0) {
			data.editable_instances.remove(at);
		}
		p_node->data.display_folded = false; // a closed sub-scene is shown unfolded again
	} else if (at < 0) {
		data.editable_instances.push_back(np);
	}
}

bool Node::is_editable_instance(const Node *p_node) const {
	if (!p_node) {
		return false;
	}
	ERR_FAIL_COND_V(!is_a_parent_of(p_node), false);
	return data.editable_instances.find(get_path_to(p_node)) >= 0;
}

void Node::set_editor_description(const String &p_editor_description) {
	set_meta(editor_description_key, p_editor_description);
}

String Node::get_editor_description() const {
	return has_meta(editor_description_key) ? String(get_meta(editor_description_key)) : String();
}

String Node::get_configuration_warning() const {
	ScriptInstance *si = get_script_instance();
	if (si && si->get_script().is_valid() && si->get_script()->is_tool() && si->has_method("_get_configuration_warning")) {
		return si->call("_get_configuration_warning");
	}
	return String();
}
