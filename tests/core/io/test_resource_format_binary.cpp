// The binary resource format against bytes laid out by hand from the
// format: the header and tables, every value tag both ways, references,
// byte order, the compressed form, versions, and what a hostile file may
// not do (overlong counts, deep nesting, foreign classes, scripts from
// outside the game). The saver's choices (defaults left out, sub-resource
// numbering, relative paths) and its failure path close the file.

#include "core/classes/image.h"
#include "core/config/translation.h"
#include "core/io/dir_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/resource_format_binary.h"
#include "core/math/math_funcs.h"
#include "core/variant/variant_types.h"
#include "tests/core/io/resource_bytes.h"
#include "tests/core/io/resource_test_support.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/bare_script.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

class BinaryFormat : public ResourceFiles {
protected:
	// A file whose main resource is a TValueRes with "value" stored as p_value_bytes.
	static std::string value_file(const std::string &p_value_bytes, uint32_t p_format = 3, bool p_big = false) {
		ResourceLayout l;
		l.big_endian = p_big;
		l.format = p_format;
		l.main_type = "TValueRes";
		l.strings = { "value" };
		l.internal = { "local://1" };
		Bytes b = l.head();
		const size_t block = b.size();
		b.text("TValueRes").u32(1).u32(0).raw(p_value_bytes).raw("RSRC");
		b.set_u64(l.offset_at[0], block);
		return b.out;
	}

	// The value a file with p_value_bytes reads back as; r_error gets the load's error.
	Variant read_value(const std::string &p_value_bytes, Error *r_error = nullptr, uint32_t p_format = 3) {
		put("v.res", value_file(p_value_bytes, p_format));
		Ref<TValueRes> r = load_fresh("v.res", r_error);
		return r.is_valid() ? r->value : Variant("<not loaded>");
	}

	// The bytes the saver writes for p_value (the last stored property of the block).
	std::string written_value(const Variant &p_value) {
		EXPECT_EQ(ResourceSaver::save("res://w.res", holding(p_value)), OK);
		const std::string file = bytes("w.res");
		// The block: class, count, the name word of "value" ...
		const std::string block_head = Bytes().text("TValueRes").u32(1).out;
		const size_t at = file.rfind(block_head);
		EXPECT_NE(at, std::string::npos);
		const size_t value_at = at + block_head.size() + 4;
		// ... and the value up to the trailer.
		return file.substr(value_at, file.size() - 4 - value_at);
	}
};

// A write that fails is reported by the file itself (its stores and its
// close); what wrote through it answers with its code and adds no report.
static bool only_the_files_reports(const ErrorCapture &p_reports) {
	for (const CapturedError &e : p_reports.errors) {
		if (e.function != "close" && e.function.compare(0, 6, "store_") != 0) {
			return false;
		}
	}
	return true;
}

Bytes le() {
	return Bytes();
}

template <class T>
Variant pool(std::initializer_list<T> p_items) {
	PoolVector<T> out;
	for (const T &item : p_items) {
		out.push_back(item);
	}
	return out;
}

Array list(std::initializer_list<Variant> p_items) {
	Array out;
	for (const Variant &item : p_items) {
		out.push_back(item);
	}
	return out;
}

TEST_F(BinaryFormat, HeaderAndTablesOfASavedTranslation) {
	// A translation saved with its defaults: the worked layout of the format.
	Ref<PHashTranslation> t;
	t.instance();
	ASSERT_EQ(ResourceSaver::save("res://t.translation", t), OK);
	const std::string file = bytes("t.translation");

	ResourceLayout l;
	l.main_type = "PHashTranslation";
	l.strings = { "resource_local_to_scene", "resource_name", "messages", "locale", "hash_table", "bucket_table", "strings", "script" };
	l.internal = { "local://1" };
	Bytes expected = l.head();
	ASSERT_GE(file.size(), expected.size() + 8);
	expected.set_u64(l.offset_at[0], expected.size());
	EXPECT_EQ(file.substr(0, expected.size()), expected.out);
	// The fields where the format's worked example places them.
	EXPECT_EQ(file.substr(109, 4), le().u32(8).out);
	EXPECT_EQ(file.substr(238, 4), le().u32(0).out);
	EXPECT_EQ(file.substr(242, 4), le().u32(1).out);
	EXPECT_EQ(file.substr(file.size() - 4), "RSRC");
	// Defaults are left out of the block but their names are in the table.
	EXPECT_EQ(file.substr(expected.size(), 25), le().text("PHashTranslation").u32(0).out);
}

// The saver stores any resource as ".res" too, and files name their
// dependencies with a type hint, so a ".res" answers for every type: one
// holding a translation loads when a translation is asked for, and the
// hint still turns away the extensions of unrelated classes.
TEST_F(BinaryFormat, AResFileAnswersForTheTypeItHolds) {
	Ref<Translation> t;
	t.instance();
	t->set_locale("es");
	ASSERT_EQ(ResourceSaver::save("res://held.res", t), OK);
	Ref<Translation> back = ResourceLoader::load("res://held.res", "Translation", true);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_locale(), "es");

	List<String> extensions;
	ResourceFormatLoaderBinary().get_recognized_extensions_for_type("Translation", &extensions);
	std::vector<std::string> names;
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		names.push_back(text(E->get()));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "res", "translation" }));
}

TEST_F(BinaryFormat, AResourceWithoutAPathIsStoredAsLocalOne) {
	Ref<TValueRes> r = holding(5);
	ASSERT_EQ(ResourceSaver::save("res://a.res", r), OK);
	EXPECT_EQ(r->get_subindex(), 1);
	const std::string file = bytes("a.res");
	EXPECT_NE(file.find(le().u32(1).text("local://1").out), std::string::npos);

	r->set_path("res://a.res");
	ASSERT_EQ(ResourceSaver::save("res://a.res", r), OK);
	EXPECT_NE(bytes("a.res").find(le().u32(1).text("res://a.res").out), std::string::npos);
}

