// Math and global constant nodes holding a number outside their tables (a
// saved script may hold any int): the number is kept, the port names no
// entry, and a run fails with an error; nothing reads past the tables.

#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include "core/variant/global_constants.h"

#include <climits>
#include <functional>

namespace QV_TEST_UNIT {

TEST_F(VisualScriptTest, ConstantsOutsideTheirTablesAreKeptAndFailOnlyWhenRun) {
	struct Case {
		const char *what;
		Ref<VisualScriptNode> node;
		std::function<void(int)> set;
		std::function<int()> get;
		Variant::Type port_type;
		const char *error;
		int size;
	};
	Ref<VisualScriptMathConstant> math = make<VisualScriptMathConstant>();
	Ref<VisualScriptGlobalConstant> global = make<VisualScriptGlobalConstant>();
	const Case cases[] = {
		{ "math", math, [math](int v) { math->set_math_constant(v); }, [math]() { return int(math->get_math_constant()); }, Variant::REAL, "Invalid constant, pick a valid math constant.", int(VisualScriptMathConstant::MATH_CONSTANT_MAX) },
		{ "global", global, [global](int v) { global->set_global_constant(v); }, [global]() { return global->get_global_constant(); }, Variant::INT, "Invalid constant, pick a valid global constant.", GlobalConstants::get_global_constant_count() },
	};
	for (const Case &c : cases) {
		for (int bad : { c.size, c.size + 4, 600, -1, INT_MIN, INT_MAX }) {
			SCOPED_TRACE(std::string(c.what) + " " + std::to_string(bad));
			function_returning(c.node);

			ErrorCapture errors;
			c.set(bad);
			EXPECT_EQ(c.get(), bad);
			EXPECT_EQ(errors.count(), 0u);
			const PropertyInfo port = c.node->get_output_value_port_info(0);
			EXPECT_EQ(port.type, c.port_type);
			EXPECT_EQ(port.name, "");

			ScriptOwner owner(vs);
			errors.clear();
			call_on(owner.object, "f", {});
			EXPECT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last(), c.error);
		}
	}
}

} // namespace QV_TEST_UNIT
