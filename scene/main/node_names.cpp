// Node names and node paths: renaming, the two schemes that make a child's
// name unique (machine names "@name@N", readable numbered names), path
// resolution, building and the mask searches.

#include "scene/main/node.h"

#include "core/base/safe_refcount.h"
#include "core/config/project_settings.h"
#include "core/object/resource.h"
#include "core/templates/set.h"
#include "scene/main/node_walk.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_string_names.h"

// set_name splits this list at its spaces and removes each entry from the name, so "a.b/c" becomes
// "abc". The space is only the divider here; spaces in names are kept.
String Node::invalid_character = ". : @ / \"";

// Numbers machine-made names; 0 until the scene classes are registered.
static SafeRefCount node_hrcr_count;

// The count starts at 1 and is raised before it is read, so the first machine name gets number 2.
// Until this has run, _validate_child_name fails where it would have to make such a name.
void Node::init_node_hrcr() {
	node_hrcr_count.init(1);
}

// Takes the name as given: no characters removed, no check against the siblings, no "renamed"
// signal. The caller has to pass a name that is already valid and unique.
void Node::_set_name_nocheck(const StringName &p_name) {
	data.name = p_name;
	propagate_notification(NOTIFICATION_PATH_CHANGED);
}

void Node::set_name(const String &p_name) {
	String name = p_name;
	const Vector<String> chars = invalid_character.split(" ");
	for (int i = 0; i < chars.size(); i++) {
		name = name.replace(chars[i], "");
	}
	// A name made only of forbidden characters, such as "@/", is empty by now; the node then keeps
	// its old name.
	ERR_FAIL_COND(name == "");
	data.name = name;
	// The parent may change the name once more when a sibling already has it, so this comes before
	// the notification and the signal, whose receivers then see the final name.
	if (data.parent) {
		data.parent->_validate_child_name(this);
	}
	propagate_notification(NOTIFICATION_PATH_CHANGED);
	if (data.inside_tree) {
		emit_signal("renamed", nullptr, 0);
		data.tree->node_renamed(this);
		data.tree->tree_changed();
	}
}

// p_child is skipped because it may already be in the child list and would otherwise clash with
// itself.
bool Node::_name_taken(const Node *p_child, const StringName &p_name) const {
	for (int i = 0; i < data.children.size(); i++) {
		const Node *c = data.children[i];
		if (c != p_child && c->data.name == p_name) {
			return true;
		}
	}
	return false;
}

// Writes the result straight into the child and notifies nobody; that is left to the caller, as
// set_name does after this returns.
void Node::_validate_child_name(Node *p_child, bool p_readable) {
	if (p_readable) {
		String name = p_child->data.name;
		_generate_readable_name(p_child, name);
		p_child->data.name = name;
		return;
	}
	if (p_child->data.name != StringName() && !_name_taken(p_child, p_child->data.name)) {
		return;
	}
	// ref() fails while the count is 0, and the name then stays as it was. Otherwise it raises the
	// count: a second "Enemy" with the count at 6 becomes "@Enemy@7".
	ERR_FAIL_COND(!node_hrcr_count.ref());
	p_child->data.name = "@" + String(p_child->data.name) + "@" + itos(node_hrcr_count.get());
}

// The number at the end of a name, increased by one as decimal text
// ("009" -> "010", "99" -> "100").
static String _increase_numeric_string(const String &p_text) {
	// Expects digits only. Working on the text keeps leading zeros and cannot overflow, however
	// long the number is.
	String s = p_text;
	CharType *c = s.ptrw();
	bool carry = true;
	for (int i = s.length() - 1; i >= 0 && carry; i--) {
		if (c[i] == '9') {
			c[i] = '0';
		} else {
			c[i] = c[i] + 1;
			carry = false;
		}
	}
	// A carry left over means that each digit was a nine and is now a zero, so the number grows by
	// one place.
	return carry ? "1" + s : s;
}

// Without project settings each lookup gives 0, which the callers take as no separator and the
// class name's own casing.
static int _setting(const char *p_name) {
	return ProjectSettings::get_singleton() ? int(ProjectSettings::get_singleton()->get(p_name)) : 0;
}

static String _name_separator() {
	switch (_setting("node/name_num_separator")) {
		case 0:
			return "";
		case 2:
			return "_";
		case 3:
			return "-";
		default:
			return " ";
	}
}

