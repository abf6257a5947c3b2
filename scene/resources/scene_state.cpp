// SceneState: the tables, the appending operations, the stored dictionary
// and the queries. Instancing and packing are in scene_state_instance.cpp
// and scene_state_pack.cpp.

#include "scene/resources/packed_scene.h"

#include "core/io/resource_loader.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"
#include "core/object/class_db.h"

/* Appending */

int SceneState::add_name(const StringName &p_name) {
	// Equal names are not looked for: each call appends, so a first call returns 0 and a second
	// with the same name returns 1. A caller wanting one id per name keeps its own map, as
	// _nm_get_string does.
	names.push_back(p_name);
	return names.size() - 1;
}

int SceneState::add_value(const Variant &p_value) {
	variants.push_back(p_value);
	return variants.size() - 1;
}

// The returned id is the path's place with FLAG_PATH_ID set, so a parent, owner or connection end
// can hold either a record number or a stored path. The third path added gives 2 | FLAG_PATH_ID;
// _id_path reads the flag to choose the table and masks it off to get 2 back.
int SceneState::add_node_path(const NodePath &p_path) {
	node_paths.push_back(p_path);
	return (node_paths.size() - 1) | FLAG_PATH_ID;
}

// The fields are stored as given, without the range checks that the property and group calls make;
// _check_ids and the build steps of instance() test them later. The returned number is what
// add_node_property and add_node_group take as p_node.
int SceneState::add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index) {
	NodeData nd;
	nd.parent = p_parent;
	nd.owner = p_owner;
	nd.type = p_type;
	nd.name = p_name;
	nd.instance = p_instance;
	nd.index = p_index;
	nodes.push_back(nd);
	return nodes.size() - 1;
}

// The name and the value must already be in their tables. An id out of range is reported and
// leaves the record as it was.
void SceneState::add_node_property(int p_node, int p_name, int p_value) {
	ERR_FAIL_INDEX(p_node, nodes.size());
	ERR_FAIL_INDEX(p_name, names.size());
	ERR_FAIL_INDEX(p_value, variants.size());
	NodeData::Property prop;
	prop.name = p_name;
	prop.value = p_value;
	nodes.write[p_node].properties.push_back(prop);
}

void SceneState::add_node_group(int p_node, int p_group) {
	ERR_FAIL_INDEX(p_node, nodes.size());
	ERR_FAIL_INDEX(p_group, names.size());
	nodes.write[p_node].groups.push_back(p_group);
}

// All ids that point into names and variants are tested before the record is made, so one bad bind
// adds no connection at all. The two ends are not tested here, since they may be record numbers or
// flagged path ids; instancing checks those.
void SceneState::add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds) {
	ERR_FAIL_INDEX(p_signal, names.size());
	ERR_FAIL_INDEX(p_method, names.size());
	for (int i = 0; i < p_binds.size(); i++) {
		ERR_FAIL_INDEX(p_binds[i], variants.size());
	}
	ConnectionData c;
	c.from = p_from;
	c.to = p_to;
	c.signal = p_signal;
	c.method = p_method;
	c.flags = p_flags;
	c.binds = p_binds;
	connections.push_back(c);
}

// The path is looked up from the root once the whole tree is built, and one that finds no node is
// passed over then.
void SceneState::add_editable_instance(const NodePath &p_path) {
	editable_instances.push_back(p_path);
}

// The base scene is itself a value of variants, so it has to be added with add_value first and its
// id given here.
void SceneState::set_base_scene(int p_idx) {
	ERR_FAIL_INDEX(p_idx, variants.size());
	base_scene = p_idx;
}

void SceneState::clear() {
	names = Vector<StringName>();
	variants = Vector<Variant>();
	nodes = Vector<NodeData>();
	connections = Vector<ConnectionData>();
	node_index_by_path.clear();
	node_paths = Vector<NodePath>();
	editable_instances = Vector<NodePath>();
	// -1 stands for no base scene; any id from 0 up would be looked up in the variants just
	// emptied.
	base_scene = -1;
}