TEST_F(BinaryFormat, WriterEncodings) {
	ErrorCapture capture;
	const struct {
		const char *what;
		Variant value;
		std::string bytes;
	} cases[] = {
		{ "nil", Variant(), le().u32(1).out },
		{ "true", true, le().u32(2).u32(1).out },
		{ "int max", (int64_t)2147483647, le().u32(3).u32(0x7FFFFFFF).out },
		{ "int min", (int64_t)-2147483648LL, le().u32(3).u32(0x80000000).out },
		{ "int over", (int64_t)2147483648LL, le().u32(40).u64(2147483648ULL).out },
		{ "int under", (int64_t)-2147483649LL, le().u32(40).u64((uint64_t)-2147483649LL).out },
		{ "half", 0.5, le().u32(4).f32(0.5f).out },
		{ "tenth", 0.1, le().u32(41).f64(0.1).out },
		{ "inf", (double)INFINITY, le().u32(4).f32(INFINITY).out },
		{ "empty text", String(), le().u32(5).u32(1).u8(0).out },
		{ "text", String("abc"), le().u32(5).text("abc").out },
		{ "vector2", Vector2(1, 2), le().u32(10).f32(1).f32(2).out },
		{ "rect2", Rect2(1, 2, 3, 4), le().u32(11).f32(1).f32(2).f32(3).f32(4).out },
		{ "vector3", Vector3(1, 2, 3), le().u32(12).f32(1).f32(2).f32(3).out },
		{ "plane", Plane(1, 2, 3, 4), le().u32(13).f32(1).f32(2).f32(3).f32(4).out },
		{ "quat", Quat(1, 2, 3, 4), le().u32(14).f32(1).f32(2).f32(3).f32(4).out },
		{ "aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), le().u32(15).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).out },
		{ "basis rows", Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), le().u32(16).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8).f32(9).out },
		{ "transform", Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)), le().u32(17).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8).f32(9).f32(10).f32(11).f32(12).out },
		{ "transform2d", Transform2D(1, 2, 3, 4, 5, 6), le().u32(18).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).out },
		{ "color", Color(0.5, 0.25, 1, 0), le().u32(20).f32(0.5).f32(0.25).f32(1).f32(0).out },
		{ "5 bytes", pool<uint8_t>({ 1, 2, 3, 4, 5 }), le().u32(31).u32(5).raw("\1\2\3\4\5").raw(std::string(3, '\0')).out },
		{ "4 bytes", pool<uint8_t>({ 1, 2, 3, 4 }), le().u32(31).u32(4).raw("\1\2\3\4").out },
		{ "no bytes", Variant(PoolByteArray()), le().u32(31).u32(0).out },
		{ "ints", pool<int>({ -1, 7 }), le().u32(32).u32(2).u32(0xFFFFFFFF).u32(7).out },
		{ "vector2s", pool<Vector2>({ Vector2(1, 2) }), le().u32(37).u32(1).f32(1).f32(2).out },
		{ "vector3s", pool<Vector3>({ Vector3(1, 2, 3) }), le().u32(35).u32(1).f32(1).f32(2).f32(3).out },
		{ "colors", pool<Color>({ Color(1, 0, 0, 1) }), le().u32(36).u32(1).f32(1).f32(0).f32(0).f32(1).out },
		{ "array", Variant(list({ 1, "x" })), le().u32(30).u32(2).u32(3).u32(1).u32(5).text("x").out },
		{ "rid", Variant(RID()), le().u32(23).u32(0).out },
	};
	for (const auto &c : cases) {
		capture.clear();
		EXPECT_EQ(written_value(c.value), c.bytes) << c.what;
		// A value the format holds is saved without a report, an empty
		// block as much as any.
		if (c.value.get_type() != Variant::_RID) {
			EXPECT_EQ(capture.count(), 0u) << c.what << ": " << capture.last();
		}
		// What the writer wrote reads back as the value (an RID as its id).
		const Variant back = read_value(c.bytes);
		EXPECT_TRUE(c.value.get_type() == Variant::_RID ? back == Variant(0) : back == c.value) << c.what;
	}
	EXPECT_TRUE(capture.has_from("write_variant", "Can't save RIDs."));

	const std::string nan = written_value(NAN);
	EXPECT_EQ(nan.substr(0, 4), le().u32(41).out);

	// Keys in insertion order.
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	EXPECT_EQ(written_value(d), le().u32(26).u32(2).u32(5).text("b").u32(3).u32(1).u32(5).text("a").u32(3).u32(2).out);

	// Node path names come from the string table, where the scan put them.
	const std::string np = written_value(NodePath("/a/b:c"));
	const std::string table = bytes("w.res");
	EXPECT_NE(table.find(le().text("a").text("b").text("c").out), std::string::npos);
	EXPECT_EQ(np.substr(0, 8), le().u32(22).u16(2).u16(0x8001).out);
	EXPECT_EQ(np.size(), 20u);
}

TEST_F(BinaryFormat, ReaderDecodings) {
	const struct {
		const char *what;
		std::string bytes;
		Variant value;
	} cases[] = {
		{ "bool 7", le().u32(2).u32(7).out, true },
		{ "all ones", le().u32(3).u32(0xFFFFFFFF).out, -1 },
		{ "int64", le().u32(40).u64(1ULL << 40).out, (int64_t)1 << 40 },
		{ "real widened", le().u32(4).f32(0.1f).out, (double)0.1f },
		{ "double", le().u32(41).f64(0.1).out, 0.1 },
		{ "length 0", le().u32(5).u32(0).out, String() },
		{ "up to the zero", le().u32(5).u32(6).raw(std::string("ab\0cd\0", 6)).out, String("ab") },
		{ "rid as int", le().u32(23).u32(0xFFFFFFFF).out, (int64_t)0xFFFFFFFF },
		{ "array count bit 31", le().u32(30).u32(0x80000002).u32(1).u32(1).out, list({ Variant(), Variant() }) },
		{ "null reference", le().u32(24).u32(0).out, Variant() },
		{ "inline name", le().u32(22).u16(1).u16(0).u32(0x80000002).raw(std::string("n\0", 2)).out, NodePath("n") },
	};
	for (const auto &c : cases) {
		Error err = FAILED;
		Variant v = read_value(c.bytes, &err);
		EXPECT_EQ(err, OK) << c.what;
		EXPECT_TRUE(v == c.value) << c.what << ": " << text(v);
		EXPECT_EQ(v.get_type(), c.value.get_type()) << c.what;
	}

	// A later equal key replaces the value.
	Dictionary d = read_value(le().u32(26).u32(2).u32(5).text("k").u32(3).u32(1).u32(5).text("k").u32(3).u32(2).out);
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ((int)d["k"], 2);

	// Before format 3 the stored subname count is one short.
	NodePath old = read_value(le().u32(22).u16(1).u16(1).u32(0).u32(0).u32(0).out, nullptr, 2);
	EXPECT_EQ(old.get_subname_count(), 2);
}

TEST_F(BinaryFormat, EmbeddedImages) {
	ErrorCapture capture;
	Ref<Image> raw = read_value(le().u32(21).u32(1).u32(1).u32(1).u32(0).u32(Image::FORMAT_RGB8).u32(3).raw("\1\2\3").u8(0).out);
	ASSERT_TRUE(raw.is_valid());
	EXPECT_EQ(raw->get_width(), 1);
	EXPECT_EQ(raw->get_format(), Image::FORMAT_RGB8);

	// Whatever the sides, format and bytes, the image itself judges them:
	// refused, it stays empty with its own report.
	const struct {
		uint32_t width, format;
		std::string bytes;
		int stored_width;
		const char *report;
	} raws[] = {
		{ 16385, Image::FORMAT_RGBA8, "", 0, "Condition \"p_width > MAX_WIDTH\" is true." },
		{ 1, Image::FORMAT_RGBA8, "abc", 0, "Condition \"p_data.size() != size\" is true." },
		{ 1, 40, "", 1, nullptr }, // a format past the last one has no bytes
	};
	for (const auto &c : raws) {
		capture.clear();
		Bytes b = le().u32(21).u32(1).u32(c.width).u32(1).u32(0).u32(c.format).u32(uint32_t(c.bytes.size())).raw(c.bytes);
		b.raw(std::string((4 - c.bytes.size() % 4) % 4, '\0'));
		Ref<Image> img = read_value(b.out);
		ASSERT_TRUE(img.is_valid()) << c.width << " " << c.format;
		EXPECT_EQ(img->get_width(), c.stored_width) << c.width << " " << c.format;
		if (c.report) {
			EXPECT_TRUE(capture.has_from("create", c.report)) << c.report;
		} else {
			EXPECT_EQ(img->get_format(), Image::Format(c.format));
			EXPECT_EQ(capture.count(), 0u);
		}
	}

	// Packed forms without an unpacker, and unknown encodings, skip their bytes.
	for (uint32_t encoding : { 3u, 7u }) {
		Array a = read_value(le().u32(30).u32(2).u32(21).u32(encoding).u32(5).raw("12345").raw(std::string(3, '\0')).u32(3).u32(9).out);
		ASSERT_EQ(a.size(), 2) << encoding;
		EXPECT_TRUE(a[0].is_zero()) << encoding;
		EXPECT_EQ((int)a[1], 9) << encoding;
	}

	Error err = OK;
	read_value(le().u32(21).u32(1).u32(1).u32(1).u32(0).u32(0x01000005).out, &err);
	EXPECT_EQ(err, ERR_PARSE_ERROR);
	EXPECT_TRUE(capture.has_from("parse_variant", "Format version for encoded binary image is too new."));
	// Inside an array, any failure is a corrupt file.
	read_value(le().u32(30).u32(1).u32(21).u32(1).u32(1).u32(1).u32(0).u32(0x01000005).out, &err);
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_TRUE(capture.has_from("parse_variant", "Condition \"err\" is true. Returned: ERR_FILE_CORRUPT"));
}

