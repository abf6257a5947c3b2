// ZIP archives as packs: listing, stored and deflated entries read whole and
// byte by byte, seeking forwards and backwards, the names and extensions
// accepted, archives that shadow each other, and entries that cannot be
// opened. Archives are written here with minizip's writer.

#include "core/bind/file_bind.h"
#include "core/io/file_access_zip.h"
#include "tests/support/error_capture.h"
#include "tests/support/file_contents.h"
#include "tests/support/pack_listing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

struct ZipEntry {
	std::string name;
	std::string data;
	bool deflate = true;
};

void write_zip(const std::string &p_path, const std::vector<ZipEntry> &p_entries) {
	zipFile zf = zipOpen64(p_path.c_str(), APPEND_STATUS_CREATE);
	ASSERT_TRUE(zf);
	for (const ZipEntry &e : p_entries) {
		zip_fileinfo info = {};
		ASSERT_EQ(zipOpenNewFileInZip64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.deflate ? Z_DEFLATED : 0, e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0), ZIP_OK);
		if (!e.data.empty()) {
			ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), (unsigned)e.data.size()), ZIP_OK);
		}
		ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
	}
	ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

std::string mixed_bytes(int p_count) {
	std::string out;
	uint32_t x = 12345;
	for (int i = 0; i < p_count; i++) {
		x = x * 1103515245u + 12345u;
		out += (char)((i % 97 < 60) ? 'a' + i % 7 : (x >> 16)); // compressible, not trivially
	}
	return out;
}

// Makes an archive in p_dir with the zip program, for what the minizip
// writer does not write (passwords, bzip2, forced Zip64).
void zip_program(const TempDir &p_dir, const std::string &p_args) {
	const std::string cmd = "cd '" + p_dir.path() + "' && zip -q " + p_args + " >/dev/null 2>&1";
	ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// A registry with both sources, as start-up makes it.
struct Packs {
	PackedData packs;
	Packs() { packs.add_pack_source(ZipArchive::get_singleton()); }
};

const std::string big = mixed_bytes(300000);

} // namespace

TEST(ZipArchive, ServesStoredAndDeflatedEntriesWholeAndByteByByte) {
	TempDir dir;
	write_zip(dir.path("game.zip"), {
											{ "stored.txt", "stored bytes here", false },
											{ "dir/", "", false },
											{ "dir/sub/big.bin", big, true },
											{ "dir/sub/empty", "", true },
											{ "dir/big_stored.bin", big, false },
									});
	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("game.zip"), true, 0));
	EXPECT_EQ(read_file("res://stored.txt"), "stored bytes here");
	EXPECT_EQ(read_file("res://dir/sub/empty"), "");
	EXPECT_TRUE(p.packs.has_path("res://dir/"));

	for (const char *path : { "res://dir/sub/big.bin", "res://dir/big_stored.bin" }) {
		SCOPED_TRACE(path);
		EXPECT_EQ(read_file(path), big);
		FileAccessRef f(FileAccess::open(path, FileAccess::READ));
		ASSERT_TRUE(f);
		std::string bytewise;
		for (int i = 0; i < 5000; i++) {
			bytewise += (char)f->get_8();
		}
		EXPECT_EQ(bytewise, big.substr(0, 5000));
		EXPECT_EQ(f->get_position(), 5000u);
		EXPECT_FALSE(f->eof_reached());
	}

	DirAccessPack da;
	ASSERT_EQ(da.change_dir("dir/sub"), OK);
	da.list_dir_begin();
	EXPECT_EQ(S(da.get_next()), "big.bin");
	EXPECT_EQ(S(da.get_next()), "empty");
}

