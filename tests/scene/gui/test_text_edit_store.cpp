// TextEdit's line store and text changes: measured widths with tab stops,
// colour-region key marks, markers moving with their lines, the base
// insert/remove guards, and the deferred, coalesced change signals.

#include "scene/resources/texture_image.h"
#include "tests/scene/gui/text_edit_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

using Text = TextEdit::Text;

class TextStoreTest : public TextEditFixture {};

TEST_F(TextStoreTest, WidthsFollowAdvancesAndTabStops) {
	// Space 7 with a tab of 4 spaces: stops every 28 pixels from the start.
	const struct {
		const char *content;
		int width;
	} cases[] = {
		{ "", 0 },
		{ "ab", 16 },
		{ "\t", 28 },
		{ "WWW\t", 30 + 26 }, // a tab at 30 reaches the stop at 56
		{ "\t\t", 56 }, // a tab on a stop is a full stop wide
		{ "a b", 23 },
	};
	Text t;
	t.set_font(font);
	t.clear();
	for (const auto &c : cases) {
		t.set(0, String(c.content));
		EXPECT_EQ(t.get_line_width(0), c.width) << c.content;
	}
	ErrorCapture errors;
	EXPECT_EQ(t.get_line_width(-1), -1);
	EXPECT_EQ(t.get_line_width(t.size()), -1);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Index p_line = 1 is out of bounds (text.size() = 1).");
	t.set(1, "x");
	EXPECT_EQ(errors.last(), "Index p_line = 1 is out of bounds (text.size() = 1).");
	EXPECT_EQ(errors.count(), 3u);
}

TEST_F(TextStoreTest, RegionKeysAreMarkedOnlyAtUnescapedSymbols) {
	Vector<TextEdit::ColorRegion> regions;
	const char *keys[][2] = { { "\"", "\"" }, { "/*", "*/" }, { "x", "" } };
	for (auto &k : keys) {
		TextEdit::ColorRegion r;
		r.begin_key = k[0];
		r.end_key = k[1];
		regions.push_back(r);
	}
	Text t;
	t.set_font(font);
	t.set_color_regions(&regions);
	t.clear();
	const struct {
		const char *content;
		const char *marks; // column:region:b/e, in column order
	} cases[] = {
		{ "", "" },
		{ "a \"s\" b", "2:0:b 4:0:b " }, // equal keys: only begin marks
		{ "/* x */", "0:1:b 5:1:e " }, // a key starting with a letter is never found
		{ "\\\"q\"", "3:0:b " }, // the backslash hides the quote after it
		{ "ab\\", "" }, // a trailing backslash ends the scan
		{ "/*/", "0:1:b " }, // marks never overlap
	};
	for (const auto &c : cases) {
		t.set(0, String(c.content));
		std::string got;
		for (const Map<int, Text::ColorRegionInfo>::Element *e = t.get_color_region_info(0).front(); e; e = e->next()) {
			got += std::to_string(e->key()) + ":" + std::to_string(e->value().region) + (e->value().end ? ":e " : ":b ");
		}
		EXPECT_EQ(got, c.marks) << c.content;
	}
	// New regions are seen only after the width cache is dropped.
	TextEdit::ColorRegion hash;
	hash.begin_key = "#";
	regions.push_back(hash);
	t.set(0, "#");
	EXPECT_EQ(t.get_color_region_info(0).size(), 1);
	regions.remove(regions.size() - 1);
	EXPECT_EQ(t.get_color_region_info(0).size(), 1);
	t.clear_width_cache();
	EXPECT_EQ(t.get_color_region_info(0).size(), 0);
}

TEST_F(TextStoreTest, LinesMoveWithTheirMarkers) {
	Text t;
	t.clear();
	EXPECT_EQ(t.size(), 1);
	EXPECT_EQ(str(t[0]), "");
	t.set(0, "a");
	t.insert(1, "b");
	t.set_breakpoint(1, true);
	t.set_line_wrap_amount(1, 3);
	t.insert(1, "new");
	EXPECT_FALSE(t.is_breakpoint(1));
	EXPECT_TRUE(t.is_breakpoint(2));
	EXPECT_EQ(t.get_line_wrap_amount(2), 3);
	t.remove(1);
	EXPECT_TRUE(t.is_breakpoint(1));
	EXPECT_EQ(str(t[1]), "b");

	ErrorCapture errors;
	t.insert(5, "x");
	t.set(-1, "x");
	EXPECT_EQ(t.size(), 2);
	EXPECT_EQ(errors.count(), 2u);

	// A null icon only lowers the flag; the icon and text stay readable.
	Ref<Texture> icon = memnew(ImageTexture);
	t.set_info_icon(0, icon, "note");
	t.set_info_icon(0, Ref<Texture>(), "");
	EXPECT_FALSE(t.has_info_icon(0));
	EXPECT_EQ(t.get_info_icon(0), icon);
	EXPECT_EQ(str(t.get_info(0)), "note");
}

