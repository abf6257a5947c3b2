// SceneState::pack: a live node tree into the tables. Names and values are
// interned (each distinct one stored once, ids in order of first use).

#include "scene/resources/packed_scene.h"

#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/object_connection.h"
#include "core/object/script_language.h"
#include "core/templates/local_vector.h"
#include "scene/main/node.h"

namespace {

typedef HashMap<Variant, int, VariantHasher, VariantComparator> VariantMap;

// Whether the packing root marked p_node's sub-scene editable (false for
// no node).
bool _is_editable_instance(const Node *p_owner, const Node *p_node) {
	return p_node && p_owner->is_editable_instance(p_node);
}

// The id a node without a record is named by: its stored path.
int _path_id(Node *p_node, Map<Node *, int> &nodepath_map) {
	const Map<Node *, int>::Element *E = nodepath_map.find(p_node);
	if (E) {
		return E->value() | SceneState::FLAG_PATH_ID;
	}
	const int idx = nodepath_map.size();
	nodepath_map[p_node] = idx;
	return idx | SceneState::FLAG_PATH_ID;
}

// Whether a stored value counts as the property's default.
// Equal by type as well as by value: a value the evaluator calls equal to
// the default but of another type (1.0 against a default of 1) is stored,
// as left out it would come back from the scene as the default's type.
bool _is_default(const Node *p_node, const StringName &p_class, const StringName &p_name, const Variant &p_value) {
	const Variant def = ClassDB::class_get_default_property_value(p_class, p_name);
	if (def.get_type() != Variant::NIL && p_value == def) {
		return true;
	}
	Ref<Script> script = Ref<Script>(Object::cast_to<Script>(p_node->get_script()));
	Variant script_def;
	return script.is_valid() && script->get_property_default_value(p_name, script_def) && p_value == script_def;
}

Node *_common_parent(Node *p_a, Node *p_b) {
	Set<Node *> ancestors;
	for (Node *n = p_a; n; n = n->get_parent()) {
		ancestors.insert(n);
	}
	for (Node *n = p_b; n; n = n->get_parent()) {
		if (ancestors.has(n)) {
			return n;
		}
	}
	return nullptr;
}

// A visit hands the index the node's children get as their parent's, or
// SKIP_SUBTREE to leave them out.
const int SKIP_SUBTREE = -2;

// Both passes walk the tree depth first, a node before its children, on a
// heap stack: a chain tens of thousands of levels deep would run a
// recursive walk off the thread's stack. Each frame reads its child count
// anew, as a loop over the children would.
template <class Visit>
Error _walk(Node *p_root, int p_root_parent, Visit p_visit) {
	struct Frame {
		Node *node;
		int idx; // what the node's visit handed its children
		int next; // the next child to visit
	};
	int idx = 0;
	Error err = p_visit(p_root, p_root_parent, idx);
	if (err || idx == SKIP_SUBTREE) {
		return err;
	}
	LocalVector<Frame> stack;
	stack.push_back({ p_root, idx, 0 });
	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		if (f.next >= f.node->get_child_count()) {
			stack.resize(stack.size() - 1);
			continue;
		}
		Node *child = f.node->get_child(f.next++);
		err = p_visit(child, f.idx, idx);
		if (err) {
			return err;
		}
		if (idx != SKIP_SUBTREE) {
			stack.push_back({ child, idx, 0 });
		}
	}
	return OK;
}

} // namespace

Error SceneState::_parse_node(Node *p_owner, Node *p_node, int p_parent_idx, int &r_idx, Map<StringName, int> &name_map, VariantMap &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map) {
	r_idx = SKIP_SUBTREE;
	if (p_node != p_owner && p_node->get_owner() != p_owner && !_is_editable_instance(p_owner, p_node->get_owner())) {
		return OK;
	}
	if (p_node != p_owner && p_node->get_filename() != String() && _is_editable_instance(p_owner, p_node)) {
		editable_instances.push_back(p_owner->get_path_to(p_node));
	}
	NodeData nd;
	nd.name = _nm_get_string(p_node->get_name(), name_map);
	nd.instance = -1;
	const bool own = p_node == p_owner || (p_node->get_owner() == p_owner && (p_node->get_parent() == p_owner || p_node->get_parent()->get_owner() == p_owner));
	nd.index = own ? -1 : p_node->get_index();

	if (p_node != p_owner && p_node->get_owner() == p_owner && p_node->get_filename() != String()) {
		if (p_node->get_scene_instance_load_placeholder()) {
			nd.instance = _vm_get_variant(p_node->get_filename(), variant_map) | FLAG_PLACEHOLDER_INSTANCE;
		} else {
			Ref<PackedScene> instance = ResourceLoader::load(p_node->get_filename());
			if (instance.is_null()) {
				return ERR_CANT_OPEN;
			}
			nd.instance = _vm_get_variant(instance, variant_map);
		}
	}

	List<PropertyInfo> plist;
	p_node->get_property_list(&plist);
	const StringName type = p_node->get_class();
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		const StringName name = E->get().name;
		const Variant value = p_node->get(name);
		if (_is_default(p_node, type, name, value)) {
			continue;
		}
		NodeData::Property prop;
		prop.name = _nm_get_string(name, name_map);
		prop.value = _vm_get_variant(value, variant_map);
		nd.properties.push_back(prop);
	}

	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		if (E->get().persistent) {
			nd.groups.push_back(_nm_get_string(E->get().name, name_map));
		}
	}

	nd.owner = p_node == p_owner ? -1 : (p_node->get_owner() == p_owner ? 0 : -1);
	nd.type = _nm_get_string(type, name_map);

	int idx = p_parent_idx;
	if (nd.properties.size() || nd.groups.size() || p_node == p_owner || p_node->get_owner() == p_owner) {
		idx = nodes.size();
		node_map[p_node] = idx;
		nd.parent = p_parent_idx != PARENT_NOT_SAVED ? p_parent_idx : _path_id(p_node->get_parent(), nodepath_map);
		nodes.push_back(nd);
	} else {
		idx = PARENT_NOT_SAVED;
	}
	r_idx = idx;
	return OK;
}