TEST(ZipArchive, SeeksForwardsAndBackwards) {
	TempDir dir;
	write_zip(dir.path("s.zip"), { { "deflated", big, true }, { "stored", big, false } });
	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("s.zip"), true, 0));

	for (const char *name : { "res://deflated", "res://stored" }) {
		SCOPED_TRACE(name);
		FileAccessRef f(FileAccess::open(name, FileAccess::READ));
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_len(), big.size());
		uint8_t buf[100];

		struct Step {
			int64_t seek; // < 0: from the end (seek_end)
			size_t expect_at;
		};
		const Step steps[] = { { 250000, 250000 }, { 10, 10 }, { 100000, 100000 }, { 99999, 99999 }, { -5, big.size() - 5 }, { 0, 0 } };
		for (const Step &s : steps) {
			if (s.seek < 0) {
				f->seek_end(s.seek);
			} else {
				f->seek(s.seek);
			}
			EXPECT_EQ(f->get_position(), s.expect_at);
			const int want = (int)MIN(sizeof(buf), big.size() - s.expect_at);
			ASSERT_EQ(f->get_buffer(buf, sizeof(buf)), want);
			EXPECT_EQ(std::string((char *)buf, want), big.substr(s.expect_at, want));
		}

		// At the end: nothing, and eof; a seek does not clear it, a read does.
		f->seek_end(0);
		EXPECT_EQ(f->get_buffer(buf, 10), 0);
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
		f->seek(0);
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(f->get_8(), (uint8_t)big[0]);
		EXPECT_FALSE(f->eof_reached());

		// Past the end: no bytes from outside the entry; a stored entry is
		// placed there, as a plain file is, a deflated one stops at its end.
		const bool stored = std::string(name) == "res://stored";
		f->seek(big.size() + 1000);
		EXPECT_EQ(f->get_buffer(buf, 10), 0);
		EXPECT_EQ(f->get_position(), stored ? big.size() + 1000 : big.size());

		// From the end to before the start: at the end, as a deflated
		// entry's skip ends there.
		f->seek(10);
		f->seek_end(-(int64_t)big.size() - 1);
		EXPECT_EQ(f->get_position(), big.size());
		EXPECT_EQ(f->get_8(), 0);
		EXPECT_TRUE(f->eof_reached());
	}
}

TEST(ZipArchive, NamesExtensionsAndOffsets) {
	TempDir dir;
	const std::string long_name = std::string(300, 'n') + ".txt";
	const std::vector<ZipEntry> entries = {
		{ "ok.txt", "ok" },
		{ "caf\xc3\xa9/\xe6\x97\xa5.txt", "utf-8 name" },
		{ long_name, "long" },
		{ "../escape.txt", "bad" },
		{ "a//b.txt", "bad" },
	};
	for (const char *name : { "upper.ZIP", "mixed.PcZ", "other.bin", "plain.zip" }) {
		write_zip(dir.path(name), entries);
	}
	dir.write("text.zip", "this is not a zip archive, only text with a zip name");

	Packs p;
	ErrorCapture capture;
	EXPECT_TRUE(p.packs.add_pack(dir.str("upper.ZIP"), true, 0));
	EXPECT_TRUE(p.packs.add_pack(dir.str("mixed.PcZ"), true, 0));
	EXPECT_EQ(read_file("res://ok.txt"), "ok");
	String utf8_path;
	utf8_path.parse_utf8("res://caf\xc3\xa9/\xe6\x97\xa5.txt");
	EXPECT_EQ(read_file(utf8_path), "utf-8 name");
	EXPECT_EQ(read_file(String("res://") + long_name.c_str()), "long");
	EXPECT_EQ(read_file("res://../escape.txt"), "bad"); // by the exact text
	EXPECT_EQ(read_file("res://a//b.txt"), "bad");

	capture.clear();
	EXPECT_FALSE(p.packs.add_pack(dir.str("other.bin"), true, 0)); // neither reader's
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_FALSE(p.packs.add_pack(dir.str("text.zip"), true, 0));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"!zfile\" is true. Returned: false");
	EXPECT_EQ(capture.errors[0].message, "");
	// A pack at an offset: the "QVPC" reader finds none there and reports it,
	// then this reader refuses any offset, whatever the file's name.
	for (const char *name : { "plain.zip", "other.bin" }) {
		SCOPED_TRACE(name);
		capture.clear();
		EXPECT_FALSE(p.packs.add_pack(dir.str(name), true, 4));
		ASSERT_EQ(capture.count(), 2u);
		EXPECT_EQ(capture.errors[0].error, "Method failed. Returning: false");
		EXPECT_EQ(capture.errors[1].error, "Condition \"p_offset != 0\" is true. Returned: false");
		EXPECT_NE(capture.errors[1].file.find("file_access_zip"), std::string::npos);
	}
}

