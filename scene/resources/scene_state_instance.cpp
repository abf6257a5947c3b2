// SceneState::instance and PackedScene: building a node tree from the
// records. The ids the build would use unchecked are checked before it
// starts (_check_ids); the parent, property, group, owner and connection
// ids are checked in their record's own step, so the reports of earlier
// records (a replaced class) come before the refusal of a later one, and
// what was built up to the refusal is freed.

#include "scene/resources/packed_scene.h"

#include "core/base/native_stack.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"

namespace {

// The states being instanced on this thread, outermost first: a state met
// again is a scene that instances itself.
thread_local Vector<const SceneState *> instancing_stack;

struct InstancingEntry {
	bool entered = false;
	explicit InstancingEntry(const SceneState *p_state) {
		for (int i = 0; i < instancing_stack.size(); i++) {
			ERR_FAIL_COND_MSG(instancing_stack[i] == p_state, "A scene instances itself (directly or through its sub-scenes); refused.");
		}
		// Each level is native stack: a file from outside could nest its
		// sub-scenes until the thread runs off its stack.
		ERR_FAIL_COND_MSG(instancing_stack.size() >= SceneState::MAX_INSTANCE_DEPTH, "Sub-scenes nest more than " + itos(SceneState::MAX_INSTANCE_DEPTH) + " deep; refused.");
		char probe;
		ERR_FAIL_COND_MSG(uintptr_t(&probe) < native_stack_floor(), "Sub-scenes nest too deep for this thread's stack (" + itos(instancing_stack.size()) + " levels); refused.");
		instancing_stack.push_back(p_state);
		entered = true;
	}
	~InstancingEntry() {
		if (entered) {
			instancing_stack.resize(instancing_stack.size() - 1);
		}
	}
};

// The class of a node made in place of one whose class cannot be created:
// the 2D, 3D or GUI base its parent has, else a plain Node.
StringName _replacement_class(const Node *p_parent) {
	static const char *const bases[] = { "Spatial", "Control", "Node2D" };
	if (p_parent) {
		for (const char *base : bases) {
			if (ClassDB::class_exists(base) && ClassDB::is_parent_class(p_parent->get_class_name(), base)) {
				return base;
			}
		}
	}
	return "Node";
}

} // namespace

bool SceneState::_check_ids() const {
	QV_REPORTS_AS("instance"); // instancing's checks, made before it builds anything
	const int nc = nodes.size();
	const int sname_count = names.size();
	const int prop_count = variants.size();
	const int path_count = node_paths.size();
	if (base_scene >= 0) {
		ERR_FAIL_INDEX_V(base_scene, prop_count, false);
	}
	// A root that names no class must come from a scene: nothing else can
	// make it, and every later step needs it.
	if (nc > 0 && base_scene < 0 && nodes[0].type == TYPE_FROM_INSTANCE && nodes[0].instance < 0) {
		ERR_FAIL_V_MSG(false, "The scene's root node has no type and is not instanced from another scene; refused.");
	}
	for (int i = 0; i < nc; i++) {
		const NodeData &n = nodes[i];
		if (n.type != TYPE_FROM_INSTANCE) {
			ERR_FAIL_INDEX_V(n.type, sname_count, false);
		}
		ERR_FAIL_INDEX_V(n.name, sname_count, false);
		if (n.instance >= 0) {
			ERR_FAIL_INDEX_V(n.instance & FLAG_MASK, prop_count, false);
		}
		// A negative parent other than -1 (the root's, refused in the
		// build's parent step) would be read as a path id far past the
		// stored paths.
		if (n.parent != -1) {
			ERR_FAIL_COND_V(i > 0 && n.parent < 0, false);
		}
		if (i > 0 && n.parent >= 0 && (n.parent & FLAG_PATH_ID)) {
			ERR_FAIL_INDEX_V(n.parent & FLAG_MASK, path_count, false);
		}
		if (n.owner >= 0 && (n.owner & FLAG_PATH_ID)) {
			ERR_FAIL_INDEX_V(n.owner & FLAG_MASK, path_count, false);
		}
	}
	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &c = connections[i];
		if (c.from & FLAG_PATH_ID) {
			ERR_FAIL_INDEX_V(c.from & FLAG_MASK, path_count, false);
		}
		if (c.to & FLAG_PATH_ID) {
			ERR_FAIL_INDEX_V(c.to & FLAG_MASK, path_count, false);
		}
		ERR_FAIL_INDEX_V(c.signal, sname_count, false);
		ERR_FAIL_INDEX_V(c.method, sname_count, false);
		for (int j = 0; j < c.binds.size(); j++) {
			ERR_FAIL_INDEX_V(c.binds[j], prop_count, false);
		}
	}
	return true;
}

