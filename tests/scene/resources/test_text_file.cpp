// TextFile: whole files as text, and failed loads that change nothing.

#include "scene/resources/text_file.h"

#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

TEST(TextFileResource, LoadsDecodesAndKeepsTheLastGoodText) {
	ErrorCapture errors;
	TempDir dir;
	Ref<TextFile> t = memnew(TextFile);
	EXPECT_FALSE(t->has_text());
	t->reload_from_file(); // no path yet: the open fails and nothing changes
	EXPECT_EQ(errors.last(), "Condition \"err\" is true. Returned: err");

	struct Case {
		const char *name;
		std::string bytes;
		const char *text;
	};
	const Case cases[] = {
		{ "plain.txt", "line\r\nnext", "line\r\nnext" },
		{ "bom.txt", "\xEF\xBB\xBFhello", "hello" },
		{ "zero.txt", std::string("before\0after", 12), "before" },
		{ "empty.txt", "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write(c.name, c.bytes);
		ASSERT_EQ(t->load_text(dir.str(c.name)), OK);
		EXPECT_EQ(t->get_text(), String(c.text));
	}
	EXPECT_FALSE(t->has_text());

	dir.write("good.txt", "first");
	ASSERT_EQ(t->load_text(dir.str("good.txt")), OK);
	dir.write("bad.txt", "\xC3\x28");
	EXPECT_EQ(t->load_text(dir.str("bad.txt")), ERR_INVALID_DATA);
	EXPECT_TRUE(errors.has("Condition \"s.parse_utf8((const char *)w.ptr())\" is true. Returned: ERR_INVALID_DATA"));
	EXPECT_EQ(t->get_text(), String("first"));
	// A file longer than a String holds, here one whose length would wrap
	// to its first five bytes (sparse: it takes no room on the disk).
	dir.write("huge.txt", "huge!");
	ASSERT_EQ(::truncate(dir.path("huge.txt").c_str(), (off_t(1) << 32) + 5), 0);
	EXPECT_EQ(t->load_text(dir.str("huge.txt")), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(t->get_text(), String("first"));
	dir.write("good.txt", "second");
	t->reload_from_file(); // the last good path
	EXPECT_EQ(t->get_text(), String("second"));
	t->set_text("");
	EXPECT_FALSE(t->has_text());
}

} // namespace

} // namespace QV_TEST_UNIT
