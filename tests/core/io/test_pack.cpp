// The pack registry and the "QVPC" reader: plain packs, packs inside other
// files (at a start offset, or appended and found through the trailer),
// the version gate, damaged packs, paths kept out of the folder tree; the
// packed-file accessor
// and the pack directory accessor. Packs are laid out byte by byte here, so
// every field is under the test's control.

#include "core/io/file_access_pack.h"
#include "tests/support/error_capture.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

void put32(std::string &r_out, uint32_t p_v) {
	for (int i = 0; i < 4; i++) {
		r_out += (char)((p_v >> (8 * i)) & 0xFF);
	}
}

void put64(std::string &r_out, uint64_t p_v) {
	for (int i = 0; i < 8; i++) {
		r_out += (char)((p_v >> (8 * i)) & 0xFF);
	}
}

void set64(std::string &r_out, size_t p_at, uint64_t p_v) {
	for (int i = 0; i < 8; i++) {
		r_out[p_at + i] = (char)((p_v >> (8 * i)) & 0xFF);
	}
}

struct Entry {
	std::string path;
	std::string data;
};

// Lays out a pack the way the engine's exporter does: paths zero-padded to
// a multiple of 4, data at multiples of 16 of the containing file's offsets,
// data stored in the reverse order of the table, digests filled in.
struct PackLayout {
	uint32_t version = 1;
	uint32_t major = 3;
	uint32_t minor = 2;
	std::string before; // bytes in front of the pack (an executable, say)
	bool pad_paths = true;
	bool data_relative = false; // offsets from the pack's start instead of the file's
	bool trailer = false; // append the 12-byte trailer
	std::string after_data; // bytes between the last data and the trailer

	std::string build(const std::vector<Entry> &p_entries) const {
		std::string out = before;
		const size_t pack_start = out.size();
		put32(out, PackedSourcePCK::MAGIC);
		put32(out, version);
		put32(out, major);
		put32(out, minor);
		put32(out, 9); // patch: ignored
		for (int i = 0; i < 16; i++) {
			put32(out, 0xFFFFFFFF); // reserved: ignored
		}
		put32(out, (uint32_t)p_entries.size());
		std::vector<size_t> offset_fields;
		for (const Entry &e : p_entries) {
			std::string path = e.path;
			while (pad_paths && path.size() % 4) {
				path += '\0';
			}
			put32(out, (uint32_t)path.size());
			out += path;
			offset_fields.push_back(out.size());
			put64(out, 0);
			put64(out, e.data.size());
			for (int i = 0; i < 16; i++) {
				out += (char)(0xA0 + i);
			}
		}
		for (size_t k = p_entries.size(); k-- > 0;) {
			while (out.size() % 16) {
				out += '\0';
			}
			set64(out, offset_fields[k], out.size() - (data_relative ? pack_start : 0));
			out += p_entries[k].data;
		}
		out += after_data;
		if (trailer) {
			put64(out, out.size() - pack_start);
			put32(out, PackedSourcePCK::MAGIC);
		}
		return out;
	}
};

const std::vector<Entry> sample = {
	{ "res://default_env.tres", "[gd_resource]" }, // 22 bytes: padded to 24
	{ "res://assets/scene/game/fog.shader", "shader_type spatial;" },
	{ "res://icon.png", "" }, // an empty file
	{ "res://abcdefgh", "12345678" }, // 14 bytes
	{ "res://text.txt", std::string("zero\0byte", 9) },
};

void expect_served(const std::vector<Entry> &p_entries) {
	for (const Entry &e : p_entries) {
		EXPECT_EQ(read_file(e.path.c_str()), e.data) << e.path;
	}
}

} // namespace

