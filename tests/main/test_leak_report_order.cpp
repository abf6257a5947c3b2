// The leak report of a verbose run lists the leaked objects in the order
// of the registry's id table: a chained table of buckets, each id in the
// bucket its 64-bit integer hash picks, walked bucket by bucket. Twelve
// leaked nodes are what is left of thousands at the last erasure, so the
// table has shrunk to its smallest size, 8 buckets, and the listed ids'
// buckets never go down.

#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include "core/templates/hashfuncs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace QV_TEST_UNIT {

TEST(LeakReport, LeakedInstancesComeBucketByBucket) {
	TempDir home, dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Leaks\"\n");
	dir.write("main.qv",
			"extends SceneTree\n"
			"var kept = []\n"
			"func _init():\n"
			"\tfor i in range(12):\n"
			"\t\tkept.append(Node.new())\n"
			"\tquit()\n");
	QuovenRunOptions o;
	o.home = home.path();
	o.cwd = dir.path();
	const char *asan = getenv("ASAN_OPTIONS");
	o.extra_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"); // the nodes leak on purpose
	QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--verbose", "--script", "main.qv" }, o);
	EXPECT_EQ(r.exit_code, 0) << r.err;

	std::vector<uint64_t> ids;
	std::istringstream lines(r.out);
	const std::string prefix = "Leaked instance: Node:";
	for (std::string line; std::getline(lines, line);) {
		if (line.compare(0, prefix.size(), prefix) == 0) {
			ids.push_back(std::stoull(line.substr(prefix.size())));
		}
	}
	ASSERT_EQ(ids.size(), 12u) << r.out;
	for (size_t i = 1; i < ids.size(); i++) {
		EXPECT_LE(hash_one_uint64(ids[i - 1]) & 7, hash_one_uint64(ids[i]) & 7) << "ids " << ids[i - 1] << " then " << ids[i];
	}
}

} // namespace QV_TEST_UNIT
