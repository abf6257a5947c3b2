// The file accessor base: typed values and byte order, lines, tokens, CSV,
// strings, digests, the mapping of "res://" and "user://" (which never
// leaves its root) and packs shadowing the disk. Real files in a folder of
// the test's own, through the POSIX accessor.

#include "core/io/file_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/file_access_memory.h"
#include "core/io/file_access_pack.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/le_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

// Maps "res://" to one folder and "user://" to another while alive.
class ScopedRoots {
	FileAccess::RootFunc saved_res;
	FileAccess::RootFunc saved_user;
	static String res_root;
	static String user_root;
	static String _res() { return res_root; }
	static String _user() { return user_root; }

public:
	ScopedRoots(const String &p_res, const String &p_user, bool p_with_res = true) {
		saved_res = FileAccess::get_resource_path_func();
		saved_user = FileAccess::get_user_data_dir_func();
		res_root = p_res;
		user_root = p_user;
		FileAccess::set_resource_path_func(p_with_res ? _res : nullptr);
		FileAccess::set_user_data_dir_func(_user);
	}
	~ScopedRoots() {
		FileAccess::set_resource_path_func(saved_res);
		FileAccess::set_user_data_dir_func(saved_user);
	}
};
String ScopedRoots::res_root;
String ScopedRoots::user_root;

// Shows the protected mapping.
class MappingAccess : public FileAccessUnix {
public:
	String map(const String &p_path) const { return fix_path(p_path); }
};

FileAccess *open_file(const TempDir &p_dir, const std::string &p_rel, int p_mode) {
	return FileAccess::open(p_dir.str(p_rel), p_mode);
}

} // namespace

TEST(FileAccess, TypedValuesFollowTheByteOrder) {
	TempDir dir;
	for (bool swap : { false, true }) {
		FileAccessRef f(open_file(dir, "v.bin", FileAccess::WRITE_READ));
		ASSERT_TRUE(f);
		f->set_endian_swap(swap);
		f->store_16(0x0102);
		f->store_32(0x01020304);
		f->store_64(0x0102030405060708ULL);
		f->store_float(1.0f);
		f->store_double(-2.0);
		f->store_real(0.5f);
		f->flush();
		const std::string le = std::string("\x02\x01", 2) + "\x04\x03\x02\x01" + "\x08\x07\x06\x05\x04\x03\x02\x01" + std::string("\x00\x00\x80\x3f", 4) + std::string("\x00\x00\x00\x00\x00\x00\x00\xc0", 8) + std::string("\x00\x00\x00\x3f", 4);
		std::string expected = le;
		if (swap) {
			expected = std::string("\x01\x02", 2) + "\x01\x02\x03\x04" + "\x01\x02\x03\x04\x05\x06\x07\x08" + std::string("\x3f\x80\x00\x00", 4) + std::string("\xc0\x00\x00\x00\x00\x00\x00\x00", 8) + std::string("\x3f\x00\x00\x00", 4);
		}
		EXPECT_EQ(dir.read("v.bin"), expected) << "swap " << swap;

		// The file accessor's own readers and the base's (through memory) agree.
		f->seek(0);
		FileAccessMemory mem;
		mem.open_custom((const uint8_t *)expected.data(), (int)expected.size());
		mem.set_endian_swap(swap);
		for (FileAccess *r : { (FileAccess *)f.get(), (FileAccess *)&mem }) {
			EXPECT_EQ(r->get_16(), 0x0102);
			EXPECT_EQ(r->get_32(), 0x01020304u);
			EXPECT_EQ(r->get_64(), 0x0102030405060708ULL);
			EXPECT_EQ(r->get_float(), 1.0f);
			EXPECT_EQ(r->get_double(), -2.0);
			EXPECT_EQ(r->get_real(), 0.5f);
			EXPECT_FALSE(r->eof_reached());
		}
	}

	// A value cut short by the end reads its missing bytes as 0.
	dir.write("short.bin", "\x01\x02\x03");
	FileAccessRef f(open_file(dir, "short.bin", FileAccess::READ));
	const uint8_t bytes[3] = { 1, 2, 3 };
	FileAccessMemory mem;
	mem.open_custom(bytes, 3);
	for (FileAccess *r : { f.get(), (FileAccess *)&mem }) {
		EXPECT_EQ(r->get_32(), 0x030201u);
		EXPECT_TRUE(r->eof_reached());
	}
}