void Node::_generate_readable_name(Node *p_child, String &r_name) const {
	// A nameless child is named after its class: "KinematicBody" stays so by default, becomes
	// "kinematicBody" with casing 1 and "kinematic_body" with casing 2.
	if (r_name == "") {
		r_name = p_child->get_class();
		switch (_setting("node/name_casing")) {
			case 1:
				r_name = r_name.substr(0, 1).to_lower() + r_name.substr(1, r_name.length() - 1);
				break;
			case 2:
				r_name = r_name.camelcase_to_underscore(true);
				break;
			default:
				break;
		}
	}
	if (!_name_taken(p_child, r_name)) {
		return;
	}
	int digits = 0;
	// The length check stops the count on a name that is all digits, which leaves an empty stem.
	while (digits < r_name.length() && r_name[r_name.length() - 1 - digits] >= '0' && r_name[r_name.length() - 1 - digits] <= '9') {
		digits++;
	}
	String nums = r_name.substr(r_name.length() - digits, digits);
	String stem = r_name.substr(0, r_name.length() - digits);
	const String sep = _name_separator();
	// Trailing digits count as a number only when the separator stands before them. With "_", a
	// taken "Level3" is kept whole and leads to "Level3_2", while "Level_3" leads to "Level_4".
	// With no separator, "Level3" leads to "Level4".
	if (nums == "" || (sep != "" && !stem.ends_with(sep))) {
		nums = "";
		stem = r_name;
	}
	while (true) {
		const String candidate = stem + nums;
		if (!_name_taken(p_child, candidate)) {
			r_name = candidate;
			return;
		}
		// Reached at most once, as nums is never empty again, so the separator is added a single
		// time. Numbering starts at 2 because the unnumbered sibling counts as the first.
		if (nums == "") {
			nums = "2";
			stem += sep;
		} else {
			nums = _increase_numeric_string(nums);
		}
	}
}

Node *Node::get_node_or_null(const NodePath &p_path) const {
	if (p_path.is_empty()) {
		return nullptr;
	}
	ERR_FAIL_COND_V(!data.inside_tree && p_path.is_absolute(), NULL); // NULL: its report quotes the value as "__null"
	const Node *current = nullptr;
	const Node *root = nullptr;
	if (!p_path.is_absolute()) {
		current = this;
	} else {
		// current stays null here, so the first name of an absolute path has to match the topmost
		// node itself: "/root/Main" checks "root" before looking for the child "Main".
		root = this;
		while (root->data.parent) {
			root = root->data.parent;
		}
	}
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	for (int i = 0; i < p_path.get_name_count(); i++) {
		const StringName name = p_path.get_name(i);
		if (name == sn->dot) {
			continue; // the current node stays, also none before an absolute path's first name
		}
		const Node *next = nullptr;
		if (name == sn->doubledot) {
			// Going above the topmost node, or starting an absolute path with "..", gives null and
			// ends the search.
			next = current ? current->data.parent : nullptr;
		} else if (!current) {
			next = name == root->get_name() ? root : nullptr;
		} else {
			for (int j = 0; j < current->data.children.size(); j++) {
				if (current->data.children[j]->data.name == name) {
					next = current->data.children[j];
					break;
				}
			}
		}
		if (!next) {
			return nullptr;
		}
		current = next;
	}
	return const_cast<Node *>(current);
}

Node *Node::get_node(const NodePath &p_path) const {
	Node *node = get_node_or_null(p_path);
	// NULL: the report reads "Returned: __null", as scripts' logs expect.
	ERR_FAIL_COND_V(!node, NULL);
	return node;
}

// A missing node is not reported, unlike in get_node, but an absolute path asked of a node outside
// the tree still is.
bool Node::has_node(const NodePath &p_path) const {
	return get_node_or_null(p_path) != nullptr;
}

