// The value text reader over a file: one byte per character, strings
// decoded from UTF-8.

#include "core/io/file_access.h"
#include "core/io/variant_parser_stream_file.h"
#include "core/math/vector2.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(VariantParserStreamFile, ParsesValuesFromAFile) {
	TempDir dir;
	dir.write("v.txt", "{ \"caf\xC3\xA9\": [ 1, 2.5, Vector2( 3, 4 ) ] }");
	FileAccessRef f(FileAccess::open(dir.str("v.txt"), FileAccess::READ));
	ASSERT_TRUE(f);

	VariantParser::StreamFile stream;
	stream.file = f.get();
	Variant value;
	String error;
	int line = 0;
	ASSERT_EQ(VariantParser::parse(&stream, value, error, line), OK) << error.utf8().get_data();

	String key;
	key.parse_utf8("caf\xC3\xA9");
	Dictionary d = value;
	Array a = d[key];
	ASSERT_EQ(a.size(), 3);
	EXPECT_EQ(int(a[0]), 1);
	EXPECT_EQ(Vector2(a[2]), Vector2(3, 4));
	EXPECT_TRUE(f->is_open()); // the stream does not own the file
}

} // namespace QV_TEST_UNIT
