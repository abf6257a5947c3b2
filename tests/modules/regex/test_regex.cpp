#include "modules/regex/regex.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include "core/base/memory.h"
#include "core/math/vector2.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

Ref<RegEx> regex_of(const String &p_pattern) {
	Ref<RegEx> re = memnew(RegEx);
	EXPECT_EQ(re->compile(p_pattern), OK) << String(p_pattern).utf8().get_data();
	return re;
}

TEST(RegEx, CompileErrorsAndState) {
	Ref<RegEx> re = memnew(RegEx);
	EXPECT_FALSE(re->is_valid());
	ErrorCapture errors;
	EXPECT_EQ(re->compile("(a"), FAILED);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "compile");
	EXPECT_EQ(errors.last(), "2: missing closing parenthesis");
	EXPECT_FALSE(re->is_valid());
	EXPECT_EQ(re->get_pattern(), "(a");

	ASSERT_EQ(re->compile("(?<n>a)|(?<n>b)"), OK);
	EXPECT_TRUE(re->is_valid());
	EXPECT_EQ(re->get_group_count(), 2);
	const Array names = re->get_names();
	ASSERT_EQ(names.size(), 1);
	EXPECT_EQ(String(names[0]), "n");
	re->clear();
	EXPECT_FALSE(re->is_valid());
	EXPECT_EQ(re->get_pattern(), "(?<n>a)|(?<n>b)");

	// Without a compiled pattern every query reports once and answers nothing.
	errors.clear();
	EXPECT_TRUE(re->search("a").is_null());
	EXPECT_EQ(re->sub("a", "b"), "");
	EXPECT_EQ(re->get_names().size(), 0);
	EXPECT_EQ(re->get_group_count(), 0);
	EXPECT_EQ(re->search_all("aa").size(), 0);
	const std::vector<std::string> want = {
		"Condition \"!is_valid()\" is true. Returned: __null",
		"Condition \"!is_valid()\" is true. Returned: String()",
		"Condition \"!is_valid()\" is true. Returned: result",
		"Condition \"!is_valid()\" is true. Returned: 0",
		"Condition \"!is_valid()\" is true. Returned: __null",
	};
	ASSERT_EQ(errors.count(), want.size());
	for (size_t i = 0; i < want.size(); i++) {
		EXPECT_EQ(errors.errors[i].error, want[i]);
	}
}

TEST(RegEx, GroupsAndNamesOfAMatch) {
	Ref<RegExMatch> m = regex_of("(a)|(b)")->search("b");
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_group_count(), 2);
	EXPECT_EQ(m->get_start(1), -1);
	EXPECT_EQ(m->get_end(1), -1);
	EXPECT_EQ(m->get_string(1), "");
	EXPECT_EQ(m->get_start(2), 0);
	EXPECT_EQ(m->get_end(Variant(2.0)), 1);
	const Array strings = m->get_strings();
	ASSERT_EQ(strings.size(), 3);
	EXPECT_EQ(String(strings[0]), "b");
	EXPECT_EQ(String(strings[1]), "");
	EXPECT_EQ(String(strings[2]), "b");
	EXPECT_EQ(m->get_string(5), "");
	EXPECT_EQ(m->get_start(-3), -1);
	EXPECT_EQ(m->get_start("nothing"), -1);
	EXPECT_EQ(m->get_start(Variant(Vector2())), -1);
	EXPECT_EQ(m->get_subject(), "b");

	const struct {
		const char *pattern, *subject, *name;
		int group; // -1: the name is not in the match's names
	} named[] = {
		{ "(?<x>a)|(?<y>b)", "b", "y", 2 },
		{ "(?<x>a)|(?<y>b)", "b", "x", -1 },
		{ "(?<n>a)|(?<n>b)", "b", "n", 2 },
		{ "(?<n>a)|(?<n>b)", "a", "n", 1 },
	};
	for (const auto &c : named) {
		Ref<RegExMatch> nm = regex_of(c.pattern)->search(c.subject);
		ASSERT_TRUE(nm.is_valid());
		const Dictionary names = nm->get_names();
		EXPECT_EQ(names.has(c.name), c.group >= 0) << c.pattern << " on " << c.subject;
		if (c.group >= 0) {
			EXPECT_EQ(int(names[c.name]), c.group);
			EXPECT_EQ(nm->get_string(c.name), c.subject);
		}
		EXPECT_EQ(Dictionary(nm->get("names")).size(), names.size());
	}
	EXPECT_EQ(regex_of("(?<x>a)|(?<y>b)")->get_names().size(), 2);

	// Offsets count code units; one per character, whatever its plane.
	Ref<RegExMatch> wide = regex_of("a+")->search(String(L"\U0001F600\u00e9aa"));
	ASSERT_TRUE(wide.is_valid());
	EXPECT_EQ(wide->get_start(0), 2);
	EXPECT_EQ(wide->get_end(0), 4);

	// A match made by the class registry holds nothing, and outlives its RegEx.
	Ref<RegExMatch> bare = memnew(RegExMatch);
	EXPECT_EQ(bare->get_group_count(), 0);
	EXPECT_EQ(bare->get_strings().size(), 0);
	EXPECT_EQ(bare->get_names().size(), 0);
	EXPECT_EQ(bare->get_subject(), "");
}

