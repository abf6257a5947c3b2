// self of a counted object: a count of its own only once a holder has taken
// the object. Before that the construction count is the object's only one,
// and a self that took it would free the object when the call ends.

#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/register_types.h"
#include "tests/modules/qvscript/token_dump.h"


#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

class QVScriptSelfCountingTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		register_qvscript_types();
		ScriptServer::init_languages();
	}
	static void TearDownTestSuite() { unregister_qvscript_types(); }
};

// A native caller runs script functions on a Reference no Ref holds yet:
// the object outlives each call, a Ref then takes it as a new object (one
// count), and it goes with that Ref, its calls having left no count behind.
TEST_F(QVScriptSelfCountingTest, ACallBeforeAnyHolderLeavesTheObjectAlive) {
	Ref<QVScript> script;
	script.instance();
	script->set_source_code(qv_string("extends Reference\n"
									  "func plain():\n\treturn 7\n"
									  "func keeps_self():\n\tvar me = self\n\treturn me.get_instance_id()\n"));
	ASSERT_EQ(script->reload(), OK);

	Reference *r = memnew(Reference);
	const ObjectID id = r->get_instance_id();
	r->set_script(script.ptr());
	ASSERT_NE(r->get_script_instance(), nullptr);
	Variant::CallError ce;
	EXPECT_EQ(int(r->call("plain", nullptr, 0, ce)), 7);
	ASSERT_EQ(ObjectDB::get_instance(id), r) << "freed by the call's self";
	EXPECT_EQ(uint64_t(r->call("keeps_self", nullptr, 0, ce)), uint64_t(id));
	ASSERT_EQ(ObjectDB::get_instance(id), r) << "freed by the call's self";
	EXPECT_EQ(r->reference_get_count(), 1);

	{
		Ref<Reference> held(r);
		EXPECT_EQ(r->reference_get_count(), 1);
		EXPECT_EQ(uint64_t(r->call("keeps_self", nullptr, 0, ce)), uint64_t(id));
		EXPECT_EQ(r->reference_get_count(), 1);
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << "kept alive by a count a call left";
}

} // namespace QV_TEST_UNIT