TEST(PackedData, ReadsPacksOfTheirOwnInsideFilesAndAppended) {
	TempDir dir;
	PackedData packs;

	// A pack file of its own: offsets count from its first byte.
	PackLayout own;
	dir.write("game.pck", own.build(sample));
	ASSERT_TRUE(packs.add_pack(dir.str("game.pck"), true, 0));
	expect_served(sample);

	// Appended to an executable: the magic at byte 0 is missing, the
	// trailer leads to the pack, and the offsets count from the file's start.
	const std::vector<Entry> appended_entries = { { "res://a.txt", "appended" }, { "res://b/c.txt", "second" } };
	PackLayout appended;
	appended.before = "\x7f" "ELF" + std::string(1001, 'x');
	appended.trailer = true;
	appended.after_data = std::string(7, '\0');
	dir.write("game.x86_64", appended.build(appended_entries));
	PackedData packs2; // a fresh registry for the next layouts
	ASSERT_TRUE(packs2.add_pack(dir.str("game.x86_64"), true, 0));
	expect_served(appended_entries);

	// A pack at a given start offset: its offsets are shifted by it.
	PackLayout inside;
	inside.before = std::string(333, 'y');
	inside.data_relative = true;
	dir.write("inside.bin", inside.build({ { "res://in.txt", "inside" } }));
	PackedData packs3;
	ASSERT_TRUE(packs3.add_pack(dir.str("inside.bin"), true, 333));
	EXPECT_EQ(read_file("res://in.txt"), "inside");

	// No magic at that offset: reported, and no trailer search.
	ErrorCapture capture;
	PackedData packs4;
	EXPECT_FALSE(packs4.add_pack(dir.str("game.x86_64"), true, 334));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Method failed. Returning: false");
	EXPECT_EQ(capture.errors[0].message, "");
	EXPECT_FALSE(packs4.has_path("res://a.txt"));
}

