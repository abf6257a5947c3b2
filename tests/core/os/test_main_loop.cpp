// MainLoop passes each call on to its script by callback name, turns the
// script's answer into "quit or not", attaches the startup script at init
// and detaches the script at finish.

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "tests/support/bare_script.h"
#include "tests/support/bare_script_instance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// The copy into std::string happens before the temporary UTF-8 buffer dies, so the result may
// outlive p_str.
std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

class LoopLanguage : public ScriptLanguage {
};
// One shared object: the script and its instances both return this address as their language.
LoopLanguage loop_language;

// Records every call as "name(args)"; answers from a table by name.
struct CallLog {
	std::vector<std::string> calls;
	std::map<std::string, Variant> answers; // a method missing here is not defined
	// Raised by ~LoopInstance, so a test can tell a deleted instance from one that was merely
	// detached.
	int instances_freed = 0;
};

class LoopInstance : public BareScriptInstance {
public:
	Ref<Script> script;
	// Not owned and used without a null check, even in the destructor. instance_create() sets it,
	// and the CallLog must outlive the instance.
	CallLog *log = nullptr;

	bool has_method(const StringName &p_method) const override { return log->answers.count(S(p_method)) > 0; }
	// Writes each argument as type:value, joined by commas, so an empty string list and 1 passed
	// to "_drop_files" give "_drop_files(PoolStringArray:[],int:1)".
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		std::string entry = S(p_method) + "(";
		for (int i = 0; i < p_argcount; i++) {
			entry += (i ? "," : "") + std::string(Variant::get_type_name(p_args[i]->get_type()).utf8().get_data()) + ":" + S(String(*p_args[i]));
		}
		// Logged before the lookup, so a call to a method the script does not define leaves an
		// entry too.
		log->calls.push_back(entry + ")");
		auto it = log->answers.find(S(p_method));
		if (it == log->answers.end()) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		return it->second;
	}
	Ref<Script> get_script() const override { return script; }
	ScriptLanguage *get_language() override { return &loop_language; }
	~LoopInstance() { log->instances_freed++; }
};

class LoopScript : public BareScript {
	QVCLASS(LoopScript, BareScript);

public:
	CallLog *log = nullptr;

	bool can_instance() const override { return true; }
	ScriptInstance *instance_create(Object *) override {
		LoopInstance *si = memnew(LoopInstance);
		// The instance holds a reference to its script, which keeps the script alive after the Ref
		// from make_script() is gone.
		si->script = Ref<Script>(this);
		si->log = log;
		return si;
	}
	ScriptLanguage *get_language() const override { return &loop_language; }
};

// The log has to be set here, before the script is attached, because instance_create() hands the
// pointer on.
Ref<Script> make_script(CallLog *p_log) {
	Ref<LoopScript> s;
	s.instance();
	s->log = p_log;
	return s;
}

} // namespace

TEST(MainLoop, WithoutAScriptNothingEndsTheLoop) {
	MainLoop *loop = memnew(MainLoop);
	loop->init();
	EXPECT_FALSE(loop->iteration(0.016f));
	EXPECT_FALSE(loop->idle(0.016f));
	loop->input_text("x");
	loop->drop_files(Vector<String>());
	loop->finish();
	memdelete(loop);
}