TEST_F(TextStoreTest, MaxWidthSkipsHiddenLines) {
	Text t;
	t.set_font(font);
	t.clear();
	t.set(0, "ab");
	t.insert(1, "abcdef");
	t.set_hidden(1, true);
	EXPECT_EQ(t.get_max_width(true), 16);
	EXPECT_EQ(t.get_max_width(false), 48);
}

class TextChangeTest : public TextEditFixture {};

TEST_F(TextChangeTest, BaseInsertSplitsPadsAndReportsTheEnd) {
	const struct {
		const char *before;
		int line, column;
		const char *insert;
		const char *after;
		int end_line, end_column;
	} cases[] = {
		{ "abc", 0, 10, "x", "abc       x", 0, 11 },
		{ "abc", 0, 3, "d\r\ne", "abcd\ne", 1, 1 },
		{ "abc", 0, 1, "\n\n", "a\n\nbc", 2, 0 },
		{ "one\ntwo", 1, 0, "", "one\ntwo", 1, 0 },
	};
	for (const auto &c : cases) {
		TextEdit *te = make();
		te->set_text(String(c.before));
		int end_line = -1, end_column = -1;
		te->_base_insert_text(c.line, c.column, String(c.insert), end_line, end_column);
		EXPECT_EQ(str(te->get_text()), c.after) << c.insert;
		EXPECT_EQ(end_line, c.end_line) << c.insert;
		EXPECT_EQ(end_column, c.end_column) << c.insert;
		te->queue_delete();
	}
}

TEST_F(TextChangeTest, BaseGuardsRefuseBadPositions) {
	TextEdit *te = make();
	te->set_text("abc\nde");
	ErrorCapture errors;
	int l = -7, c = -7;
	te->_base_insert_text(2, 0, "x", l, c);
	te->_base_insert_text(0, -1, "x", l, c);
	EXPECT_TRUE(errors.has("Condition \"p_char < 0\" is true."));
	EXPECT_EQ(l, -7); // outputs untouched
	te->_base_remove_text(0, 4, 1, 0);
	te->_base_remove_text(0, 0, 1, 3);
	te->_base_remove_text(1, 0, 0, 0);
	te->_base_remove_text(0, 2, 0, 1);
	EXPECT_TRUE(errors.has("Condition \"p_to_line < p_from_line\" is true."));
	EXPECT_TRUE(errors.has("Condition \"p_to_line == p_from_line && p_to_column < p_from_column\" is true."));
	EXPECT_EQ(str(te->_base_get_text(1, 0, 0, 0)), "");
	EXPECT_TRUE(errors.has("Condition \"p_to_line < p_from_line\" is true. Returned: String()"));
	EXPECT_EQ(errors.count(), 7u);
	EXPECT_EQ(str(te->get_text()), "abc\nde");
}

TEST_F(TextChangeTest, RemoveJoinsAndDropsInnerLinesWithTheirMarkers) {
	TextEdit *te = make();
	te->set_text("l0\nabcdef\nl2\nwxyz\nl4");
	Text &t = te->get_line_store();
	t.set_hidden(2, true);
	t.set_hidden(4, true);
	t.set_breakpoint(1, true);
	EXPECT_EQ(str(te->_base_get_text(1, 3, 3, 1)), "def\nl2\nw");
	te->_base_remove_text(1, 3, 3, 1);
	EXPECT_EQ(str(te->get_text()), "l0\nabcxyz\nl4");
	EXPECT_TRUE(t.is_breakpoint(1));
	EXPECT_FALSE(t.is_hidden(1));
	EXPECT_TRUE(t.is_hidden(2));
}