NodePath Node::get_path() const {
	ERR_FAIL_COND_V(!is_inside_tree(), NodePath());
	// The cached path holds the names of all ancestors too, so it is out of date once any of them
	// is renamed or moved.
	if (data.cached_path) {
		return *data.cached_path;
	}
	Vector<StringName> path;
	for (const Node *n = this; n; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	path.invert();
	data.cached_path = memnew(NodePath(path, Vector<StringName>(), true));
	return *data.cached_path;
}

NodePath Node::get_path_to(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, NodePath());
	if (this == p_node) {
		return NodePath(".");
	}
	// Holds this node as well as its ancestors, so a path to a node further down needs no "..".
	Set<const Node *> visited;
	for (const Node *n = this; n; n = n->data.parent) {
		visited.insert(n);
	}
	const Node *common_parent = p_node;
	while (common_parent && !visited.has(common_parent)) {
		common_parent = common_parent->data.parent;
	}
	// Nodes in separate trees share no ancestor, so no relative path exists between them.
	ERR_FAIL_COND_V(!common_parent, NodePath());
	Vector<StringName> path;
	for (const Node *n = p_node; n != common_parent; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	const StringName up = SceneStringNames::get_singleton()->doubledot;
	// The steps up are added last because the list is reversed below. From A/B to C/D under one
	// parent it reads D, C, "..", ".." and turns into "../../C/D".
	for (const Node *n = this; n != common_parent; n = n->data.parent) {
		path.push_back(up);
	}
	path.invert();
	return NodePath(path, Vector<StringName>(), false);
}

Node *Node::find_node(const String &p_mask, bool p_recursive, bool p_owned) const {
	Node *found = nullptr;
	Node *self = const_cast<Node *>(this);
	// Returning false only skips a node's children; the walk itself cannot be stopped. Once a
	// match is found, the remaining visits therefore return at once, which keeps the first match
	// in pre-order.
	NodeWalks::walk(self, false, [&](Node *n) {
		if (found) {
			return false;
		}
		if (n == self) {
			return true;
		}
		if (p_owned && !n->data.owner) {
			return false;
		}
		if (n->get_name() != StringName() && p_mask != "" && String(n->get_name()).match(p_mask)) {
			found = n;
			return false;
		}
		// Without p_recursive no child is entered, so only the direct children are compared.
		return p_recursive;
	},
			[](Node *) {});
	return found;
}

void Node::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	static const StringName get_node_name = "get_node";
	static const StringName has_node_name = "has_node";
	if ((p_function == get_node_name || p_function == has_node_name) && p_idx == 0) {
		// Pre-order; a node without owner hides its whole branch.
		Node *self = const_cast<Node *>(this);
		NodeWalks::walk(self, false, [&](Node *n) {
			if (n != self && !n->data.owner) {
				return false;
			}
			r_options->push_back("\"" + String(get_path_to(n)) + "\"");
			return true;
		},
				[](Node *) {});
	}
	Object::get_argument_options(p_function, p_idx, r_options);
}

Node *Node::find_parent(const String &p_mask) const {
	for (Node *p = data.parent; p; p = p->data.parent) {
		if (p->get_name() != StringName() && p_mask != "" && String(p->get_name()).match(p_mask)) {
			return p;
		}
	}
	return nullptr;
}

Node *Node::get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftover_subpath, bool p_last_is_property) const {
	Node *node = get_node(p_path);
	r_res = Ref<Resource>();
	r_leftover_subpath = Vector<StringName>();
	if (!node) {
		return nullptr;
	}
	const int count = p_path.get_subname_count();
	int j = 0;
	// Resources reached through the subnames; the first value that is no
	// resource names a property, and it and the rest are left over.
	for (; j < count - (p_last_is_property ? 1 : 0); j++) {
		// The first subname is read from the node, later ones from the resource found just before.
		// r_res is set whenever j is above 0, since the loop ends at the first value that is no
		// resource.
		const Variant value = j == 0 ? node->get(p_path.get_subname(j)) : r_res->get(p_path.get_subname(j));
		if (value.get_type() == Variant::NIL) {
			return nullptr;
		}
		Ref<Resource> res = value;
		if (res.is_null()) {
			break;
		}
		r_res = res;
	}
	// For "Sprite:texture:size" r_res is the texture and "size" is left over. With
	// p_last_is_property the last subname is never read and is left over even if it names a
	// resource.
	for (; j < count; j++) {
		r_leftover_subpath.push_back(p_path.get_subname(j));
	}
	return node;
}

bool Node::has_node_and_resource(const NodePath &p_path) const {
	// Checked first without a report, because get_node_and_resource goes through get_node, which
	// reports a missing node as an error.
	if (!get_node_or_null(p_path)) {
		return false;
	}
	Ref<Resource> res;
	Vector<StringName> leftover;
	return get_node_and_resource(p_path, res, leftover, false) != nullptr;
}

Array Node::_get_node_and_resource(const NodePath &p_path) {
	Ref<Resource> res;
	Vector<StringName> leftover;
	Node *node = get_node_and_resource(p_path, res, leftover, false);
	// The array has three entries in every case: node, resource and leftover subpath, with a nil
	// Variant for a missing node or resource.
	Array result;
	result.push_back(node ? Variant(node) : Variant());
	result.push_back(res.is_valid() ? Variant(res) : Variant());
	result.push_back(NodePath(Vector<StringName>(), leftover, false));
	return result;
}