// Gives a name one id however often it is met. Starting from an empty map, "a" gets 0, "b" gets 1
// and "a" again gets 0. Ids follow the order of first meeting, so the name table must be laid out
// by these ids, not by the map's own order.
int SceneState::_nm_get_string(const String &p_string, Map<StringName, int> &name_map) {
	const StringName name = p_string;
	const Map<StringName, int>::Element *E = name_map.find(name);
	if (E) {
		return E->value();
	}
	// The size is taken before the insertion below, which makes the map one larger; read
	// afterwards, the first id would be 1 instead of 0.
	const int id = name_map.size();
	name_map[name] = id;
	return id;
}

// The same numbering as _nm_get_string, for values: VariantHasher and VariantComparator decide
// which values count as equal and so share one id.
int SceneState::_vm_get_variant(const Variant &p_variant, HashMap<Variant, int, VariantHasher, VariantComparator> &variant_map) {
	const int *found = variant_map.find_value(p_variant);
	if (found) {
		return *found;
	}
	const int id = variant_map.size();
	variant_map[p_variant] = id;
	return id;
}

// Gives a null Ref when there is no base scene, when its id lies outside variants, or when the
// value there is not a valid PackedScene. Callers take null as the end of the chain of base
// scenes.
Ref<SceneState> SceneState::get_base_state() const {
	if (base_scene < 0 || base_scene >= variants.size()) {
		return Ref<SceneState>();
	}
	Ref<PackedScene> ps = variants[base_scene];
	return ps.is_valid() ? ps->get_state() : Ref<SceneState>();
}

// Whether p_path names a file outside the game's own.
static bool _path_from_outside(const String &p_path) {
	const String file = p_path.get_slice("::", 0);
	return !file.empty() && !ResourceLoader::is_path_trusted(ResourceLoader::localize(file));
}

// The origin is decided once, by the first non-empty path given while it is still unknown. Later
// calls change the path but not the origin, so saving or moving the scene under another path does
// not alter how it is instanced.
void SceneState::set_path(const String &p_path) {
	path = p_path;
	if (origin == ORIGIN_UNKNOWN && !path.empty()) {
		origin = _path_from_outside(path) ? ORIGIN_OUTSIDE : ORIGIN_GAME;
	}
}

// When true, instance() skips every "script" property and makes none of the stored connections.
bool SceneState::_instances_safely() const {
	return origin == ORIGIN_OUTSIDE;
}

/* The stored dictionary */

Dictionary SceneState::get_bundled_scene() const {
	PoolStringArray rnames;
	for (int i = 0; i < names.size(); i++) {
		rnames.push_back(names[i]);
	}
	Array rvariants;
	for (int i = 0; i < variants.size(); i++) {
		rvariants.push_back(variants[i]);
	}
	// Records lie one after another without separators: parent, owner, type, name field, instance,
	// property count, name and value pairs, group count, groups. A node with one property and one
	// group takes 7 + 2 + 1 = 10 integers. _read_node takes them in this same order, so both must
	// change together.
	PoolIntArray rnodes;
	for (int i = 0; i < nodes.size(); i++) {
		const NodeData &nd = nodes[i];
		rnodes.push_back(nd.parent);
		rnodes.push_back(nd.owner);
		rnodes.push_back(nd.type);
		uint32_t name_field = nd.name;
		// The high bits of the name field hold the index plus one, so that 0 can mean none: index
		// 4 is stored as 5 and index -1 as 0. An index whose plus-one value would not fit in those
		// 32 - NAME_INDEX_SHIFT bits is left out and reads back as -1.
		if (nd.index < (1 << (32 - NAME_INDEX_SHIFT)) - 1) {
			name_field |= uint32_t(nd.index + 1) << NAME_INDEX_SHIFT;
		}
		rnodes.push_back(int(name_field));
		rnodes.push_back(nd.instance);
		rnodes.push_back(nd.properties.size());
		for (int j = 0; j < nd.properties.size(); j++) {
			rnodes.push_back(nd.properties[j].name);
			rnodes.push_back(nd.properties[j].value);
		}
		rnodes.push_back(nd.groups.size());
		for (int j = 0; j < nd.groups.size(); j++) {
			rnodes.push_back(nd.groups[j]);
		}
	}
	// Six integers per connection, the last being the bind count, then the binds; _read_connection
	// depends on this order.
	PoolIntArray rconns;
	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &cd = connections[i];
		rconns.push_back(cd.from);
		rconns.push_back(cd.to);
		rconns.push_back(cd.signal);
		rconns.push_back(cd.method);
		rconns.push_back(cd.flags);
		rconns.push_back(cd.binds.size());
		for (int j = 0; j < cd.binds.size(); j++) {
			rconns.push_back(cd.binds[j]);
		}
	}
	Array rnode_paths;
	for (int i = 0; i < node_paths.size(); i++) {
		rnode_paths.push_back(node_paths[i]);
	}
	Array reditable;
	for (int i = 0; i < editable_instances.size(); i++) {
		reditable.push_back(editable_instances[i]);
	}
	Dictionary d;
	d["names"] = rnames;
	d["variants"] = rvariants;
	d["node_count"] = nodes.size();
	d["nodes"] = rnodes;
	d["conn_count"] = connections.size();
	d["conns"] = rconns;
	d["node_paths"] = rnode_paths;
	d["editable_instances"] = reditable;
	if (base_scene >= 0) {
		d["base_scene"] = base_scene;
	}
	// The highest version that set_bundled_scene accepts; raising it here alone would make the
	// state refuse its own dictionary.
	d["version"] = 2;
	return d;
}

