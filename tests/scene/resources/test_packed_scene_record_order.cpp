// Instancing refuses a bad id in the step of its own record: the records
// before it are built first (their reports come first), a record's own
// checks come in the order properties, groups, owner, and everything built
// up to the refusal is freed (the sanitizer build reports any leak).

#include "scene/resources/packed_scene.h"

#include "scene/main/node.h"
#include "tests/scene/resources/text_fixture.h"

#include <vector>

namespace QV_TEST_UNIT {

namespace {

using SceneRecordOrder = SceneFixture;

// A state of three records from stored names, values and node records.
Ref<SceneState> _three_records(const PoolStringArray &p_names, const Array &p_values, const PoolIntArray &p_nodes) {
	Dictionary d;
	d["names"] = p_names;
	d["variants"] = p_values;
	d["node_count"] = 3;
	d["nodes"] = p_nodes;
	d["conn_count"] = 0;
	d["conns"] = PoolIntArray();
	Ref<SceneState> s = memnew(SceneState);
	s->set_bundled_scene(d);
	return s;
}

std::vector<std::string> _texts(const ErrorCapture &p_errors) {
	std::vector<std::string> out;
	for (const CapturedError &e : p_errors.errors) {
		out.push_back(e.message.empty() ? e.error : e.message);
	}
	return out;
}

TEST_F(SceneRecordOrder, EarlierRecordsReportBeforeALaterBadOne) {
	// Root, then a record of an unknown class, then one with group id 99.
	PoolStringArray names;
	for (const char *name : { "Root", "Node", "A", "NoSuchClass", "B", "g" }) {
		names.push_back(name);
	}
	PoolIntArray nodes;
	const int records[] = { -1, -1, 1, 0, -1, 0, 0, /**/ 0, 0, 3, 2, -1, 0, 0, /**/ 0, 0, 1, 4, -1, 0, 1, 99 };
	for (int v : records) {
		nodes.push_back(v);
	}
	Ref<SceneState> s = _three_records(names, Array(), nodes);
	ASSERT_EQ(s->get_node_count(), 3) << errors.last();
	errors.clear();
	EXPECT_EQ(s->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
	const std::vector<std::string> texts = _texts(errors);
	const std::vector<std::string> expected = {
		"Condition \"!ti\" is true. Returned: false", // the class registry's
		"Warning node of type NoSuchClass does not exist.",
		"Index n.groups[j] = 99 is out of bounds (sname_count = 6).",
	};
	EXPECT_EQ(texts, expected);
}

TEST_F(SceneRecordOrder, ARecordsChecksComeInStepOrderAndFreeWhatWasBuilt) {
	// Each record under test may break its property name or value, its
	// group and its owner; the first broken one in step order is reported.
	// The kinds cover a new node, an instanced sub-scene's root, a node
	// found inside that sub-scene, and the root itself.
	enum Kind { NEW_NODE, SUB_SCENE, EXISTING, ROOT };
	struct Case {
		const char *what;
		Kind kind;
		bool bad_prop_name, bad_prop_value, bad_group, bad_owner;
		const char *report;
	};
	const Case cases[] = {
		{ "property name first", NEW_NODE, true, true, true, true, "Index nprops[j].name = 90 is out of bounds (sname_count = 4)." },
		{ "property value next", NEW_NODE, false, true, true, true, "Index nprops[j].value = 91 is out of bounds (prop_count = 1)." },
		{ "group before owner", NEW_NODE, false, false, true, true, "Index n.groups[j] = 92 is out of bounds (sname_count = 4)." },
		{ "owner last", NEW_NODE, false, false, false, true, "Index n.owner &FLAG_MASK = 93 is out of bounds (nc = 3)." },
		{ "sub-scene root's property", SUB_SCENE, false, true, false, false, "Index nprops[j].value = 91 is out of bounds (prop_count = 1)." },
		{ "sub-scene root's owner", SUB_SCENE, false, false, false, true, "Index n.owner &FLAG_MASK = 93 is out of bounds (nc = 3)." },
		{ "found node's group", EXISTING, false, false, true, false, "Index n.groups[j] = 92 is out of bounds (sname_count = 4)." },
		{ "found node's owner", EXISTING, false, false, false, true, "Index n.owner &FLAG_MASK = 93 is out of bounds (nc = 3)." },
		{ "root's property", ROOT, true, false, false, false, "Index nprops[j].name = 90 is out of bounds (sname_count = 4)." },
		{ "root's owner", ROOT, false, false, false, true, "Index n.owner &FLAG_MASK = 93 is out of bounds (nc = 3)." },
	};
	Ref<PackedScene> sub = memnew(PackedScene);
	sub->get_state()->add_name("Node");
	sub->get_state()->add_name("Inner");
	sub->get_state()->add_node(-1, -1, 0, 0, -1, -1);
	sub->get_state()->add_node(0, 0, 0, 1, -1, -1);
	// Names: Node, Sub, Inner, editor_description; values: the sub-scene.
	const int from_instance = SceneState::TYPE_FROM_INSTANCE;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Records: the root, the sub-scene, then a new node or (EXISTING)
		// the sub-scene's Inner; the record under test gets the property,
		// the group and the owner.
		const int tested = c.kind == ROOT ? 0 : c.kind == SUB_SCENE ? 1 : 2;
		struct Rec {
			int parent, type, name, instance;
		};
		const Rec recs[3] = {
			{ -1, 0, 0, -1 },
			{ 0, from_instance, 1, 0 },
			{ c.kind == EXISTING ? 1 : 0, c.kind == EXISTING ? from_instance : 0, 2, -1 },
		};
		PoolIntArray nodes;
		for (int r = 0; r < 3; r++) {
			const bool t = r == tested;
			const int ints[] = { recs[r].parent, t && c.bad_owner ? 93 : (r == 0 ? -1 : 0), recs[r].type, recs[r].name, recs[r].instance };
			for (int v : ints) {
				nodes.push_back(v);
			}
			nodes.push_back(t ? 1 : 0);
			if (t) {
				nodes.push_back(c.bad_prop_name ? 90 : 3);
				nodes.push_back(c.bad_prop_value ? 91 : 0);
			}
			nodes.push_back(t && c.bad_group ? 1 : 0);
			if (t && c.bad_group) {
				nodes.push_back(92);
			}
		}
		PoolStringArray names;
		for (const char *name : { "Node", "Sub", "Inner", "editor_description" }) {
			names.push_back(name);
		}
		Array values;
		values.push_back(sub);
		Ref<SceneState> s = _three_records(names, values, nodes);
		ASSERT_EQ(s->get_node_count(), 3) << errors.last();
		errors.clear();
		EXPECT_EQ(s->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
		EXPECT_EQ(errors.last(), c.report);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
