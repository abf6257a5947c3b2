// The pack writer: the exact bytes it writes, round trips through the
// reader, and its refusals: unwritable packs, missing or shrinking sources,
// failed writes.

#include "core/base/os_core.h"
#include "core/io/file_access_pack.h"
#include "core/io/pck_packer.h"
#include "core/object/class_db.h"
#include "core/object/reference.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/file_contents.h"
#include "tests/support/le_bytes.h"
#include "tests/support/logged_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// These bytes come before the file count: 4 for the tag, 4 * 4 for the numbers and 64 zeros, so
// 84. The count that each case appends brings the fixed part to 88 bytes.
std::string header() {
	return "QVPC" + le32(1) + le32(3) + le32(2) + le32(4) + std::string(64, '\0');
}

} // namespace

TEST(PCKPacker, WritesTheExactLayout) {
	TempDir dir;
	dir.write("env", "0123456789");
	Ref<PCKPacker> packer;
	packer.instance();

	// One packer serves all the cases in turn, so the count of 1 in the last case also shows that
	// pck_start drops the entries of the pack before.
	struct Case {
		int alignment;
		bool with_file;
		std::string expected;
	};
	// The length prefix is the path's 22 characters, with no terminator or padding after them. A
	// whole entry takes 4 + 22 + 8 + 8 + 16 = 58 bytes, so unaligned data starts at 88 + 58 = 146.
	const std::string entry_head = le32(22) + "res://default_env.tres";
	const std::string digest(16, '\0');
	// With alignment 16, an empty pack grows from 88 to 96 bytes. With the file, 14 zeros move the
	// data from 146 to 160, and its end at 170 is padded to 176.
	const std::vector<Case> cases = {
		{ 0, false, header() + le32(0) },
		{ 16, false, header() + le32(0) + std::string(8, '\0') },
		{ 0, true, header() + le32(1) + entry_head + le64(146) + le64(10) + digest + "0123456789" },
		{ 16, true, header() + le32(1) + entry_head + le64(160) + le64(10) + digest + std::string(14, '\0') + "0123456789" + std::string(6, '\0') },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.alignment);
		ASSERT_EQ(packer->pck_start(dir.str("out.pck"), c.alignment), OK);
		if (c.with_file) {
			ASSERT_EQ(packer->add_file("res://default_env.tres", dir.str("env")), OK);
		}
		ASSERT_EQ(packer->flush(), OK);
		EXPECT_EQ(dir.read("out.pck"), c.expected);
	}
	EXPECT_EQ(cases[0].expected.size(), 88u);
	EXPECT_EQ(cases[3].expected.size(), 176u);
}

TEST(PCKPacker, PacksReadBackByteForByte) {
	TempDir dir;
	std::string big;
	for (int i = 0; i < 200000; i++) {
		// i * 7 alone would repeat every 256 bytes. The i / 251 term shifts the pattern, so a
		// block of 256 bytes or a larger power of two copied to the wrong place changes the bytes
		// compared.
		big += (char)(i * 7 + i / 251);
	}
	struct Source {
		const char *path;
		std::string name;
		std::string bytes;
	};
	const std::vector<Source> sources = {
		{ "res://big.bin", "big", big }, // crosses the copy buffer several times
		{ "res://empty.txt", "empty", "" },
		{ "res://scenes/main.tscn", "main", "[gd_scene]\n" },
		{ "plain.txt", "plain", "no prefix" },
	};
	for (const Source &s : sources) {
		dir.write(s.name, s.bytes);
	}
	for (int alignment : { 0, 1, 16, 4096 }) {
		SCOPED_TRACE(alignment);
		Ref<PCKPacker> packer;
		packer.instance();
		ASSERT_EQ(packer->pck_start(dir.str("rt.pck"), alignment), OK);
		for (const Source &s : sources) {
			ASSERT_EQ(packer->add_file(s.path, dir.str(s.name)), OK);
		}
		ASSERT_EQ(packer->flush(), OK);

		PackedData packs;
		ASSERT_TRUE(packs.add_pack(dir.str("rt.pck"), true, 0));
		for (const Source &s : sources) {
			EXPECT_EQ(read_file(s.path), s.bytes) << s.path;
		}
		EXPECT_FALSE(packs.has_path("res://plain.txt"));
		// Alignment 0 must not reach the remainders below, which would divide by zero, and with 1
		// they would hold for any number.
		if (alignment > 1) {
			// Every data offset is aligned.
			const std::string pck = dir.read("rt.pck");
			// The end of the pack is padded too, not just the start of each file's data.
			EXPECT_EQ(pck.size() % alignment, 0u);
			// If the text were not found, npos has all bits set and leaves alignment - 1 as the
			// remainder, so that fails here as well.
			EXPECT_EQ(pck.find("[gd_scene]") % alignment, 0u);
		}
	}
}

