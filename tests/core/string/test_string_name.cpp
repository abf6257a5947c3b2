// Interned names: identity, forms of entries, text comparison, alphabetical
// order, set-up guards, clean-up reports and interning from many threads.

#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/string/string_name.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

// Null, empty text and an empty String all give the default name, whose hash is 0 and which
// converts to false. Callers can thus test for "no name" without knowing how it was made.
TEST(StringName, EmptyNames) {
	const StringName empties[] = { StringName(), StringName((const char *)nullptr), StringName(""), StringName(String()), _scs_create("") };
	for (const StringName &n : empties) {
		EXPECT_TRUE(n == StringName());
		EXPECT_EQ(n.hash(), 0u);
		EXPECT_TRUE(String(n).empty());
		EXPECT_TRUE(n == "");
		EXPECT_TRUE(n == String());
		EXPECT_FALSE((bool)n);
	}
	StringName full("x");
	EXPECT_FALSE(full == "");
	EXPECT_FALSE(full == String());
	EXPECT_TRUE((bool)full);
}

// A name is identified by its table entry: the literal, C string and String forms of one text must
// all find the same entry.
TEST(StringName, EqualTextsShareOneEntry) {
	StringName from_literal = _scs_create("interned_literal_1");
	StringName from_cstr("interned_literal_1");
	StringName from_string(String("interned_literal_1"));
	StringName static_again(StaticCString::create("interned_literal_1"));
	EXPECT_TRUE(from_literal == from_cstr);
	EXPECT_TRUE(from_literal == from_string);
	EXPECT_TRUE(from_literal == static_again);
	EXPECT_FALSE(from_literal != from_string);
	EXPECT_EQ(from_literal.hash(), String("interned_literal_1").hash());
	EXPECT_TRUE(String(from_string) == "interned_literal_1");
	EXPECT_TRUE(from_string == "interned_literal_1");
	EXPECT_TRUE(from_string == String("interned_literal_1"));
	// One text is a unit shorter and the other a unit longer than the name, so a comparison that
	// stops at the end of either side would fail here.
	EXPECT_FALSE(from_string == "interned_literal_");
	EXPECT_FALSE(from_string == String("interned_literal_12"));

	// A copy outlives the name it was copied from.
	StringName *heap = new StringName("temporary_entry");
	StringName copy = *heap;
	delete heap;
	EXPECT_TRUE(copy == "temporary_entry");
	EXPECT_TRUE(copy == StringName(String("temporary_entry")));

	// Different texts, different entries; the order is that of the entries.
	StringName a("name_a"), b("name_b");
	EXPECT_TRUE(a != b);
	// Only one of the two may be true, but which one is left open, since this order does not
	// follow the text. AlphCompare is the one to use for sorting by text.
	EXPECT_NE(a < b, b < a);
	EXPECT_TRUE(StringName() < a);

	// Self-assignment keeps the entry.
	StringName &same = a;
	a = same;
	EXPECT_TRUE(a == "name_a");
	a = b;
	EXPECT_TRUE(a == b);
	a = StringName();
	EXPECT_TRUE(a == StringName());
}

// Each byte becomes one unit, so the first name has five units, while the decoded text has four.
// They are different names even though both could stand for the same word in UTF-8.
TEST(StringName, BytesAreWidenedNotDecoded) {
	StringName bytes("caf\xC3\xA9");
	StringName decoded(String(L"caf\u00e9"));
	EXPECT_TRUE(bytes != decoded);
	EXPECT_TRUE(bytes == "caf\xC3\xA9");
	EXPECT_TRUE(bytes == String("caf\xC3\xA9"));
	EXPECT_TRUE(decoded == String(L"caf\u00e9"));
	EXPECT_EQ(bytes.hash(), String::hash("caf\xC3\xA9"));
	EXPECT_TRUE(StringName(String("caf\xC3\xA9")) == bytes);
}

TEST(StringName, AlphabeticalOrder) {
	// Static and String entries, in ascending text order (0x80 is negative, so first).
	std::vector<StringName> asc = {
		StringName(),
		_scs_create("\x80z"),
		StringName(String("A")),
		_scs_create("a"),
		StringName(String("ab")),
		_scs_create("abc"),
		StringName(String("b")),
	};
	// All 49 ordered pairs are tried, including each name against itself, so the order must be
	// strict. Static and String entries are mixed in the list so that each form meets the other on
	// both sides.
	StringName::AlphCompare less;
	for (size_t i = 0; i < asc.size(); i++) {
		for (size_t j = 0; j < asc.size(); j++) {
			EXPECT_EQ(less(asc[i], asc[j]), i < j) << i << " " << j;
		}
	}
	// Equal texts in both forms are not less than each other.
	StringName s1 = _scs_create("alph_same");
	// The extra unit U+0100 has a low byte of 0. A comparison that cut units down to bytes would
	// take it for the end of the text and call the two equal.
	StringName s2(String(L"alph_same\u0100"));
	EXPECT_FALSE(less(s1, s1));
	EXPECT_TRUE(less(s1, s2));
	EXPECT_FALSE(less(s2, s1));
}

