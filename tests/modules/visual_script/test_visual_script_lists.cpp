// Editable port lists through the compose-array node: counts, names and
// types by property and by method under the edit flags, the sequenced
// switch, and the array it composes.

#include "modules/visual_script/visual_script_lists.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

class VisualScriptListsTest : public VisualScriptTest {};

// Both lists editable, as no node of the engine has them.
class VSTestBothLists : public VisualScriptLists {
	QVCLASS(VSTestBothLists, VisualScriptLists);

public:
	String get_caption() const override { return "Both"; }
	String get_category() const override { return "test"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override { return nullptr; }

	VSTestBothLists() { edit_flags = 1 | 8; }
};

TEST_F(VisualScriptListsTest, PortListsUnderTheEditFlags) {
	Ref<VisualScriptComposeArray> n = make<VisualScriptComposeArray>();
	EXPECT_EQ(n->get_input_value_port_count(), 0);
	n->set("input_count", 3);
	ASSERT_EQ(n->get_input_value_port_count(), 3);
	EXPECT_EQ(n->get_input_value_port_info(2).name, "arg3");
	EXPECT_EQ(n->get_input_value_port_info(2).type, Variant::NIL);

	// Names and types change through the stored entries, not the methods.
	n->set_input_data_port_name(0, "first");
	EXPECT_EQ(n->get_input_value_port_info(0).name, "arg1");
	n->set("input_1/name", "first");
	n->set("input_1/type", Variant::INT);
	EXPECT_EQ(n->get_input_value_port_info(0).name, "first");
	EXPECT_EQ(n->get_input_value_port_info(0).type, Variant::INT);
	EXPECT_EQ(n->get("input_1/name"), Variant("first"));
	n->set("input_1/type", 99); // no value type: kept as stored
	EXPECT_EQ(int(n->get_input_value_port_info(0).type), 99);
	n->set("input_1/type", Variant::INT);
	{
		ErrorCapture errors;
		bool valid = true;
		n->get("input_4/name", &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), "Index idx = 3 is out of bounds (inputports.size() = 3).");
		n->set("input_4/name", "x", &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(errors.last(), "Index idx = 3 is out of bounds (inputports.size() = 3).");
		errors.clear();
		n->set("input_count", 100000); // counts from files are bounded
		EXPECT_EQ(n->get_input_value_port_count(), 3);
		// Port numbers from 0 down to the lowest a text can name are no
		// ports; nothing is read or written for them, and the guard names
		// the index each one asks for.
		const struct {
			const char *entry;
			const char *report;
		} negatives[] = {
			{ "input_0/name", "Index idx = -1 is out of bounds (inputports.size() = 3)." },
			{ "input_-5/name", "Index idx = -6 is out of bounds (inputports.size() = 3)." },
			{ "input_-99999999999999999999/name", "Index idx = -2147483649 is out of bounds (inputports.size() = 3)." },
		};
		for (const auto &c : negatives) {
			SCOPED_TRACE(c.entry);
			errors.clear();
			n->get(c.entry, &valid);
			EXPECT_FALSE(valid);
			EXPECT_EQ(errors.last(), c.report);
			n->set(c.entry, "x", &valid);
			EXPECT_FALSE(valid);
			EXPECT_EQ(errors.last(), c.report);
			EXPECT_GE(errors.count(), 2u); // the index guards, after any report of the number itself
		}
	}

	n->add_input_data_port(Variant::STRING, "front", 0);
	n->add_input_data_port(Variant::STRING, "back", -1);
	EXPECT_EQ(n->get_input_value_port_info(0).name, "front");
	EXPECT_EQ(n->get_input_value_port_info(4).name, "back");
	n->remove_input_data_port(0);
	EXPECT_EQ(n->get_input_value_port_info(0).name, "first");
	n->set("input_count", 300); // past the editor's range is taken
	EXPECT_EQ(n->get_input_value_port_count(), 300);
	EXPECT_EQ(n->get_input_value_port_info(299).name, "arg300");
	n->set("input_count", 1);
	EXPECT_EQ(n->get_input_value_port_count(), 1);

	// Outputs are not editable here: one "out" array whatever is asked.
	n->add_output_data_port(Variant::INT, "x", -1);
	bool handled = true;
	n->get("output_count", &handled);
	EXPECT_FALSE(handled);
	EXPECT_EQ(n->get_output_value_port_count(), 1);
	EXPECT_EQ(n->get_output_value_port_info(5).name, "out");
	EXPECT_EQ(n->get_output_value_port_info(5).type, Variant::ARRAY);

	EXPECT_FALSE(n->has_input_sequence_port());
	n->set("sequenced/sequenced", true);
	EXPECT_TRUE(n->has_input_sequence_port());
	EXPECT_EQ(n->get_output_sequence_port_count(), 1);
}

// A per-port entry's number is the text from the prefix to the first "/"
// (other characters skipped as in reading any number from text), and its
// field is all that follows that "/", on both lists, read and written.
TEST_F(VisualScriptListsTest, PortEntryNumberAndField) {
	Ref<VSTestBothLists> n = make<VSTestBothLists>();
	for (const char *side : { "input", "output" }) {
		SCOPED_TRACE(side);
		const String prefix = String(side) + "_";
		n->set(prefix + "count", 12);
		const struct {
			const char *entry; // after the prefix
			bool handled;
			Variant value; // read before any write
			int port; // 0-based, the one a write changes; -1 none
		} cases[] = {
			{ "1_2/name", true, "arg12", 11 },
			{ "_1/name", true, "arg1", 0 },
			{ "x3/type", true, 0, 2 },
			{ "1/type/x", false, Variant(), -1 },
			{ "1/name/x", false, Variant(), -1 },
			{ "1", false, Variant(), -1 },
		};
		for (const auto &c : cases) {
			SCOPED_TRACE(c.entry);
			ErrorCapture errors;
			bool valid = !c.handled;
			EXPECT_EQ(n->get(prefix + c.entry, &valid), c.value);
			EXPECT_EQ(valid, c.handled);
			const bool is_type = String(c.entry).find("type") >= 0;
			n->set(prefix + c.entry, is_type ? Variant(int(Variant::INT)) : Variant("renamed"), &valid);
			EXPECT_EQ(valid, c.handled);
			for (int i = 0; i < 12; i++) {
				const PropertyInfo port = String(side) == "input" ? n->get_input_value_port_info(i) : n->get_output_value_port_info(i);
				EXPECT_EQ(port.name, i == c.port && !is_type ? "renamed" : "arg" + itos(i + 1)) << i;
				EXPECT_EQ(port.type, i == c.port && is_type ? Variant::INT : Variant::NIL) << i;
			}
			EXPECT_EQ(errors.count(), 0u);
			n->set(prefix + "count", 0);
			n->set(prefix + "count", 12);
		}
	}
}

TEST_F(VisualScriptListsTest, ComposesTheInputs) {
	Ref<VisualScriptComposeArray> n = VisualScriptLanguage::singleton->create_node_from_name("functions/compose_array");
	ASSERT_TRUE(n.is_valid());
	n->set("input_count", 3);
	add_function("f", 3);
	int c = add("f", n);
	int r = add("f", ret(true));
	vs->sequence_connect("f", 0, 0, r);
	for (int i = 0; i < 3; i++) {
		vs->data_connect("f", 0, i, c, i);
	}
	vs->data_connect("f", c, 0, r, 0);
	ScriptOwner owner(vs);
	Array shared;
	Array got = call_on(owner.object, "f", { 1, "a", shared });
	ASSERT_EQ(got.size(), 3);
	EXPECT_EQ(got[0], Variant(1));
	EXPECT_EQ(got[1], Variant("a"));
	shared.push_back(9); // the element is the same array, not a copy
	EXPECT_EQ(Array(got[2]).size(), 1);

	vs.instance();
	add_function("g", 0);
	int empty = add("g", make<VisualScriptComposeArray>());
	int r2 = add("g", ret(true));
	vs->sequence_connect("g", 0, 0, r2);
	vs->data_connect("g", empty, 0, r2, 0);
	ScriptOwner second(vs);
	EXPECT_EQ(call_on(second.object, "g", {}).get_type(), Variant::NIL);
}

} // namespace QV_TEST_UNIT