namespace {

// Reads counted records from a flat integer array without running past it.
struct IntReader {
	PoolIntArray::Read r;
	// Must be the length of the array that r reads, as it is the only bound take() tests.
	int size;
	int pos = 0;

	// At the end of the array neither r_value nor pos changes.
	bool take(int &r_value) {
		if (pos >= size) {
			return false;
		}
		r_value = r[pos++];
		return true;
	}
	// A count that the rest of the array can hold at p_per_item integers
	// each (a negative one claims no items).
	bool take_count(int &r_count, int p_per_item) {
		// The count is taken first, so size - pos is what remains after it: with 10 integers left
		// at 2 per item, a count of 5 passes and 6 fails. The product is made in 64 bits because a
		// count of 2^30 at 2 per item would already overflow an int.
		return take(r_count) && int64_t(r_count) * p_per_item <= int64_t(size - pos);
	}
};

// Whether a record was read whole, not running past its array. A negative
// count is the list's to refuse (reported): the record keeps that list
// empty, no items are read for it, and the next field follows.
bool _read_node(IntReader &p_in, SceneState::NodeData &r_nd) {
	int name_field = 0, count = 0;
	if (!p_in.take(r_nd.parent) || !p_in.take(r_nd.owner) || !p_in.take(r_nd.type) || !p_in.take(name_field) || !p_in.take(r_nd.instance)) {
		return false;
	}
	r_nd.name = name_field & SceneState::NAME_ID_MASK;
	// The shift is done unsigned: a large index sets the top bit, and shifting the negative int
	// would drag the sign down into the result. A stored 5 gives index 4, and 0 gives -1, no
	// index.
	r_nd.index = int(uint32_t(name_field) >> SceneState::NAME_INDEX_SHIFT) - 1;
	if (!p_in.take_count(count, 2)) {
		return false;
	}
	// Resizing to a negative count fails too, but only a failure with a positive count ends the
	// read. With a negative one the loop below runs no turns and reading goes on at the group
	// count.
	if (r_nd.properties.resize(count) != OK && count > 0) {
		return false; // no room for them
	}
	for (int j = 0; j < count; j++) {
		// The results of take() can be ignored here, as take_count has already shown that two
		// integers per property remain.
		p_in.take(r_nd.properties.write[j].name);
		p_in.take(r_nd.properties.write[j].value);
	}
	if (!p_in.take_count(count, 1)) {
		return false;
	}
	if (r_nd.groups.resize(count) != OK && count > 0) {
		return false; // no room for them
	}
	for (int j = 0; j < count; j++) {
		p_in.take(r_nd.groups.write[j]);
	}
	return true;
}

// Mirrors _read_node for the connection layout: five fixed fields, then the counted binds. False
// means that the array ended too early or that there was no room for the binds.
bool _read_connection(IntReader &p_in, SceneState::ConnectionData &r_cd) {
	int count = 0;
	if (!p_in.take(r_cd.from) || !p_in.take(r_cd.to) || !p_in.take(r_cd.signal) || !p_in.take(r_cd.method) || !p_in.take(r_cd.flags)) {
		return false;
	}
	if (!p_in.take_count(count, 1)) {
		return false;
	}
	if (r_cd.binds.resize(count) != OK && count > 0) {
		return false; // no room for them
	}
	for (int j = 0; j < count; j++) {
		p_in.take(r_cd.binds.write[j]);
	}
	return true;
}

} // namespace