// A second setup call must report and leave the table alone: a name interned before it still
// matches the same text interned after it.
TEST(StringName, GuardsOnSetupAndLiterals) {
	StringName kept("kept_over_setup");
	{
		ErrorCapture capture;
		StringName::setup();
		EXPECT_EQ(capture.last(), "Condition \"configured\" is true.");
		EXPECT_EQ(capture.count(), 1u);
	}
	EXPECT_TRUE(kept == StringName("kept_over_setup"));

	ErrorCapture capture;
	// A null or empty static string is reported once and gives the empty name, so it never gets an
	// entry of its own.
	StringName n1(StaticCString::create(nullptr));
	StringName n2(StaticCString::create(""));
	EXPECT_TRUE(n1 == StringName());
	EXPECT_TRUE(n2 == StringName());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last(), "Condition \"!p_static_string.ptr || !p_static_string.ptr[0]\" is true.");
}

namespace {
// Death tests match against what the child writes to stderr, so the printed reports have to be
// sent there.
void print_to_stderr(void *, const String &p_string, bool) {
	fprintf(stderr, "%s\n", p_string.utf8().get_data());
}
} // namespace

TEST(StringNameDeathTest, CleanupReportsOrphansWhenVerbose) {
	// The statement runs in a child process, so tearing down the name table and leaving a handler
	// registered cannot disturb other tests. The pattern wants the orphan line, the total and the
	// final message in that order, with any other lines between them.
	EXPECT_EXIT(
			{
				static PrintHandlerList h;
				h.printfunc = print_to_stderr;
				add_print_handler(&h);
				OS::get_singleton()->set_stdout_verbose(true);
				StringName held("orphan_name_x");
				StringName::cleanup();
				fprintf(stderr, "after cleanup\n");
				// held is released after the table is gone: it must just forget its entry.
				exit(0);
			},
			::testing::ExitedWithCode(0), "Orphan StringName: orphan_name_x\n(.|\n)*StringName: [0-9]+ unclaimed string names at exit\\.\n(.|\n)*after cleanup");
}

TEST(StringName, InterningFromManyThreads) {
	const int THREADS = 8;
	const int NAMES = 300;
	// Sized in full before the threads start. Each thread writes only to its own row, so the rows
	// need no lock.
	std::vector<std::vector<StringName>> held(THREADS, std::vector<StringName>(NAMES));
	std::atomic<int> bad{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([t, &held, &bad] {
			char buf[32];
			for (int round = 0; round < 20; round++) {
				for (int i = 0; i < NAMES; i++) {
					snprintf(buf, sizeof(buf), "mt_name_%d", i);
					// Each form in turn; churn names that other threads hold and drop.
					StringName n = (i + t + round) % 3 == 0 ? StringName(buf) : (i + t + round) % 3 == 1 ? StringName(String(buf)) : StringName(held[t][i]);
					// Slots are filled in even rounds and emptied in odd ones. A copy taken from a
					// slot is therefore empty in round 0 and again in round 2, and the name is
					// then interned from the buffer.
					if (!n) {
						n = StringName(buf);
					}
					if (!(n == buf)) {
						bad++;
					}
					StringName copy = n;
					if (copy != n) {
						bad++;
					}
					if ((round & 1) == 0) {
						held[t][i] = n;
					} else {
						held[t][i] = StringName(); // lets entries die while others intern them
					}
				}
			}
			// The last round, 19, is odd and leaves the slots empty, so they are filled once more
			// for the comparison after the joins.
			for (int i = 0; i < NAMES; i++) {
				snprintf(buf, sizeof(buf), "mt_name_%d", i);
				held[t][i] = StringName(buf);
			}
		});
	}
	for (std::thread &th : threads) {
		th.join();
	}
	EXPECT_EQ(bad, 0);
	char buf[32];
	for (int i = 0; i < NAMES; i++) {
		snprintf(buf, sizeof(buf), "mt_name_%d", i);
		StringName expected(buf);
		for (int t = 0; t < THREADS; t++) {
			// All eight threads must end up with the same entry for a text. A race that made two
			// entries for it would show here as unequal names.
			EXPECT_TRUE(held[t][i] == expected) << i;
		}
	}
}

} // namespace QV_TEST_UNIT