TEST(PackedData, VersionGateAndUnrecognisedFiles) {
	TempDir dir;
	// A refused version is reported by the bare guard, and so is a header
	// cut short before its versions (they read as zeros); cut short after
	// them, the pack lists no entries. A file that is no pack is not reported.
	const char *const VERSION = "version";
	struct Case {
		const char *name;
		std::string bytes;
		bool accepted;
		const char *refusal; // VERSION, or "" for none
		bool lists_nothing = false;
	};
	auto versioned = [](uint32_t p_version, uint32_t p_major, uint32_t p_minor) {
		PackLayout l;
		l.version = p_version;
		l.major = p_major;
		l.minor = p_minor;
		return l.build({ { "res://v.txt", "v" } });
	};
	PackLayout wrong_size;
	wrong_size.trailer = true;
	std::string pointing_elsewhere = "junk" + wrong_size.build({ { "res://v.txt", "v" } });
	set64(pointing_elsewhere, pointing_elsewhere.size() - 12, 5);
	std::string too_big = pointing_elsewhere;
	set64(too_big, too_big.size() - 12, 1u << 30);
	std::string header_only = versioned(1, 3, 2).substr(0, 40);

	const std::vector<Case> cases = {
		{ "3.2", versioned(1, 3, 2), true, "" },
		{ "3.1", versioned(1, 3, 1), true, "" },
		{ "2.0", versioned(1, 2, 0), true, "" },
		{ "1.9", versioned(1, 1, 9), true, "" },
		{ "3.3", versioned(1, 3, 3), false, VERSION },
		{ "4.0", versioned(1, 4, 0), false, VERSION },
		{ "format 2", versioned(2, 3, 2), false, VERSION },
		{ "format 0", versioned(0, 3, 2), false, VERSION },
		{ "header cut short after the versions", header_only, true, "", true },
		{ "not a pack", "hello, this is text and not a pack at all", false, "" },
		{ "empty file", "", false, "" },
		{ "magic only", "QVPC", false, VERSION },
		{ "trailer pointing elsewhere", pointing_elsewhere, false, "" },
		{ "trailer size beyond the file", too_big, false, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("v.pck", c.bytes);
		ErrorCapture capture;
		PackedData packs;
		EXPECT_EQ(packs.add_pack(dir.str("v.pck"), true, 0), c.accepted);
		EXPECT_EQ(packs.has_path("res://v.txt"), c.accepted && !c.lists_nothing);
		// Each refusal is reported once.
		ASSERT_EQ(capture.count(), *c.refusal ? 1u : 0u);
		if (c.refusal == VERSION) {
			EXPECT_EQ(capture.errors[0].error, "Method failed. Returning: false");
			EXPECT_EQ(capture.errors[0].function, "try_open_pack");
			EXPECT_EQ(capture.errors[0].message, "");
		}
	}
	PackedData packs;
	EXPECT_FALSE(packs.add_pack(dir.str("missing.pck"), true, 0));
}

TEST(PackedData, DamagedTablesAreRefusedWithoutOverreading) {
	TempDir dir;
	PackLayout layout;
	layout.pad_paths = false;
	const std::string good = layout.build({ { "res://one.txt", "1" }, { "res://two.txt", "22" } });
	const size_t count_at = 84;
	const size_t second_len_at = 88 + 4 + 13 + 32; // after the first entry
	ASSERT_EQ(good.substr(second_len_at + 4, 13), "res://two.txt");

	std::string huge_count = good;
	huge_count[count_at + 3] = 0x7F; // 2^31 - 1 entries
	std::string negative_count = good;
	negative_count[count_at + 3] = (char)0x80;
	std::string zero_count = good;
	zero_count[count_at] = 0;
	std::string negative_len = good;
	negative_len[second_len_at + 3] = (char)0xFF;
	std::string long_len = good;
	long_len[second_len_at + 2] = 0x10; // a megabyte of path in a small file
	std::string data_outside = good;
	set64(data_outside, second_len_at + 4 + 13, 1u << 20);
	std::string size_outside = good;
	set64(size_outside, second_len_at + 4 + 13 + 8, 1u << 20);
	std::string wrapping = good;
	set64(wrapping, second_len_at + 4 + 13, ~0ull - 4);
	// Room for two fixed-size entries, but not for the second path.
	std::string cut = good.substr(0, second_len_at + 40);

	// A table that runs past the file refuses the pack whole, and says why.
	// Data outside the file does not: its entry is registered and reads
	// what the file holds of it, here nothing.
	struct Case {
		const char *name;
		std::string bytes;
		bool accepted;
		std::string why; // "" when accepted
	};
	const std::vector<Case> cases = {
		{ "intact", good, true, "" },
		{ "zero count", zero_count, true, "" },
		{ "count beyond the file", huge_count, false, "the pack's file table is longer than the file" },
		{ "negative count", negative_count, true, "" }, // lists no entries
		{ "negative path length", negative_len, false, "a path in the pack's file table is longer than the file" },
		{ "path length beyond the file", long_len, false, "a path in the pack's file table is longer than the file" },
		{ "data offset beyond the file", data_outside, true, "" },
		{ "data size beyond the file", size_outside, true, "" },
		{ "offset that wraps", wrapping, true, "" },
		{ "table cut short", cut, false, "a path in the pack's file table is longer than the file" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("d.pck", c.bytes);
		ErrorCapture capture;
		PackedData packs;
		EXPECT_EQ(packs.add_pack(dir.str("d.pck"), true, 0), c.accepted);
		if (!c.accepted) {
			ASSERT_EQ(capture.count(), 1u);
			EXPECT_EQ(capture.errors[0].message, "Cannot load the pack \"" + dir.path("d.pck") + "\": " + c.why + ".");
			EXPECT_EQ(capture.errors[0].function, "try_open_pack");
		}
		const bool listed = c.accepted && c.bytes != zero_count && c.bytes != negative_count;
		EXPECT_EQ(packs.has_path("res://one.txt"), listed);
		EXPECT_EQ(packs.has_path("res://two.txt"), listed);
		EXPECT_EQ(capture.count(), c.accepted ? 0u : 1u);
		if (c.bytes == data_outside || c.bytes == wrapping) {
			EXPECT_EQ(read_file("res://one.txt"), "1");
			FileAccessRef two(FileAccess::open("res://two.txt", FileAccess::READ));
			ASSERT_TRUE(two);
			EXPECT_EQ(two->get_len(), 2u);
			EXPECT_EQ(two->get_8(), 0);
			EXPECT_TRUE(two->eof_reached());
		}
	}
}

// An entry whose data the file holds only in part (the pack cut short) is
// served as far as the file goes; its neighbours whole.
TEST(PackedData, AnEntryCutShortServesWhatTheFileHolds) {
	TempDir dir;
	PackLayout layout;
	const std::string whole = layout.build({ { "res://last.txt", "0123456789" }, { "res://first.txt", "whole" } });
	ASSERT_EQ(whole.substr(whole.size() - 10), "0123456789"); // the last data in the file
	dir.write("cut.pck", whole.substr(0, whole.size() - 4));
	PackedData packs;
	ErrorCapture capture;
	ASSERT_TRUE(packs.add_pack(dir.str("cut.pck"), true, 0));
	EXPECT_EQ(read_file("res://first.txt"), "whole");
	FileAccessRef last(FileAccess::open("res://last.txt", FileAccess::READ));
	ASSERT_TRUE(last);
	EXPECT_EQ(read_len(last.get()), "012345");
	EXPECT_TRUE(last->eof_reached());
	last->seek(5);
	EXPECT_EQ(last->get_8(), '5');
	EXPECT_FALSE(last->eof_reached());
	EXPECT_EQ(last->get_8(), 0); // the file's end comes before the record's
	EXPECT_TRUE(last->eof_reached());
	EXPECT_EQ(capture.count(), 0u);
}

// Packs p_entries and one entry per path (its bytes: p_prefix and the path)
// as p.pck and adds it; every path then opens by its exact text to its bytes.
template <size_t N>
bool add_pack_reading_as_named(TempDir &p_dir, PackedData &p_packs, std::vector<Entry> p_entries, const char *const (&p_paths)[N], const std::string &p_prefix) {
	for (const char *p : p_paths) {
		p_entries.push_back({ p, p_prefix + p });
	}
	PackLayout layout;
	p_dir.write("p.pck", layout.build(p_entries));
	if (!p_packs.add_pack(p_dir.str("p.pck"), true, 0)) {
		return false;
	}
	for (const char *p : p_paths) {
		EXPECT_EQ(read_file(p), p_prefix + p) << p;
	}
	return true;
}

// Paths with an empty, "." or ".." component open by their exact text and
// stay out of the folder tree, so a recursive listing of it ends.
TEST(PackedData, PathsWithEmptyDotOrDotDotComponentsOpenByTheirTextAndAreNotListed) {
	TempDir dir;
	const char *unlisted[] = { "res://../escape.txt", "res://a/../b.txt", "res://./c.txt", "res://a//d.txt", "res:///e.txt", "/etc/passwd", "", "res://" };
	std::vector<Entry> entries = { { "res://ok/fine.txt", "fine" }, { "res://folder/", "" } };
	ErrorCapture capture;
	PackedData packs;
	ASSERT_TRUE(add_pack_reading_as_named(dir, packs, entries, unlisted, "bad "));
	EXPECT_EQ(read_file("res://ok/fine.txt"), "fine");
	EXPECT_TRUE(packs.has_path("res://folder/")); // a folder entry
	EXPECT_FALSE(packs.has_path("res://a/d.txt")); // the exact text only
	EXPECT_EQ(capture.count(), 0u) << capture.last();

	// The tree holds only real names: a walk into every folder listed ends.
	DirAccessPack da;
	std::vector<std::string> walked;
	std::vector<String> todo = { "res://" };
	while (!todo.empty() && walked.size() < 100) {
		const String at = todo.back();
		todo.pop_back();
		ASSERT_EQ(da.change_dir(at), OK) << S(at);
		da.list_dir_begin();
		for (String n = da.get_next(); !n.empty(); n = da.get_next()) {
			walked.push_back(S(at.plus_file(n)));
			if (da.current_is_dir()) {
				todo.push_back(at.plus_file(n));
			}
		}
	}
	std::sort(walked.begin(), walked.end());
	EXPECT_EQ(walked, (std::vector<std::string>{ "res://folder", "res://ok", "res://ok/fine.txt" }));
}

// The tree splits folders at "/" only; a file is named by the text after
// the last "/" or backslash. A folder that holds a backslash is listed,
// unless entering it (which reads the backslash as "/") would lead back up
// or stay: such paths open by their text but stay out of the tree, as a
// recursive listing would otherwise never end.
TEST(PackedData, BackslashNamesAreListedUnlessAFolderLeadsBackUp) {
	TempDir dir;
	const char *paths[] = {
		"res://x\\..\\y.txt", // y.txt in the root
		"res://p\\\\q.txt", // q.txt in the root
		"res://\\h.txt", // h.txt in the root
		"res://d2/e\\f\\g.txt", // d2, holding the folder "e\f" with g.txt
		"res://g/..", // g, holding a file named ".."
		"res://d1/e\\..\\f.txt", // "e\.." enters d1 again
		"res://d3/\\d3/m.txt", // "\d3" enters the root's d3, itself
		"res://d4/.\\/n.txt", // ".\" stays in d4
		"res://d5/e\\..\\../o.txt", // "e\..\.." enters the root
	};
	ErrorCapture capture;
	PackedData packs;
	ASSERT_TRUE(add_pack_reading_as_named(dir, packs, {}, paths, "data "));

	// Walked the way a recursive listing walks: into each folder by its
	// name, and back by the path it was entered from.
	DirAccessPack da;
	std::vector<std::string> walked;
	std::function<void(int)> walk = [&](int p_depth) {
		if (p_depth > 4) {
			walked.push_back("<too deep>");
			return;
		}
		const String here = da.get_current_dir();
		std::vector<String> folders;
		ASSERT_EQ(da.list_dir_begin(), OK);
		for (String n = da.get_next(); !n.empty(); n = da.get_next()) {
			walked.push_back(S(here.plus_file(n)) + (da.current_is_dir() ? "/" : ""));
			if (da.current_is_dir()) {
				folders.push_back(n);
			}
		}
		for (const String &n : folders) {
			if (da.change_dir(n) != OK) {
				walked.push_back(S(here.plus_file(n)) + " cannot be entered");
				continue;
			}
			walk(p_depth + 1);
			ASSERT_EQ(da.change_dir(here), OK);
		}
	};
	walk(0);
	std::sort(walked.begin(), walked.end());
	EXPECT_EQ(walked, (std::vector<std::string>{ "res://d2/", "res://d2/e\\f cannot be entered", "res://d2/e\\f/", "res://g/", "res://g/..", "res://h.txt", "res://q.txt", "res://y.txt" }));
	EXPECT_EQ(capture.count(), 0u) << capture.last();
}

TEST(PackedData, KeysAreTheExactPathTextAndReplacingFollowsTheFlag) {
	TempDir dir;
	PackLayout layout;
	dir.write("first.pck", layout.build({ { "res://same.txt", "first" }, { "bare.txt", "no prefix" } }));
	dir.write("second.pck", layout.build({ { "res://same.txt", "second" } }));

	for (bool replace : { false, true }) {
		PackedData packs;
		ASSERT_TRUE(packs.add_pack(dir.str("first.pck"), true, 0));
		ASSERT_TRUE(packs.add_pack(dir.str("second.pck"), replace, 0));
		EXPECT_EQ(read_file("res://same.txt"), replace ? "second" : "first");

		// Listed once either way; the prefix-less path sits in the root too.
		DirAccessPack da;
		da.list_dir_begin();
		EXPECT_EQ(S(da.get_next()), "bare.txt");
		EXPECT_EQ(S(da.get_next()), "same.txt");
		EXPECT_EQ(S(da.get_next()), "");
	}

	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("first.pck"), true, 0));
	EXPECT_TRUE(packs.has_path("bare.txt"));
	EXPECT_FALSE(packs.has_path("res://bare.txt"));
	EXPECT_FALSE(packs.has_path("res://SAME.txt"));
	EXPECT_FALSE(packs.has_path("res://./same.txt"));

	// A separator is part of the text too: '\\' and '/' make two keys.
	dir.write("slashes.pck", layout.build({ { "res://dir\\back.txt", "back" }, { "res://dir/fore.txt", "fore" } }));
	PackedData slashes;
	ASSERT_TRUE(slashes.add_pack(dir.str("slashes.pck"), true, 0));
	EXPECT_EQ(read_file("res://dir\\back.txt"), "back");
	EXPECT_FALSE(slashes.has_path("res://dir/back.txt"));
	EXPECT_FALSE(slashes.has_path("res://dir\\fore.txt"));
	FileAccess *through_other_separator = slashes.try_open_path("res://dir\\fore.txt");
	EXPECT_EQ(through_other_separator, nullptr);
	if (through_other_separator) {
		memdelete(through_other_separator);
	}
}