void SceneState::set_bundled_scene(const Dictionary &p_dictionary) {
	ERR_FAIL_COND(!p_dictionary.has("names"));
	ERR_FAIL_COND(!p_dictionary.has("variants"));
	ERR_FAIL_COND(!p_dictionary.has("node_count"));
	ERR_FAIL_COND(!p_dictionary.has("nodes"));
	ERR_FAIL_COND(!p_dictionary.has("conn_count"));
	ERR_FAIL_COND(!p_dictionary.has("conns"));
	// A dictionary without a version is accepted; only one newer than 2 is refused.
	if (p_dictionary.has("version")) {
		const int version = p_dictionary["version"];
		ERR_FAIL_COND(version > 2);
	}
	const int node_count = p_dictionary["node_count"];
	const PoolIntArray snodes = p_dictionary["nodes"];
	ERR_FAIL_COND(snodes.size() < node_count);
	const int conn_count = p_dictionary["conn_count"];
	const PoolIntArray sconns = p_dictionary["conns"];
	ERR_FAIL_COND(sconns.size() < conn_count);
	// Each record takes at least 7 (nodes) or 6 (connections) integers: a
	// count past that is refused before it sizes the record lists, so a
	// few bytes of a damaged file cannot claim gigabytes of records.
	ERR_FAIL_COND_MSG(int64_t(node_count) * 7 > snodes.size(), "The node records run past the node array.");
	ERR_FAIL_COND_MSG(int64_t(conn_count) * 6 > sconns.size(), "The connection records run past the connection array.");

	// Everything is read aside first, so a refused dictionary changes nothing.
	// A negative record count is refused by the list itself (reported): no
	// record is read and the state keeps the records it had, the rest is
	// taken; a negative count inside a record leaves that list of the record
	// empty. A record whose counts run past its array would be read beyond
	// the stored values: that refuses the whole dictionary. The records are
	// read into fresh ones, not over the state's own: a record whose list
	// refused its count would otherwise keep the list of the scene read
	// before, its ids looked up in this scene's tables.
	Vector<NodeData> new_nodes;
	const bool nodes_read = new_nodes.resize(node_count) == OK;
	// The reader's position starts at 0 and is carried from record to record, since a record's
	// start is known only once the one before it has been read.
	IntReader nin = { snodes.read(), snodes.size() };
	for (int i = 0; i < node_count; i++) {
		// Returning from here leaves the state untouched, because only the local list has been
		// written so far.
		ERR_FAIL_COND_MSG(!_read_node(nin, new_nodes.write[i]), "A node record runs past the node array.");
	}
	Vector<ConnectionData> new_conns;
	const bool conns_read = new_conns.resize(conn_count) == OK;
	IntReader cin = { sconns.read(), sconns.size() };
	for (int i = 0; i < conn_count; i++) {
		ERR_FAIL_COND_MSG(!_read_connection(cin, new_conns.write[i]), "A connection record runs past the connection array.");
	}

	const PoolStringArray snames = p_dictionary["names"];
	if (snames.size()) {
		names.resize(snames.size());
		PoolStringArray::Read r = snames.read();
		for (int i = 0; i < snames.size(); i++) {
			names.write[i] = r[i];
		}
	}
	const Array svariants = p_dictionary["variants"];
	variants.resize(svariants.size());
	for (int i = 0; i < svariants.size(); i++) {
		variants.write[i] = svariants[i];
	}
	if (nodes_read) {
		nodes = new_nodes;
	}
	// Records from a dictionary are where the state's maker read them, or,
	// given by code, where the path they carry or are given next points.
	origin = read_origin;
	// The path stays the same; the call is made for its side effect, which is to work out the
	// origin again when read_origin is unknown and a path is already set.
	set_path(path);
	if (conns_read) {
		connections = new_conns;
	}
	// The key is optional, and a dictionary without it leaves the path table empty instead of
	// keeping the earlier paths. The editable instances below work the same way.
	const Array npaths = p_dictionary.has("node_paths") ? Array(p_dictionary["node_paths"]) : Array();
	node_paths.resize(npaths.size());
	for (int i = 0; i < npaths.size(); i++) {
		node_paths.write[i] = npaths[i];
	}
	const Array ei = p_dictionary.has("editable_instances") ? Array(p_dictionary["editable_instances"]) : Array();
	if (p_dictionary.has("base_scene")) {
		base_scene = p_dictionary["base_scene"];
	}
	editable_instances.resize(ei.size());
	for (int i = 0; i < ei.size(); i++) {
		editable_instances.write[i] = ei[i];
	}
}

