/*
 * Drives UndoRedo through short histories and checks the target's value, the version number, the
 * signals and the lifetime of referenced objects after each stage. The fixture swaps the history's
 * clock for a counter that tests move by hand, so merging by time depends on fake_now and not on
 * real delays. Most actions come from move(), which records both directions and commits. Objects
 * made with memnew are freed by hand, except where a history is expected to free them.
 */
#include "core/object/undo_redo.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace QV_TEST_UNIT {

namespace {

uint32_t fake_now = 0;
uint32_t fake_ticks() {
	return fake_now;
}

class UndoRedoTest : public ::testing::Test {
protected:
	uint32_t (*saved)() = nullptr;
	void SetUp() override {
		register_test_classes();
		// The clock hook is static, so without restoring it in TearDown later tests would run on
		// the fake clock.
		saved = UndoRedo::get_ticks_msec_func;
		UndoRedo::get_ticks_msec_func = &fake_ticks;
		fake_now = 1000;
	}
	void TearDown() override { UndoRedo::get_ticks_msec_func = saved; }
};

// One "move" action setting value from p_from to p_to.
void move(UndoRedo *ur, TBase *o, int p_from, int p_to, UndoRedo::MergeMode p_mode) {
	ur->create_action("move", p_mode);
	ur->add_do_property(o, "value", p_to);
	ur->add_undo_property(o, "value", p_from);
	// The commit runs the do side at once: after move(ur, o, 0, 5, ...) the value is already 5,
	// with no redo.
	ur->commit_action();
}

} // namespace

TEST_F(UndoRedoTest, DoUndoRedoAndVersion) {
	UndoRedo *ur = memnew(UndoRedo);
	TBase *o = memnew(TBase);
	EXPECT_FALSE(ur->has_undo());
	EXPECT_EQ(ur->get_version(), 1u);
	EXPECT_EQ(std::string(ur->get_current_action_name().utf8().get_data()), "");

	move(ur, o, 0, 5, UndoRedo::MERGE_DISABLE);
	EXPECT_EQ(o->value, 5);
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_TRUE(ur->undo());
	EXPECT_EQ(o->value, 0);
	// The version follows the position in the history, so undo takes it from 2 back to 1.
	EXPECT_EQ(ur->get_version(), 1u);
	EXPECT_TRUE(ur->redo());
	EXPECT_EQ(o->value, 5);
	EXPECT_FALSE(ur->redo());

	// Nested actions fold into the outer one; undo is refused while open.
	ur->create_action("outer");
	ur->create_action("inner");
	ur->add_do_method(o, "set_value", 7);
	// Closes only the inner level. The queued set_value(7) waits for the outer commit, so the
	// value is still 5.
	ur->commit_action();
	EXPECT_EQ(o->value, 5);
	ErrorCapture capture;
	EXPECT_FALSE(ur->undo());
	EXPECT_EQ(capture.last(), "Condition \"action_level > 0\" is true. Returned: false");
	ur->commit_action();
	EXPECT_EQ(o->value, 7);
	// No action is open here either, yet the null error is the one reported: the object is checked
	// before the level.
	ur->add_do_method(nullptr, "x");
	EXPECT_EQ(capture.last(), "Condition \"p_object == __null\" is true.");
	ur->add_do_method(o, "x");
	EXPECT_EQ(capture.last(), "Condition \"action_level <= 0\" is true.");

	// A freed target is skipped silently.
	TBase *gone = memnew(TBase);
	move(ur, gone, 0, 1, UndoRedo::MERGE_DISABLE);
	memdelete(gone);
	size_t before = capture.count();
	EXPECT_TRUE(ur->undo());
	EXPECT_EQ(capture.count(), before);
	memdelete(o);
	memdelete(ur);
}