TEST(FileAccess, LinesAndTokens) {
	struct Case {
		std::string bytes;
		std::vector<std::string> lines; // get_line until eof_reached
	};
	const Case cases[] = {
		{ "ab\r\ncd", { "ab", "cd" } },
		{ "a\rb\n", { "ab", "" } },
		{ std::string("x\0y", 3), { "x", "y" } },
		{ "\xEF\xBB\xBFhi\n\xC3\xA9", { "hi", "\xC3\xA9" } },
		{ std::string(1000, 'q') + "\nz", { std::string(1000, 'q'), "z" } },
		{ "", { "" } },
	};
	TempDir dir;
	for (const Case &c : cases) {
		dir.write("l.txt", c.bytes);
		FileAccessRef f(open_file(dir, "l.txt", FileAccess::READ));
		FileAccessMemory mem; // the base's reader
		mem.open_custom((const uint8_t *)c.bytes.data(), (int)c.bytes.size());
		for (FileAccess *r : { f.get(), (FileAccess *)&mem }) {
			std::vector<std::string> got;
			do {
				got.push_back(S(r->get_line()));
			} while (!r->eof_reached());
			EXPECT_EQ(got, c.lines) << c.bytes;
			EXPECT_EQ(S(r->get_line()), ""); // at the end
		}
	}

	dir.write("t.txt", "  foo\tbar");
	FileAccessRef f(open_file(dir, "t.txt", FileAccess::READ));
	EXPECT_EQ(S(f->get_token()), "foo");
	EXPECT_EQ(S(f->get_token()), "bar");
	EXPECT_EQ(S(f->get_token()), "");
}

TEST(FileAccess, CsvReadsAndWrites) {
	struct ReadCase {
		std::string text;
		const char *delim;
		std::vector<std::string> fields;
	};
	const ReadCase reads[] = {
		{ "a,\"b,c\",d\n", ",", { "a", "b,c", "d" } },
		{ "\"x\"\"y\"\n", ",", { "x\"y" } },
		{ "a,\n", ",", { "a", "" } },
		{ "\"two\nlines\",z\n", ",", { "two\nlines", "z" } },
		{ "a,\"\",b\n", ",", { "a", "\"", "b" } }, // a doubled quote outside quotes is one quote
		{ "a,b;c\n", ";", { "a,b", "c" } },
		{ "", ",", { "" } },
	};
	TempDir dir;
	for (const ReadCase &c : reads) {
		dir.write("r.csv", c.text);
		FileAccessRef f(open_file(dir, "r.csv", FileAccess::READ));
		Vector<String> fields = f->get_csv_line(c.delim);
		std::vector<std::string> got;
		for (int i = 0; i < fields.size(); i++) {
			got.push_back(S(fields[i]));
		}
		EXPECT_EQ(got, c.fields) << c.text;
	}

	struct WriteCase {
		std::vector<const char *> values;
		std::string line;
	};
	const WriteCase writes[] = {
		{ { "a,b", "c" }, "\"a,b\",c\n" },
		{ { "say\"hi\"" }, "\"say\"\"hi\"\"\"\n" },
		{ { "x\ny", "cr\rstays" }, "\"x\ny\",cr\rstays\n" },
		{ {}, "\n" },
	};
	for (const WriteCase &c : writes) {
		{
			FileAccessRef f(open_file(dir, "w.csv", FileAccess::WRITE));
			Vector<String> values;
			for (const char *v : c.values) {
				values.push_back(v);
			}
			f->store_csv_line(values);
		}
		EXPECT_EQ(dir.read("w.csv"), c.line);
	}

	ErrorCapture capture;
	dir.write("r.csv", "a\n");
	FileAccessRef f(open_file(dir, "r.csv", FileAccess::READ_WRITE));
	EXPECT_EQ(f->get_csv_line("ab").size(), 0);
	EXPECT_EQ(capture.last(), "Condition \"p_delim.length() != 1\" is true. Returned: Vector<String>()");
	f->store_csv_line(Vector<String>(), "");
	EXPECT_EQ(capture.last(), "Condition \"p_delim.length() != 1\" is true.");
}