TEST(PCKPacker, RefusalsAreReported) {
	TempDir dir;
	dir.write("src", "data");
	Ref<PCKPacker> packer;
	packer.instance();
	ErrorCapture capture;

	// No pck_start has succeeded yet, so there is no open pack to write.
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"!file\" is true. Returned: ERR_INVALID_PARAMETER");

	EXPECT_EQ(packer->pck_start(dir.str("no/such/folder/x.pck")), ERR_CANT_CREATE);
	EXPECT_EQ(capture.last(), "Condition \"!file\" is true. Returned: ERR_CANT_CREATE");
	EXPECT_EQ(packer->pck_start(dir.str("x.pck"), -16), ERR_INVALID_PARAMETER);

	// Emptied so that the count of 0 below covers just the missing source: add_file reports that
	// through its return value and prints no error.
	capture.clear();
	ASSERT_EQ(packer->pck_start(dir.str("x.pck")), OK);
	EXPECT_EQ(packer->add_file("res://missing", dir.str("missing")), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.count(), 0u);
	// The refused entry does not spoil the pack: it stays open, takes further files and is written
	// without the missing one.
	ASSERT_EQ(packer->add_file("res://src", dir.str("src")), OK);
	ASSERT_EQ(packer->flush(), OK);
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER); // already written
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("x.pck"), true, 0));
	EXPECT_EQ(read_file("res://src"), "data");
	EXPECT_FALSE(packs.has_path("res://missing"));

	// A folder with files stands at the path: refused at the start, as an
	// open for writing refuses it; nothing is written beside it.
	dir.mkdir("taken");
	dir.write("taken/inside", "kept");
	capture.clear();
	EXPECT_EQ(packer->pck_start(dir.str("taken")), ERR_CANT_CREATE);
	EXPECT_EQ(capture.last(), "Condition \"!file\" is true. Returned: ERR_CANT_CREATE");
	// A failed start leaves no pack open, so flush answers as it does on a packer that was never
	// started.
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(dir.exists("taken.tmp"));
	EXPECT_EQ(dir.read("taken/inside"), "kept");
}

TEST(PCKPacker, SourcesThatShrinkOrVanishStopTheWrite) {
	TempDir dir;
	ErrorCapture capture;
	// Both sources are written anew in each round, since the round before leaves "b" shortened.
	for (bool vanish : { false, true }) {
		SCOPED_TRACE(vanish);
		dir.write("a", "aaaa");
		dir.write("b", std::string(100000, 'b'));
		Ref<PCKPacker> packer;
		packer.instance();
		ASSERT_EQ(packer->pck_start(dir.str("s.pck")), OK);
		ASSERT_EQ(packer->add_file("res://a", dir.str("a")), OK);
		// The size is recorded here, while the bytes are read in flush. Changing "b" between the
		// two calls is what sets up both failures.
		ASSERT_EQ(packer->add_file("res://b", dir.str("b")), OK);
		if (vanish) {
			::remove(dir.path("b").c_str());
			// On POSIX a removed file stays readable through a handle that is already open, so
			// this error shows that flush opens the source again.
			EXPECT_EQ(packer->flush(), ERR_FILE_CANT_OPEN);
		} else {
			dir.write("b", std::string(70000, 'b')); // shorter than recorded
			// The entry promises 100000 bytes and the source ends after 70000, so a read comes
			// back with nothing while 30000 are still due.
			EXPECT_EQ(packer->flush(), ERR_FILE_CORRUPT);
			EXPECT_TRUE(capture.has("Condition \"got <= 0\" is true. Returned: ERR_FILE_CORRUPT"));
		}
	}
}