TEST(RegEx, SearchRangesAndSearchAll) {
	ErrorCapture errors;
	Ref<RegEx> a = regex_of("a");
	Ref<RegEx> as = regex_of("a*");
	EXPECT_TRUE(a->search("aaa", 0, 0).is_null());
	Ref<RegExMatch> empty = as->search("aaa", 0, 0);
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->get_end(0), 0);
	EXPECT_EQ(as->search("aaa", 0, -1)->get_end(0), 3);
	EXPECT_EQ(as->search("aaa", 0, 99)->get_end(0), 3);
	EXPECT_TRUE(a->search("aaa", -1).is_null());
	EXPECT_TRUE(a->search("aaa", 4).is_null());
	EXPECT_TRUE(a->search("aaa", 2, 1).is_null());
	EXPECT_EQ(errors.count(), 0u);

	// Stops at an empty match where the last one ended.
	EXPECT_EQ(as->search_all("baaa").size(), 1);
	const Array digits = regex_of("\\d*")->search_all("12 34");
	ASSERT_EQ(digits.size(), 1);
	EXPECT_EQ(Ref<RegExMatch>(digits[0])->get_string(0), "12");
	const Array words = regex_of("\\w+")->search_all("one two  three", 1);
	ASSERT_EQ(words.size(), 3);
	EXPECT_EQ(Ref<RegExMatch>(words[0])->get_string(0), "ne");
	EXPECT_EQ(Ref<RegExMatch>(words[2])->get_string(0), "three");
}

TEST(RegEx, Substitution) {
	Ref<RegEx> re = regex_of("[abc]");
	const struct {
		bool all;
		int offset, end;
		const char *result;
	} cases[] = {
		{ false, 0, -1, "x-b-c" },
		{ true, 0, -1, "x-x-x" },
		{ true, 2, -1, "a-x-x" },
		{ true, 0, 3, "x-x" },
		{ true, 9, -1, "" }, // offset past the end
	};
	for (const auto &c : cases) {
		EXPECT_EQ(re->sub("a-b-c", "x", c.all, c.offset, c.end), c.result) << c.all << " " << c.offset << " " << c.end;
	}
	EXPECT_EQ(re->sub("zzz", "x", true), "zzz");
	String longer;
	for (int i = 0; i < 500; i++) {
		longer += "0123456789";
	}
	EXPECT_EQ(re->sub("a-b", longer, true), longer + "-" + longer);
	EXPECT_EQ(regex_of("(?<w>\\w+) (\\w+)")->sub("hello world", "${w}:$2 $0"), "hello:world hello world");
	// A group that does not exist, or took no part, fails the whole substitution.
	EXPECT_EQ(re->sub("a", "$5"), "");
	EXPECT_EQ(regex_of("(a)|(b)")->sub("b", "$1"), "");
}

// Under an allocation cap: a result the output buffer cannot grow to is the
// empty result of a failed substitution, and the process goes on.
TEST(RegEx, SubstitutionTheAllocatorRefusesIsEmpty) {
	if (!in_allocation_capped_child("RegEx.SubstitutionTheAllocatorRefusesIsEmpty", 8)) {
		return;
	}
	const int n = 300000; // a 1.2 MB subject
	String subject;
	ASSERT_EQ(subject.resize(n + 1), OK);
	for (int i = 0; i < n; i++) {
		subject.set(i, 'a');
	}
	subject.set(n, 0);
	Ref<RegEx> re = regex_of("a");
	ErrorCapture errors;
	EXPECT_EQ(re->sub(subject, "0123456789", true), ""); // 12 MB of result
	EXPECT_GE(errors.count(), 1u);
	EXPECT_EQ(re->sub(subject, "b", false).substr(0, 3), "baa");
	end_allocation_capped_body();
}

// Nested repetition on a subject that nearly matches backtracks without end;
// the match limit stops it with a report instead of a hang.
TEST(RegEx, CatastrophicPatternsStopAtTheMatchLimit) {
	Ref<RegEx> re = regex_of("(a+)+$");
	String subject;
	for (int i = 0; i < 40; i++) {
		subject += "a";
	}
	subject += "!";
	// A search or substitution stopped by the library's limits answers as a
	// miss does, and says nothing, as an ordinary miss says nothing.
	ErrorCapture errors;
	EXPECT_TRUE(re->search(subject).is_null());
	EXPECT_EQ(re->sub(subject, "x"), "");
	EXPECT_TRUE(re->search("bbb").is_null());
	EXPECT_EQ(errors.count(), 0u);
}

TEST(RegEx, LibraryMemoryGoesThroughTheEngine) {
	const uint64_t before = Memory::get_alloc_count();
	{
		Ref<RegEx> re = regex_of("(?<w>\\w+)\\s*");
		EXPECT_GT(Memory::get_alloc_count(), before);
		re->search_all("several words of text");
		re->sub("several words", "[$1]", true);
	}
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

} // namespace QV_TEST_UNIT