TEST(PackedData, PacksLoadFromInsidePacksAndSelfListingEnds) {
	TempDir dir;
	PackLayout layout;
	const std::string inner = layout.build({ { "res://deep.txt", "deep" } });
	const std::string self = layout.build({ { "res://self.pck", "whatever" } });
	dir.write("outer.pck", layout.build({ { "res://inner.pck", inner }, { "res://self.pck", self } }));

	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("outer.pck"), true, 0));
	// Served out of the outer pack; its offsets count from its own start.
	ASSERT_TRUE(packs.add_pack("res://inner.pck", true, 0));
	EXPECT_EQ(read_file("res://deep.txt"), "deep");

	// A pack whose entry is its own file: every open of it opens it again
	// through the registry, until the nesting limit ends the chain.
	ASSERT_TRUE(packs.add_pack("res://self.pck", true, 0));
	ErrorCapture capture;
	Error err = OK;
	EXPECT_EQ(FileAccess::open("res://self.pck", FileAccess::READ, &err), nullptr);
	EXPECT_NE(err, OK);
	EXPECT_TRUE(capture.has("Packed files nest too deeply (a pack lists its own file?): \"res://self.pck\"."));
}

TEST(PackedData, APackThatVanishedFallsThroughToTheDisk) {
	TempDir dir;
	PackLayout layout;
	dir.write("gone.pck", layout.build({ { "res://vanished.txt", "packed" } }));
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("gone.pck"), true, 0));
	::remove(dir.path("gone.pck").c_str());

	ErrorCapture capture;
	Error err = OK;
	EXPECT_EQ(FileAccess::open("res://vanished.txt", FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(capture.has("Condition \"!f\" is true."));
}

namespace {
// One 10-byte packed file, "0123456789", inside a pack with others.
struct TenBytes {
	TempDir dir;
	PackedData packs;
	FileAccess *f = nullptr;
	TenBytes() {
		PackLayout layout;
		dir.write("t.pck", layout.build({ { "res://before", "bbbb" }, { "res://ten", "0123456789" }, { "res://after", "aaaa" } }));
		packs.add_pack(dir.str("t.pck"), true, 0);
		f = FileAccess::open("res://ten", FileAccess::READ);
	}
	~TenBytes() {
		if (f) {
			memdelete(f);
		}
	}
};
} // namespace

TEST(FileAccessPack, ReadsStayInsideTheRecordAndAdvanceByTheRequest) {
	TenBytes t;
	ASSERT_TRUE(t.f);
	FileAccess *f = t.f;
	EXPECT_EQ(f->get_len(), 10u);
	uint8_t buf[8];
	EXPECT_EQ(f->get_buffer(buf, 4), 4);
	EXPECT_EQ(std::string((char *)buf, 4), "0123");
	EXPECT_EQ(f->get_buffer(buf, 0), 0);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_buffer(buf, 4), 4);
	EXPECT_EQ(f->get_buffer(buf, 4), 2);
	EXPECT_EQ(std::string((char *)buf, 2), "89");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f->get_position(), 12u);
	EXPECT_EQ(f->get_buffer(buf, 4), 0);

	f->seek(10);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 10u);
	f->seek(11);
	EXPECT_TRUE(f->eof_reached());
	f->seek(~0ull); // far past the end: still nothing from outside
	EXPECT_EQ(f->get_buffer(buf, 8), 0);

	f->seek_end(-4);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_buffer(buf, 8), 4);
	EXPECT_EQ(std::string((char *)buf, 4), "6789");
	f->seek_end(-11); // before the start: taken unsigned, past the end
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_buffer(buf, 4), 0);
	EXPECT_EQ(f->get_8(), 0);
	f->seek_end(-10);
	EXPECT_EQ(f->get_8(), '0');
	f->seek_end(0);
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());

	f->seek(0);
	EXPECT_EQ(f->get_32(), 0x33323130u);
	f->set_endian_swap(true);
	EXPECT_EQ(f->get_32(), 0x34353637u);
	f->set_endian_swap(false);

	ErrorCapture capture;
	f->seek(2);
	EXPECT_EQ(f->get_buffer(buf, -1), -1);
	EXPECT_EQ(f->get_position(), 2u);
	EXPECT_EQ(f->get_8(), '2');
}