TEST(MainLoop, CallsReachTheScriptByName) {
	ClassDB::register_class<LoopScript>();
	CallLog log;
	log.answers["_initialize"] = Variant();
	log.answers["_finalize"] = Variant();
	MainLoop *loop = memnew(MainLoop);
	loop->set_startup_script(make_script(&log));
	loop->init();

	Ref<InputEvent> ev;
	ev.instance();
	loop->input_event(ev);
	loop->input_text("hi");
	loop->drop_files(Vector<String>(), 1);
	loop->global_menu_action(Variant(), 7);
	loop->finish();

	// ASSERT stops the test here, since the indexing below would read past the end of a shorter
	// list.
	ASSERT_EQ(log.calls.size(), 6u);
	EXPECT_EQ(log.calls[0], "_initialize()");
	// The 19 characters are the name (12), the bracket and "Object" (6); the event's own text
	// after them is not compared.
	EXPECT_EQ(log.calls[1].substr(0, 19), "_input_event(Object");
	EXPECT_EQ(log.calls[2], "_input_text(String:hi)");
	EXPECT_EQ(log.calls[3], "_drop_files(PoolStringArray:[],int:1)");
	EXPECT_EQ(log.calls[4], "_global_menu_action(Nil:Null,int:7)"); // a Nil id still counts
	EXPECT_EQ(log.calls[5], "_finalize()");
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	// Checked before the loop is deleted, so the count comes from finish() and not from the loop's
	// destructor.
	EXPECT_EQ(log.instances_freed, 1);
	memdelete(loop);
}

TEST(MainLoop, ScriptAnswersDecideWhetherTheLoopEnds) {
	struct Case {
		Variant answer;
		bool quit;
	};
	// The answer counts by its truth value, not only as a bool: 1 and "yes" quit, while Nil, ""
	// and 0.0 keep the loop running.
	const Case cases[] = {
		{ Variant(), false },
		{ true, true },
		{ 1, true },
		{ String(), false },
		{ String("yes"), true },
		{ 0.0, false },
	};
	for (const Case &c : cases) {
		// A fresh log for each case makes calls[0] the "_idle" call of this case.
		CallLog log;
		log.answers["_idle"] = c.answer;
		log.answers["_iteration"] = c.answer;
		MainLoop *loop = memnew(MainLoop);
		// The temporary Ref lives to the end of the statement, so the raw pointer stays valid
		// during set_script().
		loop->set_script(make_script(&log).ptr());
		EXPECT_EQ(loop->idle(0.5f), c.quit) << S(String(c.answer));
		EXPECT_EQ(loop->iteration(0.25f), c.quit);
		EXPECT_EQ(log.calls[0], "_idle(float:0.5)");
		// Deleted while log is still in scope, because the instance's destructor writes to it.
		memdelete(loop);
	}
}

TEST(MainLoop, StartupScriptReplacesAndFinishDetachesWithoutFinalize) {
	CallLog first;
	CallLog second; // defines nothing: no "_finalize" either
	MainLoop *loop = memnew(MainLoop);
	loop->set_script(make_script(&first).ptr());
	loop->set_startup_script(make_script(&second));
	loop->init();
	// Already 1 before finish(): init() swapped the scripts, which deleted the first one's
	// instance.
	EXPECT_EQ(first.instances_freed, 1);
	// The second script has no answer for "_initialize", yet the call is logged: init() makes it
	// without needing the method to be defined.
	EXPECT_EQ(second.calls, std::vector<std::string>{ "_initialize()" });

	loop->finish();
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	EXPECT_EQ(second.instances_freed, 1);
	memdelete(loop);
}

TEST(MainLoop, RegisteredWithItsConstantsAndSignal) {
	EXPECT_TRUE(ClassDB::class_exists("MainLoop"));
	EXPECT_EQ(ClassDB::get_parent_class("MainLoop"), StringName("Object"));
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("MainLoop", "NOTIFICATION_WM_QUIT_REQUEST", &valid), 1006);
	// The flag began as false, so the lookup itself must have set it.
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_integer_constant("MainLoop", "NOTIFICATION_APP_PAUSED", &valid), 1015);
	EXPECT_TRUE(ClassDB::has_signal("MainLoop", "on_request_permissions_result"));
	for (const char *m : { "input_event", "input_text", "init", "iteration", "idle", "finish" }) {
		EXPECT_TRUE(ClassDB::has_method("MainLoop", m)) << m;
	}
	// The underscore name is the callback looked up in the script; only the plain "idle" is bound
	// on the class.
	EXPECT_FALSE(ClassDB::has_method("MainLoop", "_idle"));
}

} // namespace QV_TEST_UNIT
