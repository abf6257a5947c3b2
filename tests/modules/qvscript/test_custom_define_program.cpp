// A spatial shader's custom define given before any 3D view, run by the
// real executable: the define reaches the program built at the first 3D
// view (an #error fails that build, so the quad is not drawn red).

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ScriptCustomDefines, ASpatialDefineSetBeforeTheFirst3DViewReachesItsProgram) {
	TempDir home;
	QuovenRunOptions options;
	options.cwd = QV_QVSCRIPT_PROGRAMS;
	options.home = home.path();
	options.time_limit_s = 120;
	const QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "lib/spatial_custom_define_at_start.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
	const std::string last = "drawn in the shader's red: False\n";
	ASSERT_GE(r.out.size(), last.size()) << r.out;
	EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
	EXPECT_NE(r.err.find("#error custom_define_reached"), std::string::npos) << r.err.substr(0, 2000);
	EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos);
}

} // namespace QV_TEST_UNIT
