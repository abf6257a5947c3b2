// Node paths: parsing, text form, equality and hash, derived paths,
// simplification on shared data, and the caches under threads.

#include "core/string/node_path.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Copies the bytes out before the temporary UTF-8 buffer dies. The copy ends at the first 0 byte,
// so text with a 0 inside has to be checked by length or by comparing paths instead.
std::string as_utf8(const String &p_s) {
	return p_s.utf8().get_data();
}

// Reads through the counted accessors, so an empty path gives an empty list without tripping the
// guards on get_name.
std::vector<std::string> names(const NodePath &p_np) {
	std::vector<std::string> r;
	for (int i = 0; i < p_np.get_name_count(); i++) {
		r.push_back(as_utf8(p_np.get_name(i)));
	}
	return r;
}

std::vector<std::string> subnames(const NodePath &p_np) {
	std::vector<std::string> r;
	for (int i = 0; i < p_np.get_subname_count(); i++) {
		r.push_back(as_utf8(p_np.get_subname(i)));
	}
	return r;
}

Vector<StringName> list(std::initializer_list<const char *> p_names) {
	Vector<StringName> v;
	for (const char *n : p_names) {
		v.push_back(StringName(n));
	}
	return v;
}

} // namespace

// Each row gives a source text, the parts expected from it and the normal text form. Doubled and
// trailing slashes vanish, so "a//b/" becomes "a/b". After the first colon a slash is ordinary
// text, so "a:b/c" has the single subname "b/c".
TEST(NodePath, Parsing) {
	struct Case {
		const char *path;
		std::vector<std::string> names, subnames;
		// Empty means no names, no subnames and not absolute: "/" has no names either, yet it is
		// not empty because the absolute flag alone counts.
		bool empty, absolute;
		const char *text;
	};
	const Case cases[] = {
		{ "", {}, {}, true, false, "" },
		{ "/", {}, {}, false, true, "/" },
		{ "a//b/", { "a", "b" }, {}, false, false, "a/b" },
		{ "//a", { "a" }, {}, false, true, "/a" },
		{ ":", {}, {}, true, false, "" },
		{ "a:", { "a" }, {}, false, false, "a" },
		{ "a:b:", { "a" }, { "b" }, false, false, "a:b" },
		{ "a:b/c", { "a" }, { "b/c" }, false, false, "a:b/c" },
		{ ":x", {}, { "x" }, false, false, ":x" },
		{ "/root/Level/Player:position:x", { "root", "Level", "Player" }, { "position", "x" }, false, true, "/root/Level/Player:position:x" },
		{ "../a/./b", { "..", "a", ".", "b" }, {}, false, false, "../a/./b" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		NodePath np{ String(c.path) };
		EXPECT_EQ(capture.count(), 0u) << c.path;
		EXPECT_EQ(np.is_empty(), c.empty) << c.path;
		EXPECT_EQ(np.is_absolute(), c.absolute) << c.path;
		EXPECT_EQ(names(np), c.names) << c.path;
		EXPECT_EQ(subnames(np), c.subnames) << c.path;
		EXPECT_EQ(as_utf8(np), c.text) << c.path;
	}

	// A 0 unit inside a name stays part of it, so the text form parses back to the same path.
	const CharType zero_inside[] = { 'a', '/', 0, 'z', ':', 0, 0 };
	// Five units are copied, then 'q' is added: a, /, 0, z, :, q. That parses to the names "a" and
	// a two-unit name (0, z), with "q" as the subname.
	String z_text;
	z_text.copy_from_unchecked(zero_inside, 5);
	z_text += (CharType)'q';
	NodePath z(z_text);
	ASSERT_EQ(z.get_name_count(), 2);
	EXPECT_EQ(String(z.get_name(1)).length(), 2);
	EXPECT_TRUE(NodePath(String(z)) == z);

	// An empty subname is accepted only at the very end, as in "a:b:" or ":". One followed by
	// another colon or by more text is refused with a single report, and the whole path comes out
	// empty rather than cut short.
	for (const char *bad : { "a::b", "a:b::c", "::" }) {
		ErrorCapture capture;
		NodePath np{ String(bad) };
		EXPECT_TRUE(np.is_empty()) << bad;
		ASSERT_EQ(capture.count(), 1u) << bad;
		EXPECT_EQ(capture.last(), "Method failed.");
	}
}

// The hash is the XOR of the hashes of names and subnames, with 1 mixed in for an absolute path.
// XOR ignores order, so "a/b" and "b/a" collide by design and equality has to compare the parts
// one by one.
TEST(NodePath, EqualityAndHash) {
	NodePath empty;
	EXPECT_TRUE(empty == NodePath());
	EXPECT_EQ(empty.hash(), 0u);
	EXPECT_EQ(empty.get_name_count(), 0);
	EXPECT_EQ(empty.get_subname_count(), 0);
	EXPECT_FALSE(NodePath(String("/")) == empty);
	EXPECT_EQ(NodePath(String("/")).hash(), 1u);

	NodePath ab(String("a/b")), ba(String("b/a"));
	EXPECT_EQ(ab.hash(), ba.hash());
	EXPECT_EQ(ab.hash(), StringName("a").hash() ^ StringName("b").hash());
	EXPECT_FALSE(ab == ba);
	EXPECT_TRUE(ab != ba);
	EXPECT_FALSE(NodePath(String("/a")) == NodePath(String("a")));
	EXPECT_EQ(NodePath(String("/a:x")).hash(), 1u ^ StringName("a").hash() ^ StringName("x").hash());
	// Equality works on the parsed parts, not on the source text, so the extra slash makes no
	// difference.
	EXPECT_TRUE(NodePath(String("a//b:c")) == NodePath(String("a/b:c")));
	EXPECT_FALSE(NodePath(String("a/b:c")) == NodePath(String("a/b:d")));
	EXPECT_FALSE(NodePath(String("a/b:c")) == NodePath(String("a/b")));
	EXPECT_TRUE(NodePath(list({ "a", "b" }), list({ "c" }), false) == NodePath(String("a/b:c")));

	// The list constructor with two empty lists gives the empty path, whatever the flag.
	EXPECT_TRUE(NodePath(Vector<StringName>(), Vector<StringName>(), true).is_empty());

	// Copies share data; self-assignment keeps it.
	NodePath c = ab;
	c = c;
	EXPECT_TRUE(c == ab);
	c = NodePath();
	EXPECT_TRUE(c.is_empty());
}

// An empty path has no data, so the "!data" guard answers before any index is looked at. With data
// present, an index outside the list is reported along with the list's size. Either way the caller
// gets an empty name.
TEST(NodePath, AccessorGuards) {
	ErrorCapture capture;
	NodePath empty;
	EXPECT_TRUE(empty.get_name(0) == StringName());
	EXPECT_EQ(capture.last(), "Condition \"!data\" is true. Returned: StringName()");
	EXPECT_TRUE(empty.get_subname(0) == StringName());
	EXPECT_EQ(capture.last(), "Condition \"!data\" is true. Returned: StringName()");
	EXPECT_TRUE(empty.get_concatenated_subnames() == StringName());
	EXPECT_EQ(capture.last(), "Condition \"!data\" is true. Returned: StringName()");

	NodePath np(String("a/b:c"));
	EXPECT_TRUE(np.get_name(2) == StringName());
	EXPECT_EQ(capture.last(), "Index p_idx = 2 is out of bounds (data->path.size() = 2).");
	EXPECT_TRUE(np.get_subname(-1) == StringName());
	EXPECT_EQ(capture.last(), "Index p_idx = -1 is out of bounds (data->subpath.size() = 1).");
	// Three reports from the empty path and two from the bad indices: each refused call reports
	// exactly once.
	EXPECT_EQ(capture.count(), 5u);
	EXPECT_EQ(empty.get_subnames().size(), 0);
	EXPECT_EQ(np.get_subnames().size(), 1);
}

TEST(NodePath, DerivedPaths) {
	struct RelCase {
		const char *from, *to, *expected;
	};
	// The shared leading names are dropped, each name left in the start becomes "..", and the rest
	// of the target follows with its subnames. From "/root/a/b" to "/root/c:d" only "root" is
	// shared, so a and b give "../.." and then "c:d" is added. With nothing left on either side
	// the result is ".".
	const RelCase rels[] = {
		{ "/root/a/b", "/root/c:d", "../../c:d" },
		{ "/root/a", "/root/a", "." },
		{ "/root", "/root/x/y", "x/y" },
		{ "/a", "/b", "../b" },
		{ "/", "/", "." },
	};
	for (const RelCase &c : rels) {
		NodePath rel = NodePath(String(c.from)).rel_path_to(NodePath(String(c.to)));
		EXPECT_EQ(as_utf8(rel), c.expected) << c.from << " -> " << c.to;
		EXPECT_FALSE(rel.is_absolute());
	}
	{
		ErrorCapture capture;
		// Both ends must be absolute. The reported condition tells which one was not: the path
		// itself here, the argument in the next call.
		EXPECT_TRUE(NodePath(String("a")).rel_path_to(NodePath(String("/b"))).is_empty());
		EXPECT_EQ(capture.last(), "Condition \"!is_absolute()\" is true. Returned: NodePath()");
		EXPECT_TRUE(NodePath(String("/a")).rel_path_to(NodePath(String("b"))).is_empty());
		EXPECT_EQ(capture.last(), "Condition \"!p_np.is_absolute()\" is true. Returned: NodePath()");
	}

	struct PropCase {
		const char *path, *expected;
	};
	// The names are joined with slashes into one first subname and the old subnames follow it. The
	// leading slash is lost, so "/root/a:b" gives ":root/a:b". A path without names comes back
	// equal to itself.
	const PropCase props[] = { { "/root/a:b", ":root/a:b" }, { "a", ":a" }, { ":x", ":x" }, { "", "" } };
	for (const PropCase &c : props) {
		NodePath p = NodePath(String(c.path)).get_as_property_path();
		EXPECT_EQ(as_utf8(p), c.expected) << c.path;
		EXPECT_FALSE(p.is_absolute());
	}
	NodePath no_names(String(":x"));
	EXPECT_TRUE(no_names.get_as_property_path() == no_names);

	NodePath abc(String("a:b:c"));
	EXPECT_TRUE(abc.get_concatenated_subnames() == StringName("b:c"));
	EXPECT_TRUE(abc.get_concatenated_subnames() == StringName("b:c")); // from the cache
	// The copy is made after the cache has been filled, and it must give the same joined name as
	// its source.
	NodePath copy = abc;
	EXPECT_TRUE(copy.get_concatenated_subnames() == StringName("b:c"));
	EXPECT_TRUE(NodePath(String("a")).get_concatenated_subnames() == StringName());
}

TEST(NodePath, SimplifyKeepsOtherHolders) {
	struct Case {
		const char *before, *after;
	};
	// A "." is dropped and a ".." removes the name before it. In "a/../.." the first ".." removes
	// a and the second has nothing to remove, so it stays. When every name cancels out, "." is
	// left and the absolute flag and subnames are kept: "/a/.." gives "/." and "a/..:x" gives
	// ".:x". The empty path stays empty.
	const Case cases[] = {
		{ "a/./b", "a/b" },
		{ "./a", "a" },
		{ ".", "." },
		{ "a/..", "." },
		{ "a/b/../../c", "c" },
		{ "../a", "../a" },
		{ "a/../..", ".." },
		{ "/a/..", "/." },
		{ "a/..:x", ".:x" },
		{ "a/./../b/./c/..", "b" },
		{ "..", ".." },
		{ "", "" },
	};
	for (const Case &c : cases) {
		NodePath original{ String(c.before) };
		NodePath shared = original;
		// Asking for the hash before simplifying lets it be cached in the data that the copies
		// share. The simplified path must then not carry that old value along.
		uint32_t hash_before = original.hash();
		NodePath s = original.simplified();
		EXPECT_EQ(as_utf8(s), c.after) << c.before;
		EXPECT_EQ(as_utf8(original), c.before);
		EXPECT_EQ(as_utf8(shared), c.before);
		EXPECT_EQ(original.hash(), hash_before);

		// In place, on a path whose data is shared: only that path changes.
		NodePath in_place = shared;
		in_place.simplify();
		EXPECT_EQ(as_utf8(in_place), c.after);
		EXPECT_EQ(as_utf8(shared), c.before);
		EXPECT_TRUE(in_place == s);
		// Compared with a freshly parsed path, so a hash left over from before the change would
		// show up here.
		EXPECT_EQ(in_place.hash(), NodePath(String(c.after)).hash()) << c.before;
	}
}

TEST(NodePath, CachesFilledFromManyThreads) {
	for (int round = 0; round < 20; round++) {
		// A new path is made in each round so that its caches start out unfilled and the threads
		// compete to fill them.
		NodePath np(String("/root/some/node:prop:sub:x"));
		const uint32_t expected_hash = 1u ^ StringName("root").hash() ^ StringName("some").hash() ^ StringName("node").hash() ^ StringName("prop").hash() ^ StringName("sub").hash() ^ StringName("x").hash();
		const StringName expected_concat("prop:sub:x");
		std::atomic<int> bad{ 0 };
		std::vector<std::thread> threads;
		for (int t = 0; t < 6; t++) {
			// The path is captured by value, so each thread works on its own NodePath over the
			// same data. The expected name is captured by reference, which is sound because the
			// threads are joined before it goes out of scope.
			threads.emplace_back([np, &bad, expected_hash, &expected_concat] {
				NodePath mine = np;
				if (mine.hash() != expected_hash) {
					// Workers only count mismatches; the check itself is made on the main thread
					// after the joins.
					bad++;
				}
				if (mine.get_concatenated_subnames() != expected_concat) {
					bad++;
				}
			});
		}
		for (std::thread &th : threads) {
			th.join();
		}
		EXPECT_EQ(bad, 0);
	}
}

} // namespace QV_TEST_UNIT