TEST(FileAccessPack, IsReadOnly) {
	TenBytes t;
	ASSERT_TRUE(t.f);
	ErrorCapture capture;
	t.f->store_32(0xFFFFFFFF);
	EXPECT_EQ(capture.count(), 4u);
	EXPECT_EQ(capture.last(), "Method failed.");
	t.f->flush();
	EXPECT_EQ(capture.count(), 5u);
	EXPECT_EQ(t.f->reopen("res://ten", FileAccess::READ), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_UNAVAILABLE");
	EXPECT_EQ(S(t.f->get_path()), "");
	EXPECT_EQ(FileAccess::get_modified_time("res://ten"), 0u);
	EXPECT_EQ(S(t.f->get_as_utf8_string()), "0123456789");
	t.f->close();
	EXPECT_FALSE(t.f->is_open());
}

TEST(DirAccessPack, WalksAndListsTheTree) {
	TempDir dir;
	PackLayout layout;
	dir.write("t.pck", layout.build({ { "res://assets/fonts/font_game.tres", "f" }, { "res://default_env.tres", "e" }, { "res://assets/logo.png", "l" } }));
	PackedData packs;
	ASSERT_TRUE(packs.add_pack(dir.str("t.pck"), true, 0));

	DirAccessPack da;
	EXPECT_EQ(S(da.get_current_dir()), "res://");
	ASSERT_EQ(da.list_dir_begin(), OK);
	EXPECT_EQ(S(da.get_next()), "assets");
	EXPECT_TRUE(da.current_is_dir());
	EXPECT_EQ(S(da.get_next()), "default_env.tres");
	EXPECT_FALSE(da.current_is_dir());
	EXPECT_EQ(S(da.get_next()), "");
	EXPECT_EQ(S(da.get_next()), "");

	struct Step {
		const char *to;
		Error err;
		const char *then;
	};
	const Step steps[] = {
		{ "assets", OK, "res://assets" },
		{ "logo.png", ERR_INVALID_PARAMETER, "res://assets" }, // a file, not a folder
		{ "fonts", OK, "res://assets/fonts" },
		{ "..", OK, "res://assets" },
		{ "", OK, "res://assets" },
		{ ".", OK, "res://assets" },
		{ "res://assets/fonts", OK, "res://assets/fonts" },
		{ "../..", OK, "res://" },
		{ "..", OK, "res://" }, // the root has no parent
		{ "assets\\fonts", OK, "res://assets/fonts" },
		{ "res://", OK, "res://" },
		{ "assets/missing", ERR_INVALID_PARAMETER, "res://" },
		{ "res://assets/./fonts/../fonts", OK, "res://assets/fonts" },
		{ "res://..", OK, "res://" },
		{ "/assets", OK, "res://assets" },
		{ "/", OK, "res://" },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.to);
		EXPECT_EQ(da.change_dir(s.to), s.err);
		EXPECT_EQ(S(da.get_current_dir()), s.then);
	}

	ASSERT_EQ(da.change_dir("assets"), OK);
	EXPECT_TRUE(da.dir_exists("fonts"));
	EXPECT_FALSE(da.file_exists("fonts"));
	EXPECT_TRUE(da.file_exists("logo.png"));
	EXPECT_FALSE(da.file_exists("fonts/font_game.tres")); // paths are not walked
	EXPECT_EQ(da.make_dir("new"), ERR_UNAVAILABLE);
	EXPECT_EQ(da.rename("logo.png", "x"), ERR_UNAVAILABLE);
	EXPECT_EQ(da.remove("logo.png"), ERR_UNAVAILABLE);
	EXPECT_EQ(S(da.get_filesystem_type()), "PCK");
	EXPECT_EQ(da.get_drive_count(), 0);
}

} // namespace QV_TEST_UNIT