TEST(ZipArchive, TheArchiveListedLastServesASharedPath) {
	TempDir dir;
	write_zip(dir.path("first.zip"), { { "same.txt", "first" } });
	write_zip(dir.path("second.zip"), { { "same.txt", "second" } });
	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("first.zip"), true, 0));
	ASSERT_TRUE(p.packs.add_pack(dir.str("second.zip"), false, 0));
	EXPECT_EQ(read_file("res://same.txt"), "second");
}

TEST(ZipArchive, EntriesAreReadOnly) {
	TempDir dir;
	write_zip(dir.path("w.zip"), { { "w.txt", "abc" } });
	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("w.zip"), true, 0));
	FileAccessRef f(FileAccess::open("res://w.txt", FileAccess::READ));
	ASSERT_TRUE(f);

	ErrorCapture capture;
	f->store_8('x');
	EXPECT_EQ(capture.last(), "Method failed.");
	EXPECT_EQ(f->reopen("res://w.txt", FileAccess::WRITE), FAILED);
	EXPECT_EQ(capture.last(), "Condition \"p_mode_flags & FileAccess::WRITE\" is true. Returned: FAILED");
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->get_error(), ERR_UNCONFIGURED);
	EXPECT_EQ(f->reopen("res://w.txt", FileAccess::READ), OK);
	EXPECT_EQ(read_len(f.get()), "abc");
}

TEST(ZipArchive, AnEntryThatCannotBeOpenedIsNeverHandedBackOpen) {
	TempDir dir;
	write_zip(dir.path("broken.zip"), { { "good.txt", "good" }, { "bad.txt", "bad data" } });
	// Spoil the second entry's local header signature.
	std::string bytes = dir.read("broken.zip");
	size_t second = bytes.find("PK\x03\x04", 1);
	ASSERT_NE(second, std::string::npos);
	bytes[second + 2] = 'X';
	dir.write("broken.zip", bytes);

	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("broken.zip"), true, 0));
	EXPECT_EQ(read_file("res://good.txt"), "good");
	ErrorCapture capture;
	Error err = OK;
	EXPECT_EQ(FileAccess::open("res://bad.txt", FileAccess::READ, &err), nullptr);
	EXPECT_NE(err, OK);
	EXPECT_TRUE(capture.has("Method failed. Returning: __null"));

	// A path the archives do not list.
	FileAccess *access = nullptr;
	EXPECT_EQ(ZipArchive::get_singleton()->get_file_handle("res://unlisted.txt", &access), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!file_exists(p_file)\" is true. Returned: __null");

	// The archive no longer one: the entries fail the same way.
	dir.write("broken.zip", "no longer an archive");
	EXPECT_EQ(FileAccess::open("res://good.txt", FileAccess::READ, &err), nullptr);
	EXPECT_NE(err, OK);
	EXPECT_TRUE(capture.has("Condition \"!pkg\" is true. Returned: __null"));

	// The archive itself gone.
	::remove(dir.path("broken.zip").c_str());
	EXPECT_EQ(FileAccess::open("res://good.txt", FileAccess::READ, &err), nullptr);
	EXPECT_NE(err, OK);
	EXPECT_TRUE(capture.has("Condition \"!f\" is true. Returned: __null"));
	ZipArchive::close_handle(nullptr, nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!p_file\" is true.");
}

// A central directory whose record cannot be read ends the listing there:
// the entries before it are served, the pack loads, one report.
TEST(ZipArchive, ADamagedDirectoryRecordEndsTheListing) {
	TempDir dir;
	write_zip(dir.path("cut.zip"), { { "one.txt", "1" }, { "two.txt", "2" }, { "three.txt", "3" } });
	std::string bytes = dir.read("cut.zip");
	const size_t first = bytes.find("PK\x01\x02");
	ASSERT_NE(first, std::string::npos);
	const size_t second = bytes.find("PK\x01\x02", first + 1);
	ASSERT_NE(second, std::string::npos);
	bytes[second + 2] = 'X';
	dir.write("cut.zip", bytes);

	Packs p;
	ErrorCapture capture;
	ASSERT_TRUE(p.packs.add_pack(dir.str("cut.zip"), true, 0));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"err != (0)\" is true. Continuing.");
	EXPECT_EQ(read_file("res://one.txt"), "1");
	EXPECT_FALSE(p.packs.has_path("res://two.txt"));
	EXPECT_FALSE(p.packs.has_path("res://three.txt"));
}