TEST(FileAccess, StringsDigestsAndWholeFiles) {
	TempDir dir;
	{
		FileAccessRef f(open_file(dir, "p.bin", FileAccess::WRITE));
		f->store_pascal_string("");
		String text;
		text.parse_utf8("\xC3\xA9!");
		f->store_pascal_string(text);
		f->store_string("");
	}
	{
		FileAccessRef f(open_file(dir, "p.bin", FileAccess::READ));
		EXPECT_EQ(dir.read("p.bin"), std::string("\0\0\0\0\x03\0\0\0\xC3\xA9!", 11));
		EXPECT_EQ(f->get_pascal_string(), String());
		EXPECT_EQ(S(f->get_pascal_string()), "\xC3\xA9!");
	}

	// A length prefix beyond the file reads what is there, allocating no
	// more, and runs into the end as a read of that length does.
	const struct {
		std::string bytes;
		const char *text;
		bool eof;
	} prefixes[] = {
		{ std::string("\xF0\xFF\xFF\x7E", 4) + "ok", "ok", true },
		{ std::string("\x64\0\0\0", 4) + "abc", "abc", true },
		{ std::string("\x03\0\0\0", 4) + "abc", "abc", false },
		{ std::string("\x05\0\0\0", 4), "", true },
	};
	for (const auto &c : prefixes) {
		dir.write("lie.bin", c.bytes);
		FileAccessRef lie(open_file(dir, "lie.bin", FileAccess::READ));
		EXPECT_EQ(S(lie->get_pascal_string()), c.text);
		EXPECT_EQ(lie->eof_reached(), c.eof) << c.text;
	}

	dir.write("u.txt", "\xEF\xBB\xBFh\xC3\xA9llo");
	{
		FileAccessRef f(open_file(dir, "u.txt", FileAccess::READ));
		EXPECT_EQ(S(f->get_as_utf8_string()), "h\xC3\xA9llo");
		f->seek(1);
		ErrorCapture capture;
		EXPECT_EQ(f->get_as_utf8_string(), String());
		EXPECT_EQ(capture.last(), "Condition \"r != len\" is true. Returned: String()");
	}

	dir.write("empty", "");
	dir.write("abc", "abc");
	EXPECT_EQ(S(FileAccess::get_md5(dir.str("empty"))), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(S(FileAccess::get_md5(dir.str("abc"))), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(S(FileAccess::get_sha256(dir.str("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	std::string big(100000, 'x');
	dir.write("big", big);
	EXPECT_EQ(S(FileAccess::get_md5(dir.str("big"))), S(String(big.c_str()).md5_text()));
	EXPECT_EQ(FileAccess::get_md5(dir.str("missing")), String());

	Vector<uint8_t> bytes = FileAccess::get_file_as_array(dir.str("abc"));
	ASSERT_EQ(bytes.size(), 3);
	EXPECT_EQ(bytes[2], 'c');
	ErrorCapture capture;
	EXPECT_EQ(FileAccess::get_file_as_array(dir.str("missing")).size(), 0);
	EXPECT_EQ(capture.last(), "Method failed. Returning: Vector<uint8_t>()");
}

TEST(FileAccess, ResAndUserPathsStayInsideTheirRoots) {
	struct Case {
		FileAccess::AccessType type;
		const char *path;
		const char *mapped; // "" for a refused path
	};
	const Case cases[] = {
		{ FileAccess::ACCESS_RESOURCES, "res://a\\b.png", "/p/a/b.png" },
		{ FileAccess::ACCESS_RESOURCES, "res://a/../b", "/p/b" },
		{ FileAccess::ACCESS_RESOURCES, "res://../x", "" },
		{ FileAccess::ACCESS_RESOURCES, "res://a/../../x", "" },
		{ FileAccess::ACCESS_RESOURCES, "res://..\\..\\x", "" },
		{ FileAccess::ACCESS_RESOURCES, "/etc/passwd", "/etc/passwd" },
		{ FileAccess::ACCESS_USERDATA, "user://save.cfg", "/u/save.cfg" },
		{ FileAccess::ACCESS_USERDATA, "user://a/./b//c/", "/u/a/./b//c/" }, // the system reads these
		{ FileAccess::ACCESS_USERDATA, "user://a/.//../b", "/u/.//b" },
		{ FileAccess::ACCESS_USERDATA, "user://../u2/x", "" }, // a sibling sharing the root's text
		{ FileAccess::ACCESS_USERDATA, "user://../../etc/passwd", "" },
		{ FileAccess::ACCESS_FILESYSTEM, "a\\b/../c", "a/b/../c" },
		{ FileAccess::ACCESS_FILESYSTEM, "res://x", "res://x" },
	};
	ScopedRoots roots("/p", "/u");
	for (const Case &c : cases) {
		MappingAccess fa;
		fa._set_access_type(c.type);
		ErrorCapture capture;
		EXPECT_EQ(S(fa.map(c.path)), c.mapped) << c.path;
		EXPECT_EQ(capture.count(), c.mapped[0] ? 0u : 1u) << c.path;
	}

	MappingAccess res;
	res._set_access_type(FileAccess::ACCESS_RESOURCES);
	{
		ScopedRoots empty_root("", "/u");
		EXPECT_EQ(S(res.map("res://a\\b.png")), "a/b.png");
	}
	{
		ScopedRoots no_settings("/p", "/u", false);
		EXPECT_EQ(S(res.map("res://a")), "res://a");
	}

	// A refused path opens nothing, even where the file exists.
	TempDir dir;
	dir.mkdir("u");
	dir.write("escape", "secret");
	ScopedRoots real(dir.str("p"), dir.str("u"));
	ErrorCapture capture;
	Error err = OK;
	EXPECT_EQ(FileAccess::open("user://../escape", FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_BAD_PATH);
	EXPECT_FALSE(FileAccess::exists("user://../escape"));
}

namespace {
const uint8_t packed_bytes[] = { 'p', 'a', 'c', 'k', 'e', 'd' };

// Serves every registered path from one memory buffer.
class MemorySource : public PackSource {
public:
	int served = 0;
	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) override { return false; }
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override {
		served++;
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(packed_bytes, sizeof(packed_bytes));
		return f;
	}
};
} // namespace

TEST(FileAccess, PacksShadowTheDiskForReadingOnly) {
	TempDir dir;
	ScopedRoots roots(dir.str(), dir.str("user"));
	dir.write("x.txt", "disk");
	dir.write("gone.txt", "on disk");

	MemorySource source;
	PackedData packs;
	uint8_t md5[16] = {};
	packs.add_path("game.pck", "res://x.txt", 100, 6, md5, &source, false);
	packs.add_path("game.pck", "res://gone.txt", 0, 0, md5, &source, false); // offset 0: removed

	{
		FileAccessRef f(FileAccess::open("res://x.txt", FileAccess::READ));
		ASSERT_TRUE(f);
		EXPECT_EQ(S(f->get_as_utf8_string()), "packed");
	}
	EXPECT_EQ(FileAccess::get_modified_time("res://x.txt"), 0u);
	{
		// The exact text is the key: another spelling of the path is not packed.
		FileAccessRef f(FileAccess::open("res://./x.txt", FileAccess::READ));
		EXPECT_EQ(S(f->get_as_utf8_string()), "disk");
	}
	{
		FileAccessRef f(FileAccess::open("res://x.txt", FileAccess::WRITE));
		f->store_string("written");
	}
	EXPECT_EQ(dir.read("x.txt"), "written");

	EXPECT_TRUE(FileAccess::exists("res://gone.txt"));
	{
		FileAccessRef f(FileAccess::open("res://gone.txt", FileAccess::READ));
		EXPECT_EQ(S(f->get_as_utf8_string()), "on disk");
	}

	packs.set_disabled(true);
	FileAccessRef f(FileAccess::open("res://x.txt", FileAccess::READ));
	EXPECT_EQ(S(f->get_as_utf8_string()), "written");
	EXPECT_EQ(source.served, 1);
}


// Under an allocation cap of 1 MiB, sizes taken from a file or from the
// caller's writes ask for blocks past it: each is refused (the array
// reports it) and the call gives its failure result, reading or writing
// nothing through the block that was not given; the process goes on.
TEST(FileAccess, BlocksTheAllocatorRefusesGiveTheFailureResult) {
	if (!in_allocation_capped_child("FileAccess.BlocksTheAllocatorRefusesGiveTheFailureResult")) {
		return;
	}
	const int past_the_cap = 2 << 20;
	{
		TempDir dir;
		dir.write_large("big.txt", "", "a", past_the_cap);
		dir.write_large("pascal.bin", le32(past_the_cap), "a", past_the_cap);
		const std::string pack_head = le32(PackedSourcePCK::MAGIC) + le32(1) + le32(3) + le32(2) + le32(0) + std::string(64, '\xFF');
		// 40,000 entries of no path and no data: 1.4 MB of file, 1.6 MB of table.
		dir.write_large("entries.pck", pack_head + le32(40000), std::string(PackedSourcePCK::ENTRY_FIXED_SIZE, '\0'), 40000);
		dir.write_large("path.pck", pack_head + le32(1) + le32(past_the_cap), "a", past_the_cap, std::string(32, '\0'));
		// A compressed container whose one block claims 2 MiB of the file,
		// and one whose block size (16 MiB) is past the cap.
		dir.write_large("block.cmp", "QCMP" + le32(Compression::MODE_ZSTD) + le32(4096) + le32(10) + le32(past_the_cap), std::string(1, '\0'), past_the_cap);
		dir.write_large("block_size.cmp", "QCMP" + le32(Compression::MODE_FASTLZ) + le32(16 << 20) + le32(10) + le32(4), std::string(1, '\0'), 4);

		expect_refused_calls({
			{ "get_pascal_string", [&]() {
				 FileAccessRef f(open_file(dir, "pascal.bin", FileAccess::READ));
				 return f->get_pascal_string().empty();
			 } },
			{ "get_file_as_array", [&]() {
				 Error err = OK;
				 return FileAccess::get_file_as_array(dir.str("big.txt"), &err).empty() && err == ERR_OUT_OF_MEMORY;
			 } },
			{ "pack file table", [&]() {
				 PackedData packs;
				 return !packs.add_pack(dir.str("entries.pck"), true, 0);
			 } },
			{ "pack path", [&]() {
				 PackedData packs;
				 return !packs.add_pack(dir.str("path.pck"), true, 0);
			 } },
			{ "compressed block", [&]() {
				 FileAccessCompressed reader;
				 reader.configure("QCMP", Compression::MODE_ZSTD);
				 return reader._open(dir.str("block.cmp"), FileAccess::READ) == ERR_FILE_UNRECOGNIZED && !reader.is_open();
			 } },
			{ "compressed block size", [&]() {
				 // The block gets the room its 4 bytes can fill, not 16 MiB:
				 // it opens, its one block reported damaged and its reads
				 // refused.
				 FileAccessCompressed reader;
				 reader.configure("QCMP", Compression::MODE_ZSTD);
				 return reader._open(dir.str("block_size.cmp"), FileAccess::READ) == OK && reader.get_8() == 0 && reader.get_error() == ERR_FILE_CORRUPT;
			 } },
			{ "compressed writer", [&]() {
				 // The buffer doubles; past 512 KiB its next size is refused
				 // and the byte that needed it is not stored.
				 FileAccessCompressed writer;
				 writer.configure("QCMP", Compression::MODE_ZSTD);
				 EXPECT_EQ(writer._open(dir.str("out.cmp"), FileAccess::WRITE), OK);
				 std::vector<uint8_t> piece(64 << 10, 'z');
				 for (int i = 0; i < 8; i++) {
					 writer.store_buffer(piece.data(), piece.size());
				 }
				 EXPECT_EQ(writer.get_error(), OK);
				 writer.store_8('!');
				 // The rest of a buffer after the loss is neither tried nor
				 // reported again byte by byte.
				 ErrorCapture after;
				 writer.store_buffer(piece.data(), 1000);
				 EXPECT_EQ(after.count(), 0u);
				 const bool refused = writer.get_len() == (512u << 10) && writer.get_position() == (512u << 10) && writer.get_error() == ERR_OUT_OF_MEMORY;
				 writer.close();
				 return refused;
			 } },
			{ "encrypted writer", [&]() {
				 FileAccessEncrypted writer;
				 Vector<uint8_t> key;
				 for (int i = 0; i < 32; i++) {
					 key.push_back(uint8_t(i));
				 }
				 EXPECT_EQ(writer.open_and_parse(FileAccess::open(dir.str("out.enc"), FileAccess::WRITE), key, FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
				 std::vector<uint8_t> piece(256 << 10, 'z');
				 uint64_t stored = 0;
				 for (int i = 0; i < 8; i++) {
					 writer.store_buffer(piece.data(), piece.size());
					 if (writer.get_len() == stored) {
						 break; // the first refused: nothing of it stored
					 }
					 stored = writer.get_len();
				 }
				 // The refusal is the writer's error, and its close writes no
				 // container of the bytes that were kept.
				 const bool refused = stored < (2u << 20) && writer.get_position() == stored && writer.get_error() == ERR_OUT_OF_MEMORY;
				 writer.close();
				 return refused && writer.get_error() == ERR_OUT_OF_MEMORY && dir.read("out.enc").empty();
			 } },
		});
	}
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
