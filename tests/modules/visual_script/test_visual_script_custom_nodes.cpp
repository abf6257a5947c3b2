// Custom and sub-call nodes without a script: their default answers and
// what their steps do; with scripts they run in programs/custom.qv.

#include "modules/visual_script/visual_script_custom_nodes.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

class VisualScriptCustomNodesTest : public VisualScriptTest {};

TEST_F(VisualScriptCustomNodesTest, DefaultsWithoutAScript) {
	Ref<VisualScriptCustomNode> custom = VisualScriptLanguage::singleton->create_node_from_name("custom/custom_node");
	ASSERT_TRUE(custom.is_valid());
	EXPECT_EQ(custom->get_caption(), "CustomNode");
	EXPECT_EQ(custom->get_category(), "Custom");
	EXPECT_EQ(custom->get_text(), "");
	EXPECT_FALSE(custom->has_input_sequence_port());
	EXPECT_EQ(custom->get_input_value_port_count(), 0);

	Ref<VisualScriptSubCall> sub = VisualScriptLanguage::singleton->create_node_from_name("custom/sub_call");
	ASSERT_TRUE(sub.is_valid());
	EXPECT_EQ(sub->get_caption(), "SubCall");
	EXPECT_EQ(sub->get_category(), "custom");
	EXPECT_EQ(sub->get_text(), "");
	EXPECT_EQ(sub->get_input_value_port_count(), 0);
	EXPECT_EQ(sub->get_output_value_port_info(0).type, Variant::NIL);

	// f(): the sub-call on the flow; g(): a return without a value.
	add_function("f");
	int s = add("f", sub);
	vs->sequence_connect("f", 0, 0, s);
	ScriptOwner owner(vs);
	ErrorCapture errors;
	call_on(owner.object, "f", {});
	EXPECT_EQ(errors.last(), "Node requires a script with a _subcall(<args>) method to work.");
	EXPECT_EQ(errors.errors[0].line, s);
}

} // namespace QV_TEST_UNIT