// Only stored and deflated entries without a password can be read: others
// are refused with the reason, never served as their raw bytes.
TEST(ZipArchive, EntriesThatCannotBeDecodedAreRefused) {
	TempDir dir;
	dir.write("plain.txt", "plain text");
	std::string secret;
	for (int i = 0; i < 100; i++) {
		secret += "secret text that compresses well; "; // else zip stores it
	}
	dir.write("secret.txt", secret);
	zip_program(dir, "-P password -0 stored_encrypted.zip secret.txt");
	zip_program(dir, "-P password deflated_encrypted.zip secret.txt");
	zip_program(dir, "-Z bzip2 bzip2.zip secret.txt");
	const struct {
		const char *archive;
		const char *why;
	} cases[] = {
		{ "stored_encrypted.zip", "it is encrypted" },
		{ "deflated_encrypted.zip", "it is encrypted" },
		{ "bzip2.zip", "its compression method cannot be decoded" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.archive);
		zip_program(dir, std::string(c.archive) + " plain.txt"); // beside it, an entry that reads
		Packs p;
		ASSERT_TRUE(p.packs.add_pack(dir.str(c.archive), true, 0));
		ErrorCapture capture;
		Error err = OK;
		EXPECT_EQ(FileAccess::open("res://secret.txt", FileAccess::READ, &err), nullptr);
		EXPECT_NE(err, OK);
		ASSERT_GE(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].message, "Cannot open \"res://secret.txt\" in \"" + dir.path(c.archive) + "\": " + c.why + ".");
		EXPECT_EQ(read_file("res://plain.txt"), "plain text");
	}
}

// An entry whose deflated data is damaged fails its read: a File reading
// it reports the failed count and gives an empty array.
TEST(ZipArchive, ADamagedEntryFailsAFileRead) {
	TempDir dir;
	write_zip(dir.path("damaged.zip"), { { "a.bin", big } });
	std::string bytes = dir.read("damaged.zip");
	// The entry's data follows its 30-byte local header, name and extra field.
	const size_t data = 30 + (uint8_t(bytes[26]) | uint8_t(bytes[27]) << 8) + (uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8);
	bytes.replace(data, 64, std::string(64, '\xff')); // an invalid block type
	dir.write("damaged.zip", bytes);
	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("damaged.zip"), true, 0));
	Ref<_File> f;
	f.instance();
	ASSERT_EQ(f->open("res://a.bin", _File::READ), OK);
	ErrorCapture capture;
	EXPECT_EQ(f->get_buffer(100).size(), 0);
	EXPECT_TRUE(capture.has_from("get_buffer", "Condition \"len < 0\" is true. Returned: PoolVector<uint8_t>()")) << capture.last();
}

// "zip -fz" stores every length in the Zip64 extra field.
TEST(ZipArchive, Zip64LengthsAreRead) {
	TempDir dir;
	dir.write("small.txt", "small");
	dir.write("big.bin", big);
	zip_program(dir, "-fz z64.zip small.txt big.bin");
	zip_program(dir, "-fz -0 z64_stored.zip small.txt big.bin");
	for (const char *archive : { "z64.zip", "z64_stored.zip" }) {
		SCOPED_TRACE(archive);
		Packs p;
		ASSERT_TRUE(p.packs.add_pack(dir.str(archive), true, 0));
		EXPECT_EQ(read_file("res://small.txt"), "small");
		EXPECT_EQ(read_file("res://big.bin"), big);
		FileAccessRef f(FileAccess::open("res://big.bin", FileAccess::READ));
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_len(), big.size());
		f->seek_end(-5);
		uint8_t tail[10];
		EXPECT_EQ(f->get_buffer(tail, 10), 5);
		EXPECT_EQ(std::string((const char *)tail, 5), big.substr(big.size() - 5));
		EXPECT_TRUE(f->eof_reached());
	}
}

