#ifndef QV_TEST_BULLET_PROGRAM_RUN_H
#define QV_TEST_BULLET_PROGRAM_RUN_H

// Runs a QVScript program through the real executable, in a project of its
// own whose 3D physics server is Bullet's.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <string>

namespace bullet_test_runs {

inline QuovenRun run_on_bullet(const std::string &p_name, const std::string &p_program) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[physics]\n\n3d/physics_engine=\"Bullet\"\n");
	dir.write(p_name, p_program);
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 60;
	return run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", p_name }, options);
}

} // namespace bullet_test_runs

#endif
