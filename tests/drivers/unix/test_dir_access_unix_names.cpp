// Listing names on disk that are not valid UTF-8.

#include "core/io/dir_access.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

TEST(DirAccessUnix, UndecodableNamesListWithoutHiddenZeroUnits) {
	// The decoder refuses these while writing the name; a 0 unit left in it
	// would make the listed name "a" wherever it is passed on as a C string.
	TempDir dir;
	dir.write("a\xE0\x80\x80.png", "");
	dir.write("b\xC3\x41.png", "");
	dir.write("c\xC3\xA9.png", "");

	DirAccessRef da(DirAccess::open(dir.str()));
	ASSERT_TRUE(da);
	ASSERT_EQ(da->list_dir_begin(), OK);
	std::vector<std::string> seen;
	for (String n = da->get_next(); !n.empty(); n = da->get_next()) {
		for (int i = 0; i < n.length(); i++) {
			EXPECT_NE(n[i], 0) << text(n) << " at " << i;
		}
		seen.push_back(text(n));
	}
	std::sort(seen.begin(), seen.end());
	const std::vector<std::string> expected = {
		".",
		"..",
		"a<fffd><fffd><fffd><fffd><fffd>",
		"b<fffd><fffd><fffd><fffd><fffd>",
		"c<e9>.png",
	};
	EXPECT_EQ(seen, expected);
}

} // namespace QV_TEST_UNIT