TEST_F(BinaryFormat, InvalidTagsAndBrokenBoundsAreCorrupt) {
	ErrorCapture capture;
	std::string deep;
	for (int i = 0; i < 300; i++) {
		deep += le().u32(30).u32(1).out;
	}
	const struct {
		const char *what;
		std::string bytes;
	} cases[] = {
		{ "tag 0", le().u32(0).out },
		{ "tag 19", le().u32(19).out },
		{ "tag 42", le().u32(42).out },
		{ "reference kind 4", le().u32(24).u32(4).out },
		{ "text longer than the file", le().u32(5).u32(0x7FFFFFF0).out },
		{ "negative text length", le().u32(5).u32(0xFFFFFFF0).out },
		{ "array count beyond the file", le().u32(30).u32(0x7FFFFFFF).out },
		{ "dictionary count beyond the file", le().u32(26).u32(1000000).out },
		{ "byte count beyond the file", le().u32(31).u32(0xFFFFFFF0).out },
		{ "color count beyond the file", le().u32(36).u32(0x10000000).out },
		{ "strings beyond the file", le().u32(34).u32(0x40000000).out },
		{ "name index beyond the table", le().u32(22).u16(1).u16(0).u32(5).out },
		{ "node path names beyond the file", le().u32(22).u16(0xFFFF).u16(0x7FFF).out },
		{ "nesting 300 deep", deep + le().u32(1).out },
	};
	for (const auto &c : cases) {
		Error err = OK;
		read_value(c.bytes, &err);
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.what;
	}
}

// Under an allocation cap of 8 MiB, counts and lengths a file gives (each
// within what the file holds) ask for blocks past it: an array of 400,000
// values (24 bytes each), a string array of 1.2 million, a pool of ints, a
// text and a string table. Each refusal (the array reports it) fails the
// load, or gives the empty type, and nothing is read into the block that
// was not given; the process goes on.
TEST_F(BinaryFormat, BlocksTheAllocatorRefusesFailTheLoad) {
	if (!in_allocation_capped_child("BinaryFormat.BlocksTheAllocatorRefusesFailTheLoad", 8)) {
		return;
	}
	// A value file up to its stored value, whose bytes follow.
	std::string value_head = value_file("");
	value_head.resize(value_head.size() - 4);
	const std::string zero_word(4, '\0');
	const struct {
		const char *what;
		std::string head;
		std::string unit;
		int count;
	} values[] = {
		{ "array of 400,000 nils", le().u32(30).u32(400000).out, le().u32(1).out, 400000 },
		{ "string array of 1.2 million", le().u32(34).u32(1200000).out, zero_word, 1200000 },
		{ "pool of 2.5 million ints", le().u32(32).u32(2500000).out, zero_word, 2500000 },
		{ "text of 9 MB", le().u32(5).u32(9000000).out, "a", 9000000 },
	};
	for (const auto &c : values) {
		SCOPED_TRACE(c.what);
		dir.write_large("big.res", value_head + c.head, c.unit, c.count, "RSRC");
		ErrorCapture capture;
		Error err = OK;
		EXPECT_TRUE(load_fresh("big.res", &err).is_null());
		EXPECT_NE(err, OK);
		EXPECT_GE(capture.count(), 1u);
	}

	// The header's texts and tables: a main type of 9 MB, a string table
	// of 1.2 million entries.
	ResourceLayout layout;
	std::string table_head = layout.head().out;
	table_head.resize(table_head.size() - 12); // before the three table counts
	const std::string file_head = table_head.substr(0, 24);
	dir.write_large("type.res", file_head + le().u32(9000000).out, "a", 9000000, "");
	dir.write_large("table.res", table_head + le().u32(1200000).out, zero_word, 1200000, "");
	for (const char *file : { "type.res", "table.res" }) {
		SCOPED_TRACE(file);
		ErrorCapture capture;
		Error err = OK;
		EXPECT_TRUE(load_fresh(file, &err).is_null());
		EXPECT_NE(err, OK);
		EXPECT_GE(capture.count(), 1u);
	}
	ResourceFormatLoaderBinary binary;
	ErrorCapture capture;
	EXPECT_EQ(binary.get_resource_type("res://type.res"), "");
	EXPECT_NE(binary.rename_dependencies("res://type.res", Map<String, String>()), OK);
	EXPECT_GE(capture.count(), 2u);
	for (const char *file : { "big.res", "type.res", "table.res" }) {
		::remove(dir.path(file).c_str());
	}
	end_allocation_capped_body();
}

// The nesting cap at its edge: a value 256 levels below the stored one
// loads; one level more makes the file corrupt.
TEST_F(BinaryFormat, ValuesNestUpToTheCapAndNoDeeper) {
	for (int arrays : { 256, 257 }) {
		SCOPED_TRACE(arrays);
		std::string bytes;
		for (int i = 0; i < arrays; i++) {
			bytes += le().u32(30).u32(1).out;
		}
		bytes += le().u32(3).u32(7).out;
		ErrorCapture capture;
		Error err = FAILED;
		Variant v = read_value(bytes, &err);
		if (arrays == 256) {
			ASSERT_EQ(err, OK);
			for (int i = 0; i < arrays; i++) {
				ASSERT_EQ(v.get_type(), Variant::ARRAY);
				v = Array(v)[0];
			}
			EXPECT_EQ(int(v), 7);
		} else {
			EXPECT_EQ(err, ERR_FILE_CORRUPT);
			ASSERT_FALSE(capture.errors.empty());
			EXPECT_NE(capture.errors.front().message.find("nest too deep"), std::string::npos) << capture.errors.front().message;
		}
	}
}