/* Field queries */

StringName SceneState::get_node_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	const int type = nodes[p_idx].type;
	// An empty name means that the node comes from an instanced scene, or that its type id lies
	// outside the names.
	return type == TYPE_FROM_INSTANCE || type < 0 || type >= names.size() ? StringName() : names[type];
}

StringName SceneState::get_node_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	const int name = nodes[p_idx].name;
	return name >= 0 && name < names.size() ? names[name] : StringName();
}

// -1 is the answer for a bad p_idx and also for a record without a stored index, whose node
// instance() leaves as its parent's last child.
int SceneState::get_node_index(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].index;
}

bool SceneState::is_node_instance_placeholder(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), false);
	// The sign is tested first because -1, no instance, has all its bits set and would pass the
	// flag test as a placeholder.
	return nodes[p_idx].instance >= 0 && (nodes[p_idx].instance & FLAG_PLACEHOLDER_INSTANCE);
}

String SceneState::get_node_instance_placeholder(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), String());
	const int inst = nodes[p_idx].instance;
	// For a placeholder the value behind the masked id is the path of the sub-scene, not a loaded
	// scene, so it is returned as a string.
	if (inst < 0 || !(inst & FLAG_PLACEHOLDER_INSTANCE) || (inst & FLAG_MASK) >= variants.size()) {
		return String();
	}
	return variants[inst & FLAG_MASK];
}

Ref<PackedScene> SceneState::get_node_instance(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Ref<PackedScene>());
	const NodeData &nd = nodes[p_idx];
	if (nd.instance >= 0) {
		// A placeholder's value is a path, so there is no scene to hand out;
		// get_node_instance_placeholder gives that path.
		if ((nd.instance & FLAG_PLACEHOLDER_INSTANCE) || (nd.instance & FLAG_MASK) >= variants.size()) {
			return Ref<PackedScene>();
		}
		return variants[nd.instance & FLAG_MASK];
	}
	// A root record without an instance of its own is made from the base scene, so that scene is
	// its instance.
	if (nd.parent < 0 || nd.parent == PARENT_NOT_SAVED) {
		if (base_scene >= 0 && base_scene < variants.size()) {
			return variants[base_scene];
		}
	}
	return Ref<PackedScene>();
}

Vector<StringName> SceneState::get_node_groups(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Vector<StringName>());
	Vector<StringName> groups;
	for (int i = 0; i < nodes[p_idx].groups.size(); i++) {
		const int g = nodes[p_idx].groups[i];
		// A bad id gives an empty name instead of being skipped, so the result has as many entries
		// as the record.
		groups.push_back(g >= 0 && g < names.size() ? names[g] : StringName());
	}
	return groups;
}

// The form of get_node_groups that scripts get, bound under that name in _bind_methods.
PoolStringArray SceneState::_get_node_groups(int p_idx) const {
	const Vector<StringName> groups = get_node_groups(p_idx);
	PoolStringArray out;
	for (int i = 0; i < groups.size(); i++) {
		out.push_back(groups[i]);
	}
	return out;
}