namespace {

// The working data of one instancing call.
struct Build {
	const Vector<NodePath> &node_paths;
	Vector<Node *> slots; // per record: the node built for it, or null
	Vector<Node *> path_nodes; // per stored path: the node it resolved to, once found
	List<Node *> strays; // built nodes whose parent was not found

	explicit Build(const Vector<NodePath> &p_paths) :
			node_paths(p_paths) {}

	// The node an id names. A stored path is resolved from slot 0 once; a
	// miss is not remembered, since a later record may create the node.
	Node *resolve(int p_id) {
		const int idx = p_id & SceneState::FLAG_MASK;
		if (!(p_id & SceneState::FLAG_PATH_ID)) {
			return slots[idx];
		}
		if (!path_nodes[idx] && slots[0]) {
			path_nodes.write[idx] = slots[0]->get_node_or_null(node_paths[idx]);
		}
		return path_nodes[idx];
	}
	// Frees what was built after a failure: the nodes without a parent
	// (the root and the strays) with everything below them.
	void discard() {
		Vector<Node *> tops;
		for (int i = 0; i < slots.size(); i++) {
			if (slots[i] && !slots[i]->get_parent()) {
				tops.push_back(slots[i]);
			}
		}
		for (List<Node *>::Element *E = strays.front(); E; E = E->next()) {
			if (tops.find(E->get()) == -1) {
				tops.push_back(E->get());
			}
		}
		for (int i = 0; i < tops.size(); i++) {
			memdelete(tops[i]);
		}
	}
};

} // namespace