// A pack takes the place of the file at its path only once it is whole.
TEST(PCKPacker, AnUnfinishedOrFailedPackLeavesTheFileBefore) {
	TempDir dir;
	ErrorCapture capture;
	dir.write("src", "data");
	struct Case {
		const char *name;
		// A plain function pointer takes only lambdas without captures, so the packer and folder
		// are passed in. A failed ASSERT inside one leaves that lambda, not the whole test.
		void (*run)(PCKPacker *p_packer, TempDir &p_dir);
	};
	const Case cases[] = {
		{ "missing source, packer dropped", [](PCKPacker *p_packer, TempDir &p_dir) {
			 ASSERT_EQ(p_packer->pck_start(p_dir.str("good.pck")), OK);
			 EXPECT_EQ(p_packer->add_file("res://missing", p_dir.str("missing")), ERR_FILE_CANT_OPEN);
		 } },
		{ "source shrank", [](PCKPacker *p_packer, TempDir &p_dir) {
			 p_dir.write("long", std::string(1000, 'x'));
			 ASSERT_EQ(p_packer->pck_start(p_dir.str("good.pck")), OK);
			 ASSERT_EQ(p_packer->add_file("res://long", p_dir.str("long")), OK);
			 p_dir.write("long", "x");
			 EXPECT_EQ(p_packer->flush(), ERR_FILE_CORRUPT);
		 } },
		{ "started again elsewhere", [](PCKPacker *p_packer, TempDir &p_dir) {
			 ASSERT_EQ(p_packer->pck_start(p_dir.str("good.pck")), OK);
			 ASSERT_EQ(p_packer->add_file("res://src", p_dir.str("src")), OK);
			 // The second start abandons the first pack, and the second is never flushed, so
			 // neither may leave a .tmp file behind.
			 ASSERT_EQ(p_packer->pck_start(p_dir.str("other.pck")), OK);
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("good.pck", "the pack before");
		{
			// The Ref lives in this inner block so that the packer is destroyed before the checks
			// below. The lambda gets a bare pointer and does not keep it alive.
			Ref<PCKPacker> packer;
			packer.instance();
			c.run(packer.ptr(), dir);
		}
		EXPECT_EQ(dir.read("good.pck"), "the pack before");
		EXPECT_FALSE(dir.exists("good.pck.tmp"));
		EXPECT_FALSE(dir.exists("other.pck.tmp"));
	}

	// A finished pack replaces it.
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("good.pck")), OK);
	ASSERT_EQ(packer->add_file("res://src", dir.str("src")), OK);
	// Starting a pack and adding to it leave the old file readable; the replacement happens in
	// flush.
	EXPECT_EQ(dir.read("good.pck"), "the pack before");
	ASSERT_EQ(packer->flush(), OK);
	EXPECT_FALSE(dir.exists("good.pck.tmp"));
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("good.pck"), true, 0));
	EXPECT_EQ(read_file("res://src"), "data");
}

// Under a 1 MiB cap on a block, an entry the list has no room for fails
// its add_file (it answered OK for an entry the pack would never hold),
// and the pack of the entries that went in is written.
TEST(PCKPacker, AnEntryTheAllocatorRefusesFailsItsAdd) {
	// The string is this test's own suite and name, so renaming the test means changing it here
	// too.
	if (!in_allocation_capped_child("PCKPacker.AnEntryTheAllocatorRefusesFailsItsAdd")) {
		return;
	}
	TempDir dir;
	dir.write("src", "data");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("many.pck")), OK);
	Error err = OK;
	// 1 MiB holds 32768 entries of 32 bytes, while 40000 would need 1280000 bytes. The bound also
	// ends the loop if no add ever fails, and then the check on err reports it.
	int added = 0;
	{
		ErrorCapture capture;
		// Entries of 32 bytes: the list's block passes the cap before 40,000.
		while (err == OK && added < 40000) {
			err = packer->add_file("res://src", dir.str("src"));
			// The refused entry is left out, so this must equal the count in the written pack. The
			// same path is added each time, and every repeat counts as an entry of its own.
			added += err == OK ? 1 : 0;
		}
		EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
		EXPECT_GE(capture.count(), 1u);
	}
	ASSERT_EQ(packer->flush(), OK);
	FileAccessRef f(FileAccess::open(dir.str("many.pck"), FileAccess::READ));
	ASSERT_TRUE(f);
	// The file count is the last 4 bytes of the fixed header, right after the 84 bytes that
	// header() builds.
	f->seek(PackedSourcePCK::HEADER_SIZE - 4);
	EXPECT_EQ(f->get_32(), uint32_t(added));
	end_allocation_capped_body();
}