// Callers must have checked p_idx, as it is used here without a test. For the root the answer is
// "." or, when the parent is asked for, an empty path.
NodePath SceneState::_record_path(int p_idx, bool p_for_parent) const {
	const int root_parent = nodes[p_idx].parent;
	if (root_parent < 0 || root_parent == PARENT_NOT_SAVED) {
		return p_for_parent ? NodePath() : NodePath(".");
	}
	// Gathered leaf first and turned round once at the end: putting each
	// name in front cost a move of the names after it, which made saving a
	// scene's every path cubic in its depth.
	Vector<StringName> reversed;
	NodePath base_path;
	// With root 0, "A" (1) under 0 and "B" (2) under 1, record 2 gathers B, A, "." and gives
	// "./A/B". With p_for_parent the leaf's own name is left out and the result is "./A".
	int nidx = p_idx;
	// Bounded by the record count, so a parent chain that loops (only a
	// damaged state has one) ends; a parent past the records ends it too.
	for (int steps = 0; steps <= nodes.size(); steps++) {
		const int parent = nodes[nidx].parent;
		if (parent < 0 || parent == PARENT_NOT_SAVED) {
			reversed.push_back(".");
			break;
		}
		if (!p_for_parent || nidx != p_idx) {
			const int name = nodes[nidx].name;
			reversed.push_back(name >= 0 && name < names.size() ? names[name] : StringName());
		}
		// The parent is a node without a record here, known only by its stored path. The walk over
		// records ends, and that path supplies the names above.
		if (parent & FLAG_PATH_ID) {
			const int pidx = parent & FLAG_MASK;
			if (pidx < node_paths.size()) {
				base_path = node_paths[pidx];
			}
			break;
		}
		const int next = parent & FLAG_MASK;
		if (next >= nodes.size()) {
			break;
		}
		nidx = next;
	}
	// The stored path is added last name first to match the leaf-first list: name "C" under stored
	// path "A/B" gathers C, B, A and turns round to A/B/C.
	for (int i = base_path.get_name_count() - 1; i >= 0; i--) {
		reversed.push_back(base_path.get_name(i));
	}
	// Happens when the parent is asked for and its id leads to no record and no path names.
	if (reversed.empty()) {
		return NodePath(".");
	}
	reversed.invert();
	return NodePath(reversed, Vector<StringName>(), false);
}

NodePath SceneState::get_node_path(int p_idx, bool p_for_parent) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), NodePath());
	return _record_path(p_idx, p_for_parent);
}

// Turns either kind of id into a path, for owners and connection ends alike; an id outside its
// table gives an empty path.
NodePath SceneState::_id_path(int p_id) const {
	if (p_id & FLAG_PATH_ID) {
		const int idx = p_id & FLAG_MASK;
		return idx < node_paths.size() ? node_paths[idx] : NodePath();
	}
	const int idx = p_id & FLAG_MASK;
	return idx < nodes.size() ? _record_path(idx, false) : NodePath();
}

NodePath SceneState::get_node_owner_path(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), NodePath());
	const int owner = nodes[p_idx].owner;
	if (owner < 0 || owner == PARENT_NOT_SAVED) {
		return NodePath();
	}
	return _id_path(owner);
}

int SceneState::get_node_property_count(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].properties.size();
}

StringName SceneState::get_node_property_name(int p_idx, int p_prop) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	// Must follow the check of p_idx, since the size tested here is read from that record.
	ERR_FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), StringName());
	const int name = nodes[p_idx].properties[p_prop].name;
	return name >= 0 && name < names.size() ? names[name] : StringName();
}

Variant SceneState::get_node_property_value(int p_idx, int p_prop) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Variant());
	ERR_FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), Variant());
	const int value = nodes[p_idx].properties[p_prop].value;
	return value >= 0 && value < variants.size() ? variants[value] : Variant();
}

NodePath SceneState::get_connection_source(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	return _id_path(connections[p_idx].from);
}

NodePath SceneState::get_connection_target(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	return _id_path(connections[p_idx].to);
}

StringName SceneState::get_connection_signal(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), StringName());
	const int s = connections[p_idx].signal;
	return s >= 0 && s < names.size() ? names[s] : StringName();
}

StringName SceneState::get_connection_method(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), StringName());
	const int m = connections[p_idx].method;
	return m >= 0 && m < names.size() ? names[m] : StringName();
}