Node *SceneState::instance(GenEditState p_edit_state) const {
	const int nc = nodes.size();
	ERR_FAIL_COND_V(nc == 0, NULL);
	if (!_check_ids()) {
		return nullptr;
	}
	InstancingEntry entry(this);
	if (!entry.entered) {
		return nullptr;
	}
	const bool safe = _instances_safely();
	const StringName script_name = "script";

	Build b(node_paths);
	b.slots.resize(nc);
	b.path_nodes.resize(node_paths.size());
	for (int i = 0; i < nc; i++) {
		b.slots.write[i] = nullptr;
	}
	for (int i = 0; i < node_paths.size(); i++) {
		b.path_nodes.write[i] = nullptr;
	}
	Map<Ref<Resource>, Ref<Resource>> resources_local_to_scene;
	const int sname_count = names.size();
	const int prop_count = variants.size();

// An index a step checks: out of range, m_free (the step's node while
// nothing else holds it, else null) and what was built so far are freed.
#define CHECK_STEP_INDEX(m_id, m_size, m_id_text, m_size_text, m_free)                                   \
	do {                                                                                                  \
		if (unlikely((m_id) < 0 || (m_id) >= (m_size))) {                                                 \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_id, m_size, m_id_text, m_size_text); \
			Node *to_free = (m_free);                                                                     \
			if (to_free) {                                                                                \
				memdelete(to_free);                                                                       \
			}                                                                                             \
			b.discard();                                                                                  \
			return nullptr;                                                                               \
		}                                                                                                 \
	} while (0)

	for (int i = 0; i < nc; i++) {
		const NodeData &n = nodes[i];
		Node *node = nullptr;
		if (i == 0 && n.parent != -1) {
			ERR_PRINT("Condition \"n.parent != -1\" is true. Returned: nullptr");
			return nullptr;
		}
		if (i > 0 && n.parent == -1) {
			ERR_PRINT("Condition \"n.parent == -1\" is true. Returned: __null");
			b.discard();
			return nullptr;
		}
		if (i > 0 && !(n.parent & FLAG_PATH_ID)) {
			CHECK_STEP_INDEX(n.parent & FLAG_MASK, nc, "n.parent &FLAG_MASK", "nc", nullptr);
		}
		Node *parent = i > 0 ? b.resolve(n.parent) : nullptr;
		Ref<PackedScene> sdata;

		if (i == 0 && base_scene >= 0) {
			sdata = variants[base_scene];
			if (!sdata.is_valid()) {
				ERR_PRINT("Condition \"!sdata.is_valid()\" is true. Returned: __null");
				b.discard();
				return nullptr;
			}
			node = sdata->instance(PackedScene::GEN_EDIT_STATE_DISABLED);
		} else if (n.instance >= 0 && (n.instance & FLAG_PLACEHOLDER_INSTANCE)) {
			// Stands for the sub-scene until asked to load it.
			InstancePlaceholder *ip = memnew(InstancePlaceholder);
			ip->set_instance_path(variants[n.instance & FLAG_MASK]);
			ip->set_scene_instance_load_placeholder(true);
			node = ip;
		} else if (n.instance >= 0) {
			sdata = variants[n.instance & FLAG_MASK];
			if (!sdata.is_valid()) {
				ERR_PRINT("Condition \"!sdata.is_valid()\" is true. Returned: __null");
				b.discard();
				return nullptr;
			}
			node = sdata->instance(PackedScene::GEN_EDIT_STATE_DISABLED);
		} else if (n.type == TYPE_FROM_INSTANCE) {
			if (parent) {
				const StringName name = names[n.name];
				for (int c = 0; c < parent->get_child_count(); c++) {
					if (parent->get_child(c)->get_name() == name) {
						node = parent->get_child(c);
						break;
					}
				}
			}
			if (!node) {
				continue; // no such node: the record is dropped
			}
		} else {
			const StringName type = names[n.type];
			Object *obj = ClassDB::is_class_enabled(type) ? ClassDB::instance(type) : nullptr;
			node = Object::cast_to<Node>(obj);
			if (!node) {
				if (obj) {
					memdelete(obj);
				}
				WARN_PRINT(String("Warning node of type ") + type + " does not exist.");
				const Node *raw_parent = n.parent >= 0 && !(n.parent & FLAG_PATH_ID) ? b.slots[n.parent & FLAG_MASK] : nullptr;
				node = Object::cast_to<Node>(ClassDB::instance(_replacement_class(raw_parent)));
			}
		}
		if (!node) {
			ERR_PRINT("Condition \"!node\" is true. Returned: __null");
			b.discard();
			return nullptr;
		}
		// Every negative instance is none: a node found among its parent's
		// children under any of them is already in place, and attaching it
		// again would give it a second parent.
		const bool existing = n.type == TYPE_FROM_INSTANCE && n.instance < 0 && i > 0;

		for (int j = 0; j < n.properties.size(); j++) {
			const NodeData::Property *nprops = n.properties.ptr();
			CHECK_STEP_INDEX(nprops[j].name, sname_count, "nprops[j].name", "sname_count", existing ? nullptr : node);
			CHECK_STEP_INDEX(nprops[j].value, prop_count, "nprops[j].value", "prop_count", existing ? nullptr : node);
			const StringName &pname = names[n.properties[j].name];
			if (pname == script_name) {
				if (safe) {
					continue; // a file from outside the game attaches no code
				}
				List<Pair<StringName, Variant>> old_state;
				if (node->get_script_instance()) {
					node->get_script_instance()->get_property_state(old_state);
				}
				node->set(pname, variants[n.properties[j].value]);
				for (List<Pair<StringName, Variant>>::Element *E = old_state.front(); E; E = E->next()) {
					node->set(E->get().first, E->get().second);
				}
				continue;
			}
			Variant value = variants[n.properties[j].value];
			if (value.get_type() == Variant::OBJECT) {
				Ref<Resource> res = value;
				if (res.is_valid() && res->is_local_to_scene()) {
					const Map<Ref<Resource>, Ref<Resource>>::Element *E = resources_local_to_scene.find(res);
					if (E) {
						value = E->value();
					} else {
						Node *scene_root = i == 0 ? node : b.slots[0];
						Ref<Resource> local_dupe = res->duplicate_for_local_scene(scene_root, resources_local_to_scene);
						resources_local_to_scene[res] = local_dupe;
						value = local_dupe;
					}
				}
			}
			node->set(pname, value);
		}
		for (int j = 0; j < n.groups.size(); j++) {
			CHECK_STEP_INDEX(n.groups[j], sname_count, "n.groups[j]", "sname_count", existing ? nullptr : node);
			node->add_to_group(names[n.groups[j]], true);
		}

		if (!existing) {
			if (i == 0) {
				node->_set_name_nocheck(names[n.name]);
			} else if (parent) {
				parent->_attach_child(node, names[n.name]);
				if (n.index >= 0 && n.index < parent->get_child_count() - 1) {
					parent->move_child(node, n.index);
				}
			} else {
				b.strays.push_back(node);
			}
		}
		if (n.owner >= 0) {
			if (!(n.owner & FLAG_PATH_ID)) {
				// By now only the root is held by nothing: the others hang
				// below it, below a stray or are strays.
				CHECK_STEP_INDEX(n.owner & FLAG_MASK, nc, "n.owner &FLAG_MASK", "nc", i == 0 ? node : nullptr);
			}
			Node *owner = b.resolve(n.owner);
			if (owner && node->get_owner() != owner) {
				node->_set_owner_nocheck(owner);
			}
		}
		b.slots.write[i] = node;
	}

	for (Map<Ref<Resource>, Ref<Resource>>::Element *E = resources_local_to_scene.front(); E; E = E->next()) {
		E->value()->setup_local_to_scene();
	}

	if (!safe) {
		for (int i = 0; i < connections.size(); i++) {
			const ConnectionData &c = connections[i];
			if (!(c.from & FLAG_PATH_ID)) {
				CHECK_STEP_INDEX(c.from & FLAG_MASK, nc, "c.from &FLAG_MASK", "nc", nullptr);
			}
			if (!(c.to & FLAG_PATH_ID)) {
				CHECK_STEP_INDEX(c.to & FLAG_MASK, nc, "c.to &FLAG_MASK", "nc", nullptr);
			}
			Node *cfrom = b.resolve(c.from);
			Node *cto = b.resolve(c.to);
			if (!cfrom || !cto) {
				continue;
			}
			Vector<Variant> binds;
			for (int j = 0; j < c.binds.size(); j++) {
				binds.push_back(variants[c.binds[j]]);
			}
			cfrom->connect(names[c.signal], cto, names[c.method], binds, CONNECT_PERSIST | c.flags);
		}
	}