// The writer stores every path as it is given, and the reader serves each
// by that text, those with an empty, "." or ".." component included.
TEST(PCKPacker, PathsAreStoredAndServedAsGiven) {
	TempDir dir;
	dir.write("src", "data");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("p.pck")), OK);
	ErrorCapture capture;
	const char *paths[] = { "res://../x", "res://a/../b", "res://./c", "res://a//d", "res://", "", "res://a\\..\\e", "res://g/..", "res://ok/file.txt", "plain.txt", "res://dir/" };
	for (const char *path : paths) {
		EXPECT_EQ(packer->add_file(path, dir.str("src")), OK) << path;
	}
	ASSERT_EQ(packer->flush(), OK);
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("p.pck"), true, 0));
	for (const char *path : paths) {
		EXPECT_EQ(read_file(path), "data") << path;
	}
	// The capture spans the adds, the flush and the reads, so none of these paths may even print
	// an error on the way.
	EXPECT_EQ(capture.count(), 0u) << capture.last();
}

TEST(PCKPackerDeathTest, AFailedWriteIsNeverOK) {
	// The file size limit makes the pack's writes fail part way.
	TempDir dir;
	dir.write("big", std::string(300000, 'x'));
	// EXPECT_EXIT runs this in a child process, so the lowered limit and the ignored signal do not
	// reach the other tests.
	auto pack_under_limit = [&]() {
		// By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the
		// write fail with an error that flush can return.
		signal(SIGXFSZ, SIG_IGN);
		// The 300000-byte source was written before the limit applies; the pack that has to hold
		// it cannot grow past 100000 bytes.
		struct rlimit lim = { 100000, 100000 };
		setrlimit(RLIMIT_FSIZE, &lim);
		Ref<PCKPacker> packer;
		packer.instance();
		if (packer->pck_start(dir.str("limited.pck")) != OK || packer->add_file("res://big", dir.str("big")) != OK) {
			// A code of its own keeps a failed setup from passing for the write error expected
			// below.
			exit(100);
		}
		// The exit status carries flush's result out of the child.
		exit(packer->flush());
	};
	EXPECT_EXIT(pack_under_limit(), testing::ExitedWithCode(ERR_FILE_CANT_WRITE), "");
}

// Progress goes to the terminal only, not into the log.
TEST(PCKPacker, VerboseProgressAndScriptRegistration) {
	// The OS owns its loggers until it goes, so the capture outlives the test.
	static std::string logged;
	static bool added = false;
	// When the test is repeated in one process, a second logger would write every message into the
	// same string twice.
	if (!added) {
		OSCore::get_singleton()->add_logger(memnew(LoggedText(&logged)));
		added = true;
	}
	logged.clear();
	TempDir dir;
	dir.write("one", "1");
	Ref<PCKPacker> packer;
	packer.instance();
	ASSERT_EQ(packer->pck_start(dir.str("v.pck")), OK);
	for (int i = 0; i < 250; i++) {
		ASSERT_EQ(packer->add_file("res://f" + itos(i), dir.str("one")), OK);
	}
	// Started after the adds, so only what flush prints is compared.
	testing::internal::CaptureStdout();
	ASSERT_EQ(packer->flush(true), OK);
	// A progress line comes after every 100th file: 100/250 is 40.00 and 200/250 is 80.00, while
	// 250 gets none. Each ends in \r so the next overwrites it, and one newline closes the run.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "100/250 (40.00)\r200/250 (80.00)\r\n");
	EXPECT_EQ(logged.find("100/250"), std::string::npos) << logged;

	Object *made = ClassDB::instance("PCKPacker");
	ASSERT_TRUE(made);
	EXPECT_TRUE(Object::cast_to<Reference>(made));
	EXPECT_TRUE(ClassDB::has_method("PCKPacker", "pck_start"));
	EXPECT_TRUE(ClassDB::has_method("PCKPacker", "add_file"));
	EXPECT_TRUE(ClassDB::has_method("PCKPacker", "flush"));
	// ClassDB hands back a bare pointer and no Ref has taken it over, so it is freed by hand.
	memdelete(made);
}

} // namespace QV_TEST_UNIT