TEST_F(UndoRedoTest, VersionChangesAreSignalled) {
	UndoRedo *ur = memnew(UndoRedo);
	TBase *o = memnew(TBase);
	TSink *sink = memnew(TSink);
	sink->tag = "v";
	ASSERT_EQ(ur->connect("version_changed", sink, "plain"), OK);
	move(ur, o, 0, 5, UndoRedo::MERGE_DISABLE);

	// Each step that changes the version tells the listeners once.
	struct Step {
		const char *name;
		std::function<void()> run;
		size_t signals;
	};
	// Order matters: undo needs the action committed above, and redo needs that undo.
	const Step steps[] = {
		{ "undo", [&] { ur->undo(); }, 1 },
		{ "redo", [&] { ur->redo(); }, 1 },
		{ "clear_history", [&] { ur->clear_history(); }, 1 },
		{ "clear_history(false)", [&] { ur->clear_history(false); }, 0 },
	};
	for (const Step &step : steps) {
		hook_log().clear();
		step.run();
		EXPECT_EQ(hook_log().size(), step.signals) << step.name;
	}
	memdelete(sink);
	memdelete(o);
	memdelete(ur);
}

TEST_F(UndoRedoTest, MergedRunsUndoToTheirStart) {
	struct Case {
		UndoRedo::MergeMode mode;
		uint32_t gap;
		int actions; // in the history after the run
	} cases[] = {
		{ UndoRedo::MERGE_ENDS, 100, 1 },
		{ UndoRedo::MERGE_ALL, 100, 1 },
		{ UndoRedo::MERGE_ALL, 900, 3 },
	};
	for (const Case &c : cases) {
		UndoRedo *ur = memnew(UndoRedo);
		TBase *o = memnew(TBase);
		// The moves chain 0, 1, 2, 3, so a merged action has to keep the first undo value, 0, and
		// the last do value, 3.
		move(ur, o, 0, 1, c.mode);
		fake_now += c.gap;
		move(ur, o, 1, 2, c.mode);
		fake_now += c.gap;
		move(ur, o, 2, 3, c.mode);
		EXPECT_EQ(o->value, 3);
		int undone = 0;
		while (ur->undo()) {
			undone++;
		}
		EXPECT_EQ(undone, c.actions) << c.mode << " " << c.gap;
		EXPECT_EQ(o->value, 0) << c.mode << " " << c.gap; // back to before the first edit
		memdelete(o);
		memdelete(ur);
	}

	// The window survives the clock's 32-bit wrap.
	UndoRedo *ur = memnew(UndoRedo);
	TBase *o = memnew(TBase);
	fake_now = 0xFFFFFF00u;
	move(ur, o, 0, 1, UndoRedo::MERGE_ALL);
	fake_now += 0x200; // wraps to 0x100: 512 ms later
	// In unsigned 32-bit arithmetic 0x100 - 0xFFFFFF00 is 512, so the two moves still merge and
	// one undo empties the history.
	move(ur, o, 1, 2, UndoRedo::MERGE_ALL);
	EXPECT_TRUE(ur->undo());
	EXPECT_FALSE(ur->has_undo());
	memdelete(o);
	memdelete(ur);
}

TEST_F(UndoRedoTest, ReferencesFreeOnlyWhatNothingElseHolds) {
	UndoRedo *ur = memnew(UndoRedo);
	TBase *o = memnew(TBase);
	TBase *created = memnew(TBase);
	// Kept as ids because a pointer can't be tested once its object is freed, while ObjectDB
	// answers null for a dead id.
	ObjectID created_id = created->get_instance_id();
	Ref<Resource> res;
	res.instance();
	ObjectID res_id = res->get_instance_id();

	ur->create_action("add");
	ur->add_do_reference(created);
	ur->add_do_reference(res.ptr());
	ur->add_do_property(o, "value", 1);
	ur->commit_action();
	ur->undo();
	move(ur, o, 0, 2, UndoRedo::MERGE_DISABLE); // discards the undone action and its do references
	EXPECT_EQ(ObjectDB::get_instance(created_id), nullptr);
	EXPECT_NE(ObjectDB::get_instance(res_id), nullptr); // still held here
	// Only the local Ref is left, so the history gave up its own hold when it discarded the
	// action.
	EXPECT_EQ(res->reference_get_count(), 1);
	res.unref();
	EXPECT_EQ(ObjectDB::get_instance(res_id), nullptr);
	memdelete(o);
	memdelete(ur);
}

} // namespace QV_TEST_UNIT
