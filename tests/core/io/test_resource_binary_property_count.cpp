// A binary resource block whose property count is far larger than the
// file: the loop reads on until a read fails. Past the end the reads give
// zeros, a tag no value has, so the first property already fails, and the
// report comes from where it failed: the value decoder, or the loader when
// the zero name word names nothing (no string table).

#include "core/io/file_access_compressed.h"
#include "core/io/resource_format_binary.h"
#include "tests/core/io/resource_bytes.h"
#include "tests/core/io/resource_test_support.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

class BinaryPropertyCount : public ResourceFiles {};

TEST_F(BinaryPropertyCount, ACountBeyondTheFileFailsAtTheFirstPropertyItCannotRead) {
	const struct {
		const char *what;
		bool compressed;
		std::vector<std::string> strings;
		const char *reporter;
	} cases[] = {
		{ "plain", false, { "value" }, "parse_variant" },
		{ "compressed", true, { "value" }, "parse_variant" },
		{ "plain, no string table", false, {}, "poll" },
	};
	for (const auto &c : cases) {
		ResourceLayout l;
		l.main_type = "TValueRes";
		l.strings = c.strings;
		l.internal = { "local://1" };
		Bytes b = l.head();
		// Offsets of a compressed file count from its fifth byte.
		b.set_u64(l.offset_at[0], b.size() - (c.compressed ? 4 : 0));
		b.text("TValueRes").u32(0x7FFFFFFF); // and nothing after the count
		if (c.compressed) {
			FileAccessCompressed packed;
			packed.configure("RSCC");
			ASSERT_EQ(packed._open(dir.str("count.res"), FileAccess::WRITE), OK) << c.what;
			packed.store_buffer((const uint8_t *)b.out.data() + 4, b.out.size() - 4);
			packed.close();
		} else {
			put("count.res", b.out);
		}
		ErrorCapture capture;
		Error err = OK;
		EXPECT_TRUE(load_fresh("count.res", &err).is_null()) << c.what;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.what;
		EXPECT_TRUE(capture.has_from(c.reporter, "Method failed. Returning: ERR_FILE_CORRUPT")) << c.what;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