#undef CHECK_STEP_INDEX

	for (List<Node *>::Element *E = b.strays.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	Node *root = b.slots[0];
	for (int i = 0; i < editable_instances.size(); i++) {
		Node *ei = root->get_node_or_null(editable_instances[i]);
		if (ei) {
			root->set_editable_instance(ei, true);
		}
	}
	return root;
}

/* PackedScene */

Node *PackedScene::instance(GenEditState p_edit_state) const {
	ERR_FAIL_COND_V(p_edit_state != GEN_EDIT_STATE_DISABLED, NULL);
	Node *s = state->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	if (!s) {
		return nullptr;
	}
	if (get_path() != "" && get_path().find("::") == -1) {
		s->set_filename(get_path());
	}
	s->notification(Node::NOTIFICATION_INSTANCED);
	return s;
}

Error PackedScene::pack(Node *p_scene) {
	return state->pack(p_scene);
}

void PackedScene::set_path(const String &p_path, bool p_take_over) {
	state->set_path(p_path);
	Resource::set_path(p_path, p_take_over);
}

void PackedScene::_copied_to(Resource *p_copy) const {
	PackedScene *copy = Object::cast_to<PackedScene>(p_copy);
	if (copy) {
		copy->state->take_origin_of(*state);
	}
}

void PackedScene::_bind_methods() {
	ClassDB::bind_method("pack", &PackedScene::pack);
	ClassDB::bind_method("instance", &PackedScene::instance, GEN_EDIT_STATE_DISABLED);
	ClassDB::bind_method("can_instance", &PackedScene::can_instance);
	ClassDB::bind_method("_set_bundled_scene", &PackedScene::_set_bundled_scene);
	ClassDB::bind_method("_get_bundled_scene", &PackedScene::_get_bundled_scene);
	ClassDB::bind_method("get_state", &PackedScene::get_state);
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "_bundled"), "_set_bundled_scene", "_get_bundled_scene");
	BIND_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_CONSTANT(GEN_EDIT_STATE_MAIN);
}

PackedScene::PackedScene() {
	state.instance();
}