TEST_F(TextChangeTest, BreakpointsFollowTheirLinesAndAreAnnounced) {
	TextEdit *te = make();
	te->set_text("aa\nbb\ncc");
	Text &t = te->get_line_store();
	t.set_breakpoint(1, true);
	signals();
	// A line break at column 0 pushes the content and its breakpoint down.
	int l, c;
	te->_base_insert_text(1, 0, "\n", l, c);
	EXPECT_EQ(str(te->get_text()), "aa\n\nbb\ncc");
	EXPECT_FALSE(t.is_breakpoint(1));
	EXPECT_TRUE(t.is_breakpoint(2));
	EXPECT_EQ(scene_log(), (std::vector<std::string>{ "breakpoint_toggled(1)", "breakpoint_toggled(2)" }));
	scene_log().clear();
	// A break in the middle keeps the breakpoint on the first part.
	te->_base_insert_text(2, 1, "\n", l, c);
	EXPECT_TRUE(t.is_breakpoint(2));
	EXPECT_FALSE(t.is_breakpoint(3));
	// Removing a line break above moves it up again; the numbers it left
	// and reached are both announced.
	scene_log().clear();
	te->_base_remove_text(0, 2, 1, 0);
	EXPECT_EQ(str(te->get_text()), "aa\nb\nb\ncc");
	EXPECT_TRUE(t.is_breakpoint(1));
	EXPECT_FALSE(t.is_breakpoint(2));
	EXPECT_EQ(scene_log(), (std::vector<std::string>{ "breakpoint_toggled(2)", "breakpoint_toggled(1)" }));
	// Lines removed from inside a range take their breakpoints with them.
	te->_base_remove_text(0, 1, 2, 0);
	EXPECT_EQ(str(te->get_text()), "ab\ncc");
	EXPECT_FALSE(t.is_breakpoint(0));
	EXPECT_FALSE(t.is_breakpoint(1));
}

TEST_F(TextChangeTest, ChangeSignalsAreDeferredAndCoalesced) {
	TextEdit *te = make();
	signals();
	te->insert_text_at_cursor("a");
	te->insert_text_at_cursor("b");
	EXPECT_TRUE(scene_log().empty()); // nothing before the flush
	EXPECT_EQ(signals(), (std::vector<std::string>{ "text_changed()", "cursor_changed()" }));
	EXPECT_TRUE(signals().empty());

	// Replacing the whole text announces only the caret.
	te->set_text("x\ny");
	EXPECT_EQ(signals(), (std::vector<std::string>{ "cursor_changed()" }));
	EXPECT_EQ(caret(te), "0:0");

	// Outside the tree the signals are owed until it enters.
	TextEdit *outside = make(false);
	outside->insert_text_at_cursor("q");
	EXPECT_TRUE(signals().empty());
	root()->add_child(outside);
	EXPECT_EQ(signals(), (std::vector<std::string>{ "cursor_changed()", "text_changed()" }));
}

TEST_F(TextChangeTest, HandlerChangesDuringEmissionAddNoSignal) {
	TextEdit *te = make();
	signals();
	recorder->hook = [te](const std::string &p_entry) {
		if (p_entry == "text_changed()") {
			te->_insert_text(0, 0, "z");
		}
	};
	te->_insert_text(0, 0, "a");
	EXPECT_EQ(signals(), (std::vector<std::string>{ "text_changed()" }));
	recorder->hook = nullptr;
	EXPECT_TRUE(signals().empty());
	EXPECT_EQ(str(te->get_text()), "za");
}

TEST_F(TextChangeTest, LineAccessAndSetLine) {
	TextEdit *te = make();
	te->set_text("abc\ndefgh\n");
	EXPECT_EQ(str(te->get_text()), "abc\ndefgh\n");
	EXPECT_EQ(te->get_line_count(), 3);
	ErrorCapture errors;
	EXPECT_EQ(str(te->get_line(-1)), "");
	EXPECT_EQ(str(te->get_line(3)), "");
	te->set_line(3, "nope");
	te->set_line(-1, "nope");
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(str(te->get_text()), "abc\ndefgh\n");

	te->cursor_set_line(1);
	te->cursor_set_column(5);
	te->select(0, 1, 1, 4);
	te->set_line(1, "xy");
	EXPECT_EQ(str(te->get_text()), "abc\nxy\n");
	EXPECT_EQ(caret(te), "1:2");
	EXPECT_EQ(te->get_selection_to_column(), 2);
}

TEST_F(TextChangeTest, InsertAtCursorReplacesTheSelection) {
	TextEdit *te = make();
	te->set_text("hello world");
	te->select(0, 6, 0, 11);
	te->insert_text_at_cursor("there\nfriend");
	EXPECT_EQ(str(te->get_text()), "hello there\nfriend");
	EXPECT_FALSE(te->is_selection_active());
	EXPECT_EQ(caret(te), "1:6");
}

} // namespace

} // namespace QV_TEST_UNIT