// A '\\' in a name (Windows archivers) separates folders: the entry is
// listed and opened under its '/' path, the one the registry holds, and
// every file the pack lists opens under the path the listing gives. Kept as
// written, the folder tree would list a file.txt at the root that no path
// opens.
TEST(ZipArchive, ABackslashNameIsListedAndOpenedUnderOnePath) {
	TempDir dir;
	write_zip(dir.path("win.zip"), { { "dir\\sub\\file.txt", "windows" }, { "top.txt", "top" } });
	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("win.zip"), true, 0));
	EXPECT_EQ(pack_listing("res://"), (std::vector<std::string>{ "dir/", "top.txt" }));
	EXPECT_EQ(pack_listing("res://dir/sub"), std::vector<std::string>{ "file.txt" });
	EXPECT_EQ(read_file("res://dir/sub/file.txt"), "windows");
	EXPECT_TRUE(FileAccess::exists("res://dir/sub/file.txt"));
	EXPECT_FALSE(p.packs.has_path("res://dir\\sub\\file.txt")); // keys are exact
	for (const char *folder : { "res://", "res://dir/sub" }) {
		for (const std::string &name : pack_listing(folder)) {
			if (name.back() != '/') {
				const std::string path = std::string(folder) + (std::string(folder).back() == '/' ? "" : "/") + name;
				EXPECT_TRUE(FileAccess::exists(path.c_str())) << path;
			}
		}
	}
}

// The result of positioning an open entry: a deflated entry answers the
// position asked, even past its end where the skip stops; a stored one 0;
// a handle without an open entry, or none, the parameter error; a bzip2
// entry (which only a caller's own handle can open: the archive refuses
// it) the internal error.
TEST(ZipArchive, PositioningAnEntryAnswersAsMinizipDoes) {
	TempDir dir;
	write_zip(dir.path("seek.zip"), { { "deflated", big, true }, { "stored", big, false } });
	Packs p;
	ASSERT_TRUE(p.packs.add_pack(dir.str("seek.zip"), true, 0));
	const uint64_t past = big.size() + 1000;
	const uint64_t wide = (uint64_t(1) << 32) + 2;
	for (const char *name : { "res://deflated", "res://stored" }) {
		SCOPED_TRACE(name);
		const bool stored = std::string(name) == "res://stored";
		FileAccess *access = nullptr;
		unzFile handle = ZipArchive::get_singleton()->get_file_handle(name, &access);
		ASSERT_TRUE(handle);
		for (uint64_t pos : { uint64_t(250000), uint64_t(10), uint64_t(0), past, uint64_t(5), wide }) {
			SCOPED_TRACE(pos);
			EXPECT_EQ(unzSeekCurrentFile(handle, pos), stored ? 0 : int64_t(pos));
			EXPECT_EQ(unztell64(handle), MIN(pos, uint64_t(big.size())));
		}
		unzCloseCurrentFile(handle);
		EXPECT_EQ(unzSeekCurrentFile(handle, 3), UNZ_PARAMERROR);
		ZipArchive::close_handle(handle, access);
	}
	EXPECT_EQ(unzSeekCurrentFile(nullptr, 3), UNZ_PARAMERROR);

	dir.write("secret.txt", mixed_bytes(4000));
	zip_program(dir, "-Z bzip2 bzip2.zip secret.txt");
	unzFile own = unzOpen64(dir.path("bzip2.zip").c_str());
	ASSERT_TRUE(own);
	ASSERT_EQ(unzGoToFirstFile(own), UNZ_OK);
	ASSERT_EQ(unzOpenCurrentFile(own), UNZ_OK);
	EXPECT_EQ(unzSeekCurrentFile(own, 100), UNZ_INTERNALERROR);
	unzCloseCurrentFile(own);
	unzClose(own);
}

} // namespace QV_TEST_UNIT