int SceneState::get_connection_flags(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), -1);
	// The flags as stored; instance() adds CONNECT_PERSIST when it connects.
	return connections[p_idx].flags;
}

Array SceneState::get_connection_binds(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), Array());
	Array binds;
	for (int i = 0; i < connections[p_idx].binds.size(); i++) {
		const int b = connections[p_idx].binds[i];
		// Nil takes the place of a bad id so that the arguments after it keep their positions.
		binds.push_back(b >= 0 && b < variants.size() ? variants[b] : Variant());
	}
	return binds;
}

/* Lookups through the base scene */

int SceneState::find_node_by_path(const NodePath &p_node) const {
	// The result is an id for the queries below. A path in node_index_by_path gives its record
	// number; a node known only to the base scene gets a made-up number past the records, tied to
	// the base's id in base_scene_remap. -1 means that neither knows the path.
	const int *cached = node_index_by_path.find_value(p_node);
	if (!cached) {
		Ref<SceneState> base = get_base_state();
		if (base.is_null()) {
			return -1;
		}
		const int base_idx = base->find_node_by_path(p_node);
		if (base_idx == -1) {
			return -1;
		}
		// Searched by value, so asking again for the same base node gives the same id as before.
		for (const Map<int, int>::Element *E = base_scene_remap.front(); E; E = E->next()) {
			if (E->value() == base_idx) {
				return E->key();
			}
		}
		// With 5 records and an empty remap the first such id is 5, the next 6. The remap only
		// grows here, so ids do not repeat, but they count from nodes.size(): the records should
		// be complete before any is handed out.
		const int key = nodes.size() + base_scene_remap.size();
		base_scene_remap[key] = base_idx;
		return key;
	}
	const int idx = *cached;
	Ref<SceneState> base = get_base_state();
	// A record of this state may override a node of the base scene. Linking the two here is what
	// lets the property, group and connection queries go on into the base, so they need the id to
	// have come through this function first.
	if (base.is_valid() && !base_scene_remap.has(idx)) {
		const int base_idx = base->find_node_by_path(p_node);
		if (base_idx != -1) {
			base_scene_remap[idx] = base_idx;
		}
	}
	return idx;
}

// This state's own value wins over the base scene's. An id past the records skips the first part
// and is answered through the remap alone.
Variant SceneState::get_property_value(int p_node, const StringName &p_property, bool &found) const {
	found = false;
	ERR_FAIL_COND_V(p_node < 0, Variant());
	if (p_node < nodes.size()) {
		const NodeData &nd = nodes[p_node];
		for (int i = 0; i < nd.properties.size(); i++) {
			const int name = nd.properties[i].name;
			if (name >= 0 && name < names.size() && names[name] == p_property) {
				// Set even when the value id is bad and nil is returned: the record does name the
				// property, so the base scene is not asked.
				found = true;
				const int value = nd.properties[i].value;
				return value >= 0 && value < variants.size() ? variants[value] : Variant();
			}
		}
	}
	const Map<int, int>::Element *E = base_scene_remap.find(p_node);
	Ref<SceneState> base = get_base_state();
	if (E && base.is_valid()) {
		// The id is translated to the base's numbering and the base goes on in the same way, so a
		// value can come from several scenes down; found is then the base's answer.
		return base->get_property_value(E->value(), p_property, found);
	}
	return Variant();
}

bool SceneState::is_node_in_group(int p_node, const StringName &p_group) const {
	ERR_FAIL_COND_V(p_node < 0, false);
	if (p_node < nodes.size()) {
		const NodeData &nd = nodes[p_node];
		for (int i = 0; i < nd.groups.size(); i++) {
			const int g = nd.groups[i];
			if (g >= 0 && g < names.size() && names[g] == p_group) {
				return true;
			}
		}
	}
	// Groups add up over the chain: a node not in the group here can still be in it through the
	// base scene.
	const Map<int, int>::Element *E = base_scene_remap.find(p_node);
	Ref<SceneState> base = get_base_state();
	if (E && base.is_valid()) {
		return base->is_node_in_group(E->value(), p_group);
	}
	return false;
}