Error SceneState::_parse_connections(Node *p_owner, Node *p_node, bool &r_walk_children, Map<StringName, int> &name_map, VariantMap &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map) {
	r_walk_children = false;
	if (p_node != p_owner && p_node->get_owner() && p_node->get_owner() != p_owner && !_is_editable_instance(p_owner, p_node->get_owner())) {
		return OK;
	}
	r_walk_children = true;
	List<MethodInfo> signals;
	p_node->get_signal_list(&signals);
	signals.sort();
	for (List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		List<Object::Connection> conns;
		p_node->get_signal_connection_list(E->get().name, &conns);
		conns.sort();
		for (List<Object::Connection>::Element *F = conns.front(); F; F = F->next()) {
			const Object::Connection &c = F->get();
			if (!(c.flags & CONNECT_PERSIST)) {
				continue;
			}
			Node *target = Object::cast_to<Node>(c.target);
			if (!target) {
				continue;
			}
			const Node *common_parent = _common_parent(target, p_node);
			ERR_CONTINUE(!common_parent);
			ConnectionData cd;
			const Map<Node *, int>::Element *from = node_map.find(p_node);
			cd.from = from ? from->value() : _path_id(p_node, nodepath_map);
			const Map<Node *, int>::Element *to = node_map.find(target);
			cd.to = to ? to->value() : _path_id(target, nodepath_map);
			cd.method = _nm_get_string(c.method, name_map);
			cd.signal = _nm_get_string(c.signal, name_map);
			cd.flags = c.flags;
			for (int i = 0; i < c.binds.size(); i++) {
				cd.binds.push_back(_vm_get_variant(c.binds[i], variant_map));
			}
			connections.push_back(cd);
		}
	}
	return OK;
}

Error SceneState::pack(Node *p_scene) {
	ERR_FAIL_NULL_V(p_scene, ERR_INVALID_PARAMETER);
	clear();
	Map<StringName, int> name_map;
	VariantMap variant_map;
	Map<Node *, int> node_map;
	Map<Node *, int> nodepath_map;

	Error err = _walk(p_scene, -1, [&](Node *p_node, int p_parent_idx, int &r_idx) {
		return _parse_node(p_scene, p_node, p_parent_idx, r_idx, name_map, variant_map, node_map, nodepath_map);
	});
	if (err) {
		clear();
		ERR_FAIL_V(err);
	}
	err = _walk(p_scene, 0, [&](Node *p_node, int, int &r_idx) {
		bool walk_children = false;
		const Error e = _parse_connections(p_scene, p_node, walk_children, name_map, variant_map, node_map, nodepath_map);
		r_idx = walk_children ? 0 : SKIP_SUBTREE;
		return e;
	});
	if (err) {
		clear();
		ERR_FAIL_V(err);
	}

	names.resize(name_map.size());
	for (const Map<StringName, int>::Element *E = name_map.front(); E; E = E->next()) {
		names.write[E->value()] = E->key();
	}
	variants.resize(variant_map.size());
	const Variant *K = nullptr;
	while ((K = variant_map.next(K))) {
		variants.write[variant_map[*K]] = *K;
	}
	node_paths.resize(nodepath_map.size());
	for (const Map<Node *, int>::Element *E = nodepath_map.front(); E; E = E->next()) {
		node_paths.write[E->value()] = p_scene->get_path_to(E->key());
	}
	origin = ORIGIN_GAME;
	return OK;
}