TEST_F(BinaryFormat, HeaderChecks) {
	ErrorCapture capture;
	const struct {
		const char *what;
		uint32_t major, minor, format;
		Error expected;
	} cases[] = {
		{ "minor 99", 3, 99, 3, OK },
		{ "format 0", 3, 2, 0, OK },
		{ "major 4", 4, 2, 3, ERR_FILE_UNRECOGNIZED },
		{ "format 4", 3, 2, 4, ERR_FILE_UNRECOGNIZED },
	};
	for (const auto &c : cases) {
		ResourceLayout l;
		l.major = c.major;
		l.minor = c.minor;
		l.format = c.format;
		l.internal = { "local://1" };
		Bytes b = l.head();
		b.set_u64(l.offset_at[0], b.size());
		b.text("Resource").u32(0).raw("RSRC");
		put("h.res", b.out);
		Error err = FAILED;
		load_fresh("h.res", &err);
		EXPECT_EQ(err, c.expected) << c.what;
	}

	Error err = OK;
	put("x.res", "RSRX and more");
	EXPECT_TRUE(load_fresh("x.res", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);

	// Tables cut short, and counts that cannot fit in what is left.
	ResourceLayout l;
	l.internal = { "local://1" };
	const std::string whole = l.head().out;
	put("cut.res", whole.substr(0, whole.size() - 3));
	load_fresh("cut.res", &err);
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	put("count.res", whole.substr(0, whole.size() - 24) + le().u32(0x7FFFFFFF).out);
	load_fresh("count.res", &err);
	EXPECT_EQ(err, ERR_FILE_CORRUPT);

	// An offset beyond the data, before a block it does not name: read
	// there, the class name is empty and the registry refuses it. A
	// compressed file does not move there; it must not load the block it
	// stays at either.
	Bytes far = l.head();
	far.set_u64(l.offset_at[0], 1u << 30);
	far.text("TValueRes").u32(0).raw("RSRC");
	put("far.res", far.out);
	capture.clear();
	EXPECT_TRUE(load_fresh("far.res", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_TRUE(capture.has_from("instance", "Condition \"!ti\" is true. Returned: __null"));
	EXPECT_TRUE(capture.has_from("poll", "Method failed. Returning: ERR_FILE_CORRUPT"));
	{
		FileAccessCompressed packed;
		packed.configure("RSCC");
		ASSERT_EQ(packed._open(dir.str("far_packed.res"), FileAccess::WRITE), OK);
		packed.store_buffer((const uint8_t *)far.out.data() + 4, far.out.size() - 4);
		packed.close();
	}
	EXPECT_TRUE(load_fresh("far_packed.res", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	l.internal.clear();
	put("empty.res", l.head().out);
	load_fresh("empty.res", &err);
	EXPECT_EQ(err, ERR_BUG);
	EXPECT_TRUE(capture.has_from("poll", "Condition \"s >= internal_resources.size()\" is true. Returned: error"));
}

namespace {
// No resource: a file that names it must not get its constructor run.
class TMadeOnSight : public Object {
	QVCLASS(TMadeOnSight, Object);

public:
	static int made;
	TMadeOnSight() { made++; }
};
int TMadeOnSight::made = 0;
} // namespace

TEST_F(BinaryFormat, OnlyResourceClassesAreMade) {
	ClassDB::register_class<TMadeOnSight>();
	TMadeOnSight::made = 0;
	ErrorCapture capture;
	for (const char *type : { "MainLoop", "Object", "TMadeOnSight", "NoSuchClass", "" }) {
		ResourceLayout l;
		l.internal = { "local://1" };
		Bytes b = l.head();
		b.set_u64(l.offset_at[0], b.size());
		b.text(type).u32(0).raw("RSRC");
		put("c.res", b.out);
		const int objects = ObjectDB::get_object_count();
		Error err = OK;
		EXPECT_TRUE(load_fresh("c.res", &err).is_null()) << type;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << type;
		EXPECT_EQ(ObjectDB::get_object_count(), objects) << type;
	}
	EXPECT_EQ(TMadeOnSight::made, 0);
}

TEST_F(BinaryFormat, FormerClassNamesAreMadeAsTheirSuccessorsAndUnknownOnesAreReportedByTheRegistry) {
	ClassDB::add_compatibility_class("FormerValueRes", "TValueRes");
	const auto file_of = [](const char *p_type) {
		ResourceLayout l;
		l.main_type = p_type;
		l.strings = { "number" };
		l.internal = { "local://1" };
		Bytes b = l.head();
		b.set_u64(l.offset_at[0], b.size());
		b.text(p_type).u32(1).u32(0).u32(3).u32(42).raw("RSRC");
		return b.out;
	};
	put("former.res", file_of("FormerValueRes"));
	Ref<TValueRes> former = load_fresh("former.res");
	ClassDB::compat_classes.erase("FormerValueRes");
	ASSERT_TRUE(former.is_valid());
	EXPECT_EQ(former->number, 42);

	ErrorCapture capture;
	put("unknown.res", file_of("NoSuchClass"));
	Error err = OK;
	EXPECT_TRUE(load_fresh("unknown.res", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_TRUE(capture.has("Condition \"!ti\" is true. Returned: __null"));
	EXPECT_TRUE(capture.has_from("poll", "Method failed. Returning: ERR_FILE_CORRUPT"));
}

TEST_F(BinaryFormat, FilesFromOutsideTheGameSetNoScriptAndNoPath) {
	// "script" and "resource_path" as the file's own properties.
	ResourceLayout l;
	l.main_type = "TValueRes";
	l.strings = { "resource_path", "script", "number" };
	l.internal = { "local://1" };
	Bytes b = l.head();
	b.set_u64(l.offset_at[0], b.size());
	b.text("TValueRes").u32(3);
	b.u32(0).u32(5).text("res://claimed.res");
	b.u32(1).u32(1);
	b.u32(2).u32(3).u32(42);
	b.raw("RSRC");
	put("own.res", b.out);
	TempDir elsewhere; // outside the project
	elsewhere.write("own.res", b.out);

	{
		ErrorCapture capture;
		Ref<TValueRes> outside = ResourceLoader::load(elsewhere.str("own.res"), "", true);
		ASSERT_TRUE(outside.is_valid());
		EXPECT_EQ(outside->number, 42);
		EXPECT_EQ(text(outside->get_path()), elsewhere.path("own.res"));
		EXPECT_TRUE(capture.has("Property 'script' of '" + elsewhere.path("own.res") + "' is not set: the file is not one of the game's own."));
		EXPECT_FALSE(ResourceCache::has("res://claimed.res"));
	}
	{
		// The game's own file is trusted with both.
		Ref<TValueRes> own = load_fresh("own.res");
		ASSERT_TRUE(own.is_valid());
		EXPECT_EQ(text(own->get_path()), "res://claimed.res");
	}
}

// A script class whose name does not say so: known by its class chain.
class TBehaviour : public BareScript {
	QVCLASS(TBehaviour, BareScript);
};

// A file from outside the game neither makes a script (as a sub-resource or
// as its main resource) nor loads one (from its external table or a
// reference inside a value, whatever type it declares: the file's own type
// decides), each with the text format's report and no resource. The game's
// own copy of each file loads.
TEST_F(BinaryFormat, FilesFromOutsideTheGameNeitherMakeNorLoadScripts) {
	ClassDB::register_class<TBehaviour>();
	const auto file = [](const char *p_main, std::vector<std::pair<std::string, std::string>> p_external, std::vector<std::string> p_blocks) {
		ResourceLayout l;
		l.main_type = p_main;
		l.strings = { "value" };
		l.external = p_external;
		for (size_t i = 0; i < p_blocks.size(); i++) {
			l.internal.push_back("local://" + std::to_string(i + 1));
		}
		Bytes b = l.head();
		for (size_t i = 0; i < p_blocks.size(); i++) {
			b.set_u64(l.offset_at[i], b.size());
			b.raw(p_blocks[i]);
		}
		return b.raw("RSRC").out;
	};
	const std::string plain = le().text("TValueRes").u32(0).out;
	put("behaviour.res", file("TBehaviour", {}, { le().text("TBehaviour").u32(0).out }));

	struct Case {
		std::string bytes;
		std::string report; // after "<file>: A file from outside the game "
	};
	const Case cases[] = {
		{ file("TValueRes", { { "Resource", "res://behaviour.res" } }, { plain }), "refers to a script: res://behaviour.res" },
		{ file("TValueRes", { { "TValueRes", "res://behaviour.res" } }, { plain }), "refers to a script: res://behaviour.res" },
		{ file("TValueRes", {}, { le().text("TValueRes").u32(1).u32(0).u32(24).u32(1).text("Resource").text("res://behaviour.res").out }), "refers to a script: res://behaviour.res" },
		{ file("TValueRes", {}, { le().text("TBehaviour").u32(0).out, plain }), "makes a script: TBehaviour" },
		{ file("TBehaviour", {}, { le().text("TBehaviour").u32(0).out }), "makes a script: TBehaviour" },
	};
	TempDir outside;
	for (const Case &c : cases) {
		put("mine.res", c.bytes);
		EXPECT_TRUE(load_fresh("mine.res").is_valid()) << c.report;
		outside.write("mod.res", c.bytes);
		ErrorCapture capture;
		Error err = OK;
		EXPECT_TRUE(ResourceLoader::load(outside.str("mod.res"), "", true, &err).is_null()) << c.report;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.report;
		EXPECT_TRUE(capture.has(outside.path("mod.res") + ": A file from outside the game " + c.report)) << c.report;
	}
}

TEST_F(BinaryFormat, ReferencesInsideAndOutsideTheFile) {
	ErrorCapture capture;
	dir.mkdir("lib");
	Ref<TValueRes> shared = holding(String("shared"));
	Ref<TValueRes> ext = holding(String("ext"));
	ASSERT_EQ(ResourceSaver::save("res://lib/ext.res", ext), OK);
	ext = ResourceLoader::load("res://lib/ext.res"); // now it has a path
	ASSERT_TRUE(ext.is_valid());

	Ref<TValueRes> main = holding(list({ shared, shared, ext }));
	main->sub = shared;
	ASSERT_EQ(ResourceSaver::save("res://lib/main.res", main), OK);

	{
		Ref<TValueRes> back = load_fresh("lib/main.res");
		ASSERT_TRUE(back.is_valid());
		Array a = back->value;
		ASSERT_EQ(a.size(), 3);
		// The shared sub-resource is written once and referred to twice.
		EXPECT_EQ(Ref<TValueRes>(a[0]).ptr(), Ref<TValueRes>(a[1]).ptr());
		EXPECT_EQ(Ref<TValueRes>(a[0]).ptr(), back->sub.ptr());
		EXPECT_EQ(text(back->sub->get_path()), "res://lib/main.res::1");
		EXPECT_EQ(back->sub->get_subindex(), 1);
		EXPECT_EQ(Ref<TValueRes>(a[2]).ptr(), ext.ptr());

		// Loaded again while those live: no sub-resource is made twice, and
		// the new main resource leaves the cached path alone.
		Ref<TValueRes> cached = ResourceLoader::load("res://lib/main.res");
		Ref<TValueRes> again = load_fresh("lib/main.res");
		EXPECT_EQ(again->sub.ptr(), back->sub.ptr());
		EXPECT_EQ(text(again->get_path()), "");
	}

	// A missing dependency: the stage fails the load, or is skipped.
	main = Ref<TValueRes>();
	ext = Ref<TValueRes>();
	DirAccessRef da(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	da->remove(dir.str("lib/ext.res"));
	Error err = OK;
	capture.clear();
	EXPECT_TRUE(load_fresh("lib/main.res", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_MISSING_DEPENDENCIES);
	// The stage reports its fixed text alone.
	const bool plain = std::any_of(capture.errors.begin(), capture.errors.end(), [](const CapturedError &e) {
		return e.error == "Method failed. Returning: error" && e.message.empty();
	});
	EXPECT_TRUE(plain);
	ResourceLoader::set_abort_on_missing_resources(false);
	Ref<TValueRes> back = load_fresh("lib/main.res", &err);
	ResourceLoader::set_abort_on_missing_resources(true);
	ASSERT_TRUE(back.is_valid());
	EXPECT_TRUE(Array(back->value)[2].is_zero());
	EXPECT_TRUE(capture.has_from("parse_variant", "Couldn't load resource: res://lib/ext.res"));
}

TEST_F(BinaryFormat, ExternalIndexOutOfTheTableReadsAsNil) {
	ErrorCapture capture;
	for (uint32_t index : { 0xFFFFFFFFu, 0u }) {
		Error err = FAILED;
		Variant v = read_value(le().u32(24).u32(3).u32(index).out, &err);
		EXPECT_EQ(err, OK);
		EXPECT_EQ(v.get_type(), Variant::NIL);
	}
	EXPECT_TRUE(capture.has_from("parse_variant", "Broken external resource! (index out of size)"));
}

TEST_F(BinaryFormat, RelativePathsAndSelfReferences) {
	ErrorCapture capture;
	dir.mkdir("levels");
	dir.mkdir("levels/tex");
	Ref<TValueRes> tex = holding(1);
	ASSERT_EQ(ResourceSaver::save("res://levels/tex/b.res", tex), OK);
	tex = ResourceLoader::load("res://levels/tex/b.res");

	Ref<TValueRes> level = holding(tex);
	ASSERT_EQ(ResourceSaver::save("res://levels/a.res", level, ResourceSaver::FLAG_RELATIVE_PATHS), OK);
	EXPECT_NE(bytes("levels/a.res").find(le().text("TValueRes").text("tex/b.res").out), std::string::npos);
	// Values resolve the stored path against the file's folder, while the
	// dependency stage takes it from "res://" (kept as files rely on it),
	// so such a file loads only without the abort on missing dependencies.
	ResourceLoader::set_abort_on_missing_resources(false);
	Ref<TValueRes> back = load_fresh("levels/a.res");
	ResourceLoader::set_abort_on_missing_resources(true);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(Ref<TValueRes>(back->value).ptr(), tex.ptr());

	// A reference to the file being saved reads back as nothing.
	Ref<TValueRes> self = ResourceLoader::load("res://levels/tex/b.res");
	self->value = self;
	ASSERT_EQ(ResourceSaver::save("res://levels/tex/b.res", self), OK);
	self->value = Variant(); // no cycle left behind
	EXPECT_TRUE(capture.has("Circular reference to resource being saved found: 'res://levels/tex/b.res' will be null next time it's loaded."));
	EXPECT_EQ(Ref<TValueRes>(load_fresh("levels/tex/b.res"))->value.get_type(), Variant::NIL);
}

TEST_F(BinaryFormat, BuiltInResourcesInACycleAreCutAndTheReferenceSavedAsNull) {
	// A ring of built-in resources, each holding the next in "value", the
	// last holding the first; saved as the main resource or under one.
	struct Case {
		int ring;
		bool under_main;
	};
	const Case cases[] = { { 1, false }, { 2, false }, { 1, true }, { 3, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.ring) + (c.under_main ? " under a main resource" : ""));
		std::vector<Ref<TValueRes>> ring;
		for (int i = 0; i < c.ring; i++) {
			ring.push_back(holding(Variant()));
		}
		for (int i = 0; i < c.ring; i++) {
			ring[i]->value = ring[(i + 1) % c.ring];
		}
		Ref<TValueRes> main = c.under_main ? holding(ring[0]) : ring[0];

		ErrorCapture capture;
		const Error err = ResourceSaver::save("res://ring.res", main);
		for (const Ref<TValueRes> &r : ring) {
			r->value = Variant(); // no cycle left behind
		}
		EXPECT_EQ(err, OK);
		EXPECT_TRUE(capture.has("Condition \"walking.has(res)\" is true."));
		ASSERT_FALSE(capture.errors.empty());
		EXPECT_EQ(capture.errors.front().message, "Built-in resources refer to each other in a cycle; the reference is saved as null.");

		// Each holds the next, and the one that closed the ring holds nothing.
		Ref<TValueRes> at = load_fresh("ring.res");
		ASSERT_TRUE(at.is_valid());
		if (c.under_main) {
			at = at->value;
		}
		for (int i = 1; i < c.ring; i++) {
			ASSERT_TRUE(at.is_valid());
			at = at->value;
		}
		ASSERT_TRUE(at.is_valid());
		EXPECT_EQ(at->value.get_type(), Variant::NIL);
		EXPECT_FALSE(capture.has("Couldn't load resource: res://ring.res::1"));
	}
}

TEST_F(BinaryFormat, SubresourceNumbersAndSavedProperties) {
	Ref<TValueRes> a = holding(1);
	Ref<TValueRes> b = holding(2);
	Ref<TValueRes> c = holding(3);
	a->set_subindex(4);
	b->set_subindex(4); // met second: renumbered
	Ref<TValueRes> main = holding(list({ a, b, c }));
	main->editor_note = "kept";
	main->number = 7; // the default: left out
	ASSERT_EQ(ResourceSaver::save("res://n.res", main, ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(a->get_subindex(), 4);
	EXPECT_EQ(b->get_subindex(), 5);
	EXPECT_EQ(c->get_subindex(), 6);
	EXPECT_EQ(text(b->get_path()), "res://n.res::5");
	const std::string file = bytes("n.res");
	EXPECT_NE(file.find("__editor_note"), std::string::npos);
	EXPECT_NE(file.find("number"), std::string::npos); // in the table only

	Ref<TValueRes> back = load_fresh("n.res");
	EXPECT_EQ(text(back->editor_note), "kept");
	ASSERT_EQ(ResourceSaver::save("res://n.res", main, ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), OK);
	EXPECT_EQ(bytes("n.res").find("__editor_note"), std::string::npos);

	// A resource that is not persistent is stored with its owner.
	Ref<TValueRes> owner = holding(0);
	owner->transient = holding(String("t"));
	ASSERT_EQ(ResourceSaver::save("res://t.res", owner), OK);
	back = load_fresh("t.res");
	ASSERT_TRUE(back->transient.is_valid());
	EXPECT_EQ(text(Ref<TValueRes>(back->transient)->value), "t");
}

TEST_F(BinaryFormat, BigEndianFiles) {
	PoolIntArray ints;
	ints.push_back(0x01020304);
	Ref<TValueRes> r = holding(list({ ints, 7, Vector2(1.5, -2), (int64_t)1 << 40 }));
	ASSERT_EQ(ResourceSaver::save("res://be.res", r, ResourceSaver::FLAG_SAVE_BIG_ENDIAN), OK);
	const std::string file = bytes("be.res");
	Bytes head;
	head.raw("RSRC").u32(1);
	head.big = true;
	head.u32(0).u32(3).u32(2).u32(3);
	EXPECT_EQ(file.substr(0, 24), head.out);

	// Pool arrays come back as they were written, element by element.
	Ref<TValueRes> back = load_fresh("be.res");
	ASSERT_TRUE(back.is_valid());
	EXPECT_TRUE(back->value == r->value) << text(back->value);
}

TEST_F(BinaryFormat, CompressedFiles) {
	Ref<TValueRes> r = holding(String(std::string(10000, 'z').c_str()));
	r->sub = holding(3);
	ASSERT_EQ(ResourceSaver::save("res://plain.res", r), OK);
	ASSERT_EQ(ResourceSaver::save("res://packed.res", r, ResourceSaver::FLAG_COMPRESS), OK);
	const std::string plain = bytes("plain.res");
	const std::string packed = bytes("packed.res");
	EXPECT_EQ(packed.substr(0, 4), "RSCC");
	EXPECT_LT(packed.size(), plain.size() / 4);

	// The stream inside is the plain file from its fifth byte, offsets 4 smaller.
	FileAccessCompressed fac;
	fac.configure("RSCC");
	ASSERT_EQ(fac._open(dir.str("packed.res"), FileAccess::READ), OK);
	std::string stream(fac.get_len(), '\0');
	fac.get_buffer((uint8_t *)&stream[0], stream.size());
	ASSERT_EQ(stream.size(), plain.size() - 4);
	const size_t table = plain.find(le().u32(2).text("local://1").out) + 4 + 14;
	uint64_t plain_offset, stream_offset;
	memcpy(&plain_offset, &plain[table], 8);
	memcpy(&stream_offset, &stream[table - 4], 8);
	EXPECT_EQ(stream_offset + 4, plain_offset);
	EXPECT_EQ(stream.substr(plain_offset - 4), plain.substr(plain_offset));

	Ref<TValueRes> back = load_fresh("packed.res");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->value, r->value);
	EXPECT_EQ(text(ResourceFormatLoaderBinary().get_resource_type("res://packed.res")), "TValueRes");
}

// Each resource of a chain holds the next inside 250 nested arrays: each
// value is well within what the writer takes, though the chain as a whole
// runs more than a thousand levels down. Every resource of it is saved and
// loads back.
TEST_F(BinaryFormat, ResourcesNestedDeepAlongAChainAreAllSaved) {
	const int links = 5, depth = 250;
	Ref<TValueRes> innermost = holding(42);
	Ref<TValueRes> chain = innermost;
	for (int i = 0; i < links; i++) {
		Variant held = chain;
		for (int d = 0; d < depth; d++) {
			Array outer;
			outer.push_back(held);
			held = outer;
		}
		chain = holding(held);
	}
	ErrorCapture errors;
	ASSERT_EQ(ResourceSaver::save("res://deep.res", chain), OK);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	Ref<TValueRes> back = load_fresh("deep.res");
	ASSERT_TRUE(back.is_valid());
	for (int i = 0; i < links && back.is_valid(); i++) {
		Variant v = back->get_value();
		for (int d = 0; d < depth; d++) {
			v = Array(v)[0];
		}
		back = v;
	}
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_value(), Variant(42));
}

TEST_F(BinaryFormat, AFailedSaveKeepsTheOldFile) {
	Ref<TValueRes> small = holding(1);
	ASSERT_EQ(ResourceSaver::save("res://keep.res", small), OK);
	const std::string before = bytes("keep.res");

	for (uint32_t flags : { 0u, (uint32_t)ResourceSaver::FLAG_COMPRESS }) {
		const int status = run_with_file_size_limit(before.size() + 64, [&]() {
			Ref<TValueRes> big = holding(String(std::string(100000, 'q').c_str()));
			ErrorCapture reports;
			return ResourceSaver::save("res://keep.res", big, flags) == ERR_CANT_CREATE && only_the_files_reports(reports) ? 0 : 1;
		});
		EXPECT_TRUE(exited_cleanly(status)) << flags;
		EXPECT_EQ(bytes("keep.res"), before) << flags;
		EXPECT_FALSE(dir.exists("keep.res.tmp")) << flags;
	}

	// A folder that is not there: nothing is made.
	ErrorCapture capture;
	EXPECT_NE(ResourceSaver::save("res://none/x.res", small), OK);
	EXPECT_FALSE(dir.exists("none"));
}

// Whether a save may write a file follows the file's own permission, as
// writing it in place would: a file made read-only is refused with the
// open's error and left as it was, and a writable file in a folder that
// takes no new files (so no temporary file beside it) is still saved. The
// saves run in a child that, started as root, becomes "nobody" for good so
// the mode bits hold; it answers by exit code, one bit a failed case.
TEST_F(BinaryFormat, SavingFollowsTheFilesOwnPermission) {
	const bool root = geteuid() == 0;
	struct Case {
		const char *rel;
		Error result;
		int after; // the value the file holds afterwards; 0 for no file
	} cases[] = {
		{ "perm/ro.res", ERR_FILE_CANT_OPEN, 1 },
		{ "perm/locked/w.res", OK, 2 },
		{ "perm/locked/new.res", ERR_FILE_CANT_OPEN, 0 }, // cannot be made at all
	};
	const char *report = "Condition \"err != OK\" is true. Returned: err";
	for (uint32_t flags : { 0u, (uint32_t)ResourceSaver::FLAG_COMPRESS }) {
		dir.mkdir("perm");
		dir.mkdir("perm/locked");
		ASSERT_EQ(ResourceSaver::save("res://perm/ro.res", holding(1), flags), OK);
		ASSERT_EQ(ResourceSaver::save("res://perm/locked/w.res", holding(1), flags), OK);
		const std::string before = bytes("perm/ro.res");
		chmod(dir.path().c_str(), 0755);
		chmod(dir.path("perm/ro.res").c_str(), 0444);
		chmod(dir.path("perm/locked").c_str(), 0555);
		if (root) {
			for (const char *rel : { "perm", "perm/ro.res", "perm/locked", "perm/locked/w.res" }) {
				ASSERT_EQ(chown(dir.path(rel).c_str(), 65534, 65534), 0) << rel;
			}
		}
		const int status = run_in_child([&]() {
			if (root && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
				return 0x80;
			}
			int failed = 0;
			for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
				ErrorCapture reports;
				const Error err = ResourceSaver::save(String("res://") + cases[i].rel, holding(2), flags);
				const bool reported = cases[i].result == OK ? reports.count() == 0u : reports.has_from("save", report);
				if (err != cases[i].result || !reported) {
					failed |= 1 << i;
				}
			}
			return failed;
		},
				60000);
		chmod(dir.path("perm/locked").c_str(), 0755);
		ASSERT_TRUE(WIFEXITED(status)) << status;
		EXPECT_EQ(WEXITSTATUS(status), 0) << "failed cases (bits) with flags " << flags;
		for (const Case &c : cases) {
			EXPECT_EQ(dir.exists(c.rel), c.after != 0) << c.rel << " " << flags;
			if (c.after != 0) {
				Ref<TValueRes> back = load_fresh(c.rel);
				EXPECT_EQ(back.is_valid() ? back->value : Variant(), Variant(c.after)) << c.rel << " " << flags;
			}
		}
		EXPECT_EQ(bytes("perm/ro.res"), before) << flags;
		struct stat st;
		ASSERT_EQ(stat(dir.path("perm/ro.res").c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 0777, 0444u) << flags;
		// Nothing beside the files but themselves.
		DirAccessRef da(DirAccess::open(dir.str("perm")));
		ASSERT_TRUE(da);
		da->list_dir_begin();
		std::vector<std::string> names;
		for (String n = da->get_next(); !n.empty(); n = da->get_next()) {
			if (n != "." && n != "..") {
				names.push_back(text(n));
			}
		}
		std::sort(names.begin(), names.end());
		EXPECT_EQ(names, (std::vector<std::string>{ "locked", "ro.res" })) << flags;
		for (const char *rel : { "perm/ro.res", "perm/locked/w.res", "perm/locked", "perm" }) {
			ASSERT_EQ(::remove(dir.path(rel).c_str()), 0) << rel;
		}
	}
}

// Dictionaries compare by identity, and a loaded one is always new (an
// image's pixels travel as one): their contents are compared instead.
static bool same_stored_value(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != Variant::DICTIONARY || p_b.get_type() != Variant::DICTIONARY) {
		return p_a == p_b;
	}
	const Dictionary a = p_a;
	const Dictionary b = p_b;
	const Array keys = a.keys();
	for (int i = 0; i < keys.size(); i++) {
		if (!b.has(keys[i]) || !same_stored_value(a[keys[i]], b[keys[i]])) {
			return false;
		}
	}
	return a.size() == b.size();
}

TEST_F(BinaryFormat, EveryResourceClassRoundTrips) {
	dir.mkdir("every");
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	int saved = 0;
	for (List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		const StringName cls = E->get();
		if (!ClassDB::is_parent_class(cls, "Resource") || !ClassDB::can_instance(cls) || ClassDB::is_parent_class(cls, "Script")) {
			continue;
		}
		Object *obj = ClassDB::instance(cls);
		if (!obj) {
			continue; // a back end's class without its back end
		}
		RES res(Object::cast_to<Resource>(obj));
		ASSERT_TRUE(res.is_valid()) << text(cls);
		res->set_name("named " + String(cls));
		const String path = "res://every/" + String(cls) + ".res";
		ASSERT_EQ(ResourceSaver::save(path, res), OK) << text(cls);
		RES back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << text(cls);
		EXPECT_EQ(text(back->get_class()), text(cls));
		List<PropertyInfo> props;
		res->get_property_list(&props);
		for (List<PropertyInfo>::Element *P = props.front(); P; P = P->next()) {
			if (P->get().usage & PROPERTY_USAGE_STORAGE) {
				EXPECT_TRUE(same_stored_value(back->get(P->get().name), res->get(P->get().name))) << text(cls) << "." << text(P->get().name);
			}
		}
		saved++;
	}
	EXPECT_GE(saved, 15);
}

} // namespace

namespace {

class RenameDependencies : public BinaryFormat {
protected:
	ResourceFormatLoaderBinary binary;

	// A file in levels/ whose value refers to the external entries given.
	std::string referring_file(const std::vector<std::string> &p_paths, uint32_t p_minor = 2, uint32_t p_reserved = 0) {
		ResourceLayout l;
		l.minor = p_minor;
		l.main_type = "TValueRes";
		l.strings = { "value" };
		for (const std::string &p : p_paths) {
			l.external.push_back({ "TValueRes", p });
		}
		l.internal = { "local://1" };
		Bytes b = l.head();
		if (p_reserved) {
			b.out.replace(24 + 4 + 10 + 8, 4, le().u32(p_reserved).out); // the first reserved word
		}
		const size_t block = b.size();
		b.text("TValueRes").u32(1).u32(0).u32(24).u32(3).u32(0).raw("RSRC");
		b.set_u64(l.offset_at[0], block);
		return b.out;
	}
};

TEST_F(RenameDependencies, TheExternalTableIsRewrittenAndTheOffsetsMove) {
	dir.mkdir("levels");
	put("levels/l.res", referring_file({ "res://a.res" }));
	Map<String, String> map;
	map["res://a.res"] = "res://img/a.res";
	ASSERT_EQ(binary.rename_dependencies("res://levels/l.res", map), OK);

	ResourceLayout l;
	l.main_type = "TValueRes";
	l.strings = { "value" };
	l.external = { { "TValueRes", "res://img/a.res" } };
	l.internal = { "local://1" };
	Bytes expected = l.head();
	const size_t block = expected.size();
	expected.text("TValueRes").u32(1).u32(0).u32(24).u32(3).u32(0).raw("RSRC");
	expected.set_u64(l.offset_at[0], block);
	expected.set_u64(24 + 4 + 10, 4); // the metadata offset moves with the blocks
	EXPECT_EQ(bytes("levels/l.res"), expected.out);
	EXPECT_FALSE(dir.exists("levels/l.res.depren"));
}

TEST_F(RenameDependencies, RelativeEntriesAreLookedUpAbsoluteAndStayRelative) {
	dir.mkdir("levels");
	put("levels/l.res", referring_file({ "b.res" }));
	Map<String, String> map;
	map["res://levels/b.res"] = "res://levels/sub/c.res";
	ASSERT_EQ(binary.rename_dependencies("res://levels/l.res", map), OK);
	EXPECT_NE(bytes("levels/l.res").find(le().text("TValueRes").text("sub/c.res").out), std::string::npos);
}

TEST_F(RenameDependencies, AnEmptyMapCopiesTheFileWithoutItsReservedWords) {
	const std::string original = referring_file({ "res://a.res" }, 7, 0xABCD);
	put("l.res", original);
	ASSERT_EQ(binary.rename_dependencies("res://l.res", Map<String, String>()), OK);
	EXPECT_EQ(bytes("l.res"), referring_file({ "res://a.res" }, 7));
}

TEST_F(RenameDependencies, CompressedFilesStayCompressed) {
	Ref<TValueRes> dep = holding(1);
	ASSERT_EQ(ResourceSaver::save("res://a.res", dep), OK);
	ASSERT_EQ(ResourceSaver::save("res://b.res", dep), OK);
	dep = ResourceLoader::load("res://a.res");
	ASSERT_EQ(ResourceSaver::save("res://l.res", holding(dep), ResourceSaver::FLAG_COMPRESS), OK);
	dep = Ref<TValueRes>();

	Map<String, String> map;
	map["res://a.res"] = "res://b.res";
	ASSERT_EQ(binary.rename_dependencies("res://l.res", map), OK);
	EXPECT_EQ(bytes("l.res").substr(0, 4), "RSCC");
	List<String> deps;
	binary.get_dependencies("res://l.res", &deps, true);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(text(deps.front()->get()), "res://b.res::TValueRes");
	Ref<TValueRes> back = load_fresh("l.res");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(text(Ref<TValueRes>(back->value)->get_path()), "res://b.res");
}

TEST_F(RenameDependencies, OldFilesAreLoadedAndSavedAgain) {
	ErrorCapture capture;
	ASSERT_EQ(ResourceSaver::save("res://b.res", holding(2)), OK);
	ResourceLayout l;
	l.format = 0;
	l.main_type = "TValueRes";
	l.strings = { "value" };
	l.external = { { "TValueRes", "res://a.res" } };
	l.internal = { "local://1" };
	Bytes b = l.head();
	const size_t block = b.size();
	b.text("TValueRes").u32(1).u32(0).u32(24).u32(3).u32(0).raw("RSRC");
	b.set_u64(l.offset_at[0], block);
	put("old.res", b.out);

	Map<String, String> map;
	map["res://a.res"] = "res://b.res";
	ASSERT_EQ(binary.rename_dependencies("res://old.res", map), OK);
	EXPECT_TRUE(capture.has("This file is old, so it can't refactor dependencies, opening and resaving 'res://old.res'."));
	const std::string file = bytes("old.res");
	EXPECT_EQ(file.substr(20, 4), le().u32(3).out);
	EXPECT_NE(file.find("res://b.res"), std::string::npos);
	EXPECT_FALSE(dir.exists("old.res.depren"));

	// An old file that does not load to its end is left as it was.
	Bytes broken = l.head();
	broken.text("NoSuchClass").u32(0).raw("RSRC");
	broken.set_u64(l.offset_at[0], block);
	put("old.res", broken.out);
	capture.clear();
	EXPECT_EQ(binary.rename_dependencies("res://old.res", map), ERR_FILE_CORRUPT);
	EXPECT_TRUE(capture.has_from("rename_dependencies", "Condition \"err != ERR_FILE_EOF\" is true. Returned: ERR_FILE_CORRUPT"));
	EXPECT_EQ(bytes("old.res"), broken.out);
}

TEST_F(RenameDependencies, FailuresLeaveTheFileAndNoTemporaryFile) {
	ErrorCapture capture;
	const std::string original = referring_file({ "res://a.res" });
	// A table count the file ends after: its entries read past the end as
	// empty texts, billions of them copied unless the end stops the copy.
	ResourceLayout empty;
	const std::string no_strings = empty.head().out;
	const size_t strings_at = no_strings.size() - 12; // the string table's count
	const std::string counts_past_the_end[] = {
		no_strings.substr(0, strings_at) + le().u32(0xFFFFFFFF).out,
		no_strings.substr(0, strings_at + 4) + le().u32(0xFFFFFFFF).out,
		no_strings.substr(0, strings_at + 8) + le().u32(0xFFFFFFFF).out,
	};
	const struct {
		const char *what;
		std::string bytes;
		Error expected;
	} cases[] = {
		{ "not a resource", "plain text", ERR_FILE_UNRECOGNIZED },
		{ "too new", original.substr(0, 20) + le().u32(4).out + original.substr(24), ERR_FILE_UNRECOGNIZED },
		{ "cut in the tables", original.substr(0, 130), ERR_FILE_CORRUPT },
		{ "overlong text", original.substr(0, 24) + le().u32(0x7FFFFFF0).out, ERR_FILE_CORRUPT },
		{ "strings past the end", counts_past_the_end[0], ERR_FILE_CORRUPT },
		{ "external entries past the end", counts_past_the_end[1], ERR_FILE_CORRUPT },
		{ "internal entries past the end", counts_past_the_end[2], ERR_FILE_CORRUPT },
	};
	for (const auto &c : cases) {
		put("bad.res", c.bytes);
		EXPECT_EQ(binary.rename_dependencies("res://bad.res", Map<String, String>()), c.expected) << c.what;
		EXPECT_EQ(bytes("bad.res"), c.bytes) << c.what;
		EXPECT_FALSE(dir.exists("bad.res.depren")) << c.what;
	}

	// A write that fails part way.
	std::string big = referring_file({ std::string(5000, 'p') });
	put("big.res", big);
	Map<String, String> map;
	map[String(std::string(5000, 'p').c_str())] = "res://short.res";
	const int status = run_with_file_size_limit(big.size() / 2, [&]() {
		ErrorCapture reports;
		return binary.rename_dependencies("res://big.res", map) == ERR_CANT_CREATE && only_the_files_reports(reports) ? 0 : 1;
	});
	EXPECT_TRUE(exited_cleanly(status));
	EXPECT_EQ(bytes("big.res"), big);
	EXPECT_FALSE(dir.exists("big.res.depren"));
}

} // namespace

} // namespace QV_TEST_UNIT