bool SceneState::is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const {
	ERR_FAIL_COND_V(p_node < 0, false);
	ERR_FAIL_COND_V(p_to_node < 0, false);
	if (p_node < nodes.size() && p_to_node < nodes.size()) {
		int signal_idx = -1, method_idx = -1;
		for (int i = 0; i < names.size(); i++) {
			if (names[i] == p_signal) {
				signal_idx = i;
			} else if (names[i] == p_to_method) {
				method_idx = i;
			}
		}
		if (signal_idx >= 0 && method_idx >= 0) {
			for (int i = 0; i < connections.size(); i++) {
				const ConnectionData &c = connections[i];
				if (c.from == p_node && c.to == p_to_node && c.signal == signal_idx && c.method == method_idx) {
					return true;
				}
			}
		}
	}
	const Map<int, int>::Element *from = base_scene_remap.find(p_node);
	const Map<int, int>::Element *to = base_scene_remap.find(p_to_node);
	Ref<SceneState> base = get_base_state();
	// Both ends need a link to the base, since ids of this state mean nothing in the base's
	// numbering.
	if (from && to && base.is_valid()) {
		return base->is_connection(from->value(), p_signal, to->value(), p_to_method);
	}
	return false;
}

bool SceneState::has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method) const {
	// A chain of base scenes cannot loop back (instancing refuses such
	// scenes) but a damaged one could: the walk is bounded.
	Ref<SceneState> ss = Ref<SceneState>(const_cast<SceneState *>(this));
	for (int depth = 0; ss.is_valid() && depth <= MAX_INSTANCE_DEPTH; depth++) {
		for (int i = 0; i < ss->connections.size(); i++) {
			const ConnectionData &c = ss->connections[i];
			// Ends are compared as paths because every state numbers its nodes on its own. The
			// paths asked for must have the form _id_path gives, where a node reached through
			// records up to the root starts with ".".
			if (ss->_id_path(c.from) == p_node_from && ss->get_connection_signal(i) == p_signal && ss->_id_path(c.to) == p_node_to && ss->get_connection_method(i) == p_method) {
				return true;
			}
		}
		ss = ss->get_base_state();
	}
	return false;
}

void SceneState::_bind_methods() {
	// Only queries are bound, so scripts can read a state through these methods but not append to
	// it.
	ClassDB::bind_method("get_node_count", &SceneState::get_node_count);
	ClassDB::bind_method("get_node_type", &SceneState::get_node_type);
	ClassDB::bind_method("get_node_name", &SceneState::get_node_name);
	// The trailing false is the default for p_for_parent, so a script that leaves it out gets the
	// node's own path.
	ClassDB::bind_method("get_node_path", &SceneState::get_node_path, false);
	ClassDB::bind_method("get_node_owner_path", &SceneState::get_node_owner_path);
	ClassDB::bind_method("is_node_instance_placeholder", &SceneState::is_node_instance_placeholder);
	ClassDB::bind_method("get_node_instance_placeholder", &SceneState::get_node_instance_placeholder);
	ClassDB::bind_method("get_node_instance", &SceneState::get_node_instance);
	ClassDB::bind_method("get_node_groups", &SceneState::_get_node_groups);
	ClassDB::bind_method("get_node_index", &SceneState::get_node_index);
	ClassDB::bind_method("get_node_property_count", &SceneState::get_node_property_count);
	ClassDB::bind_method("get_node_property_name", &SceneState::get_node_property_name);
	ClassDB::bind_method("get_node_property_value", &SceneState::get_node_property_value);
	ClassDB::bind_method("get_connection_count", &SceneState::get_connection_count);
	ClassDB::bind_method("get_connection_source", &SceneState::get_connection_source);
	ClassDB::bind_method("get_connection_signal", &SceneState::get_connection_signal);
	ClassDB::bind_method("get_connection_target", &SceneState::get_connection_target);
	ClassDB::bind_method("get_connection_method", &SceneState::get_connection_method);
	ClassDB::bind_method("get_connection_flags", &SceneState::get_connection_flags);
	ClassDB::bind_method("get_connection_binds", &SceneState::get_connection_binds);
	BIND_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_CONSTANT(GEN_EDIT_STATE_MAIN);
}
