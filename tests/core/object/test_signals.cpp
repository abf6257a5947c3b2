#include "core/object/message_queue.h"
#include "core/object/object_connection.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Log;

class SignalTest : public ::testing::Test {
protected:
	TBase *source = nullptr;
	TSink *a = nullptr; // created first: the lower id
	TSink *b = nullptr;

	void SetUp() override {
		register_test_classes();
		source = memnew(TBase);
		a = memnew(TSink);
		a->tag = "a";
		b = memnew(TSink);
		b->tag = "b";
		hook_log().clear();
	}
	void TearDown() override {
		if (b) {
			memdelete(b);
		}
		if (a) {
			memdelete(a);
		}
		if (source) {
			memdelete(source);
		}
	}
};

} // namespace

TEST_F(SignalTest, EmissionOrderBindsAndFlags) {
	EXPECT_EQ(source->connect("changed", b, "record"), OK);
	EXPECT_EQ(source->connect("changed", a, "record", varray(7, "x")), OK);
	EXPECT_EQ(source->emit_signal("changed", 1), OK);
	EXPECT_EQ(hook_log(), (Log{ "a(1,7,x)", "b(1)" })); // ascending target id, binds after the arguments

	ErrorCapture capture;
	EXPECT_EQ(source->connect("changed", b, "record"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(source->connect("nothing", b, "record"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"!signal_is_valid\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(source->connect("changed", nullptr, "record"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Parameter \"p_to_object\" is null.");

	// Counted connections stay until every connect is undone.
	EXPECT_EQ(source->connect("derived_signal_missing", a, "plain", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), ERR_INVALID_PARAMETER);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(source->connect("changed", a, "plain", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	}
	source->disconnect("changed", a, "plain");
	source->disconnect("changed", a, "plain");
	EXPECT_TRUE(source->is_connected("changed", a, "plain"));
	source->disconnect("changed", a, "plain");
	EXPECT_FALSE(source->is_connected("changed", a, "plain"));

	// The last disconnect of a class signal drops its entry.
	source->disconnect("changed", a, "record");
	source->disconnect("changed", b, "record");
	EXPECT_EQ(source->emit_signal("changed", 1), ERR_UNAVAILABLE);
	EXPECT_FALSE(source->is_connected("changed", a, "record")); // known signal: silent
	size_t before = capture.count();
	EXPECT_FALSE(source->is_connected("nothing", a, "record"));
	EXPECT_EQ(capture.count(), before + 1);
	EXPECT_EQ(capture.last(), "Method failed. Returning: false");
	source->disconnect("changed", a, "record");
	EXPECT_EQ(capture.last(), "Condition \"!s\" is true.");
	source->connect("changed", b, "record");
	source->disconnect("changed", a, "record"); // the signal has an entry, not this connection
	EXPECT_EQ(capture.last(), "Condition \"!s->slot_map.has(target)\" is true.");
	source->disconnect("changed", b, "record");

	source->set_block_signals(true);
	source->connect("changed", a, "record");
	EXPECT_EQ(source->emit_signal("changed", 1), ERR_CANT_ACQUIRE_RESOURCE);
}

TEST_F(SignalTest, OneShotAndDeferred) {
	MessageQueue *queue = MessageQueue::get_singleton();
	MessageQueue own(64);
	if (!queue) {
		queue = &own;
	}
	source->connect("changed", a, "record", Vector<Variant>(), Object::CONNECT_ONESHOT);
	source->connect("changed", b, "no_such_method", Vector<Variant>(), Object::CONNECT_ONESHOT);
	source->connect("derived_signal_x", a, "record"); // unknown: refused
	ErrorCapture capture;
	EXPECT_EQ(source->emit_signal("changed", 5), ERR_METHOD_NOT_FOUND);
	EXPECT_TRUE(capture.has_from("emit_signal", "Error calling method from signal 'changed': 'TSink::no_such_method': Method not found.."));
	EXPECT_FALSE(source->is_connected("changed", a, "record"));
	EXPECT_FALSE(source->is_connected("changed", b, "no_such_method")); // gone although it failed

	source->connect("changed", b, "record", varray(9), Object::CONNECT_DEFERRED | Object::CONNECT_ONESHOT);
	hook_log().clear();
	EXPECT_EQ(source->emit_signal("changed", 5), OK);
	EXPECT_TRUE(hook_log().empty());
	EXPECT_FALSE(source->is_connected("changed", b, "record"));
	queue->flush();
	EXPECT_EQ(hook_log(), (Log{ "b(5,9)" }));
}

TEST_F(SignalTest, FreedTargetsAndEmitterDuringEmission) {
	// a (lower id) frees b: b is skipped without a report.
	a->victim = b;
	source->connect("changed", a, "kill");
	source->connect("changed", b, "record");
	ErrorCapture capture;
	EXPECT_EQ(source->emit_signal("changed", 1), OK);
	EXPECT_EQ(hook_log(), (Log{ "a:kill" }));
	EXPECT_EQ(capture.count(), 0u);
	b = nullptr;

	// A call that frees the emitter ends the emission without touching it.
	TSink *c = memnew(TSink);
	c->tag = "c";
	a->victim = source;
	source->disconnect("changed", a, "kill");
	source->connect("changed", a, "kill", Vector<Variant>(), Object::CONNECT_ONESHOT);
	source->connect("changed", c, "record", Vector<Variant>(), Object::CONNECT_ONESHOT);
	hook_log().clear();
	source->emit_signal("changed", 2);
	source = nullptr;
	EXPECT_EQ(hook_log(), (Log{ "a:kill", "TBase:1" })); // c is never reached
	EXPECT_NE(capture.last().find("was freed or unreferenced while a signal is being emitted from it."), std::string::npos);
	List<Object::Connection> incoming;
	c->get_incoming_connections(&incoming);
	EXPECT_EQ(incoming.size(), 0); // the freed source's connections went with it
	a->get_incoming_connections(&incoming);
	EXPECT_EQ(incoming.size(), 0);
	memdelete(c);
}

// What the first target does to the emission's other connections while it
// runs: a target freed is skipped, one only disconnected is still called,
// one connected meanwhile is not, and nothing else changes who is called.
TEST_F(SignalTest, ChangesMadeByATargetDuringEmission) {
	struct Cast {
		TBase *source;
		TSink *a, *b, *c, *d; // ascending ids: a is called first
		void free(TSink *&p_sink) {
			memdelete(p_sink);
			p_sink = nullptr;
		}
	};
	struct Case {
		const char *what;
		void (*change)(Cast &);
		Log expected;
	};
	const Case cases[] = {
		{ "frees a later target", [](Cast &p) { p.free(p.b); }, { "a:act", "c(1)" } },
		{ "frees itself", [](Cast &p) { p.free(p.a); }, { "a:act", "b(1)", "c(1)" } },
		{ "frees the last target", [](Cast &p) { p.free(p.c); }, { "a:act", "b(1)" } },
		{ "disconnects, then frees, a later target", [](Cast &p) { p.source->disconnect("changed", p.b, "record"); p.free(p.b); }, { "a:act", "c(1)" } },
		{ "frees a target of another signal", [](Cast &p) { p.free(p.d); }, { "a:act", "b(1)", "c(1)" } },
		{ "disconnects a later target", [](Cast &p) { p.source->disconnect("changed", p.b, "record"); }, { "a:act", "b(1)", "c(1)" } },
		{ "connects another target", [](Cast &p) { p.source->connect("changed", p.d, "record"); }, { "a:act", "b(1)", "c(1)" } },
	};
	source->add_user_signal(MethodInfo("poked"));
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		Cast cast = { source, memnew(TSink), memnew(TSink), memnew(TSink), memnew(TSink) };
		cast.a->tag = "a";
		cast.b->tag = "b";
		cast.c->tag = "c";
		cast.d->tag = "d";
		cast.a->action = [&cast, &k]() { k.change(cast); };
		source->connect("changed", cast.a, "act");
		source->connect("changed", cast.b, "record");
		source->connect("changed", cast.c, "record");
		source->connect("poked", cast.d, "record");
		hook_log().clear();
		ErrorCapture capture;
		EXPECT_EQ(source->emit_signal("changed", 1), OK);
		EXPECT_EQ(hook_log(), k.expected);
		EXPECT_EQ(capture.count(), 0u);
		for (TSink **sink : { &cast.a, &cast.b, &cast.c, &cast.d }) {
			if (*sink) {
				cast.free(*sink);
			}
		}
	}
}

TEST_F(SignalTest, TeardownAndUserSignals) {
	source->connect("changed", a, "record");
	source->connect("changed", b, "record");
	b->connect("script_like_missing", a, "record"); // refused: unknown signal
	List<Object::Connection> list;
	a->get_incoming_connections(&list);
	EXPECT_EQ(list.size(), 1);

	memdelete(b); // an incoming connection goes through the source's forced disconnect
	b = nullptr;
	list.clear();
	source->get_all_signal_connections(&list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(list.front()->get().target, a);

	memdelete(source); // outgoing connections leave the targets' incoming lists
	source = nullptr;
	list.clear();
	a->get_incoming_connections(&list);
	EXPECT_EQ(list.size(), 0);

	ErrorCapture capture;
	TBase *o = memnew(TBase);
	o->add_user_signal(MethodInfo("changed"));
	EXPECT_EQ(capture.last(), "Condition \"ClassDB::has_signal(get_class_name(), p_signal.name)\" is true.");
	o->add_user_signal(MethodInfo(""));
	EXPECT_EQ(capture.last(), "Condition \"p_signal.name == \"\"\" is true.");
	o->add_user_signal(MethodInfo("poked"));
	o->add_user_signal(MethodInfo("poked"));
	EXPECT_EQ(capture.last(), "Condition \"signal_map.has(p_signal.name)\" is true.");
	EXPECT_TRUE(o->has_signal("poked"));
	EXPECT_TRUE(o->_has_user_signal("poked"));
	o->connect("changed", a, "record");
	EXPECT_FALSE(o->_has_user_signal("changed"));
	o->connect("poked", a, "record");
	o->disconnect("poked", a, "record");
	EXPECT_EQ(o->emit_signal("poked"), OK); // a user signal keeps its entry
	List<MethodInfo> signals;
	o->get_signal_list(&signals);
	EXPECT_EQ(std::string(String(signals.back()->get().name).utf8().get_data()), "poked");
	memdelete(o);
}

TEST_F(SignalTest, LongBindListsAndShortOnesInOneEmission) {
	// More arguments than the emission keeps on the stack, then a short list after it.
	Vector<Variant> many;
	std::string expected_a = "a(1";
	for (int i = 0; i < 40; i++) {
		many.push_back(i);
		expected_a += "," + std::to_string(i);
	}
	expected_a += ")";
	EXPECT_EQ(source->connect("changed", a, "record", many), OK);
	EXPECT_EQ(source->connect("changed", b, "record", varray("y")), OK);
	EXPECT_EQ(source->emit_signal("changed", 1), OK);
	EXPECT_EQ(hook_log(), (Log{ expected_a, "b(1,y)" }));
}

// More signals than emission's quick absence test has bits, so that some
// share one: a signal losing its entry leaves every other one reachable.
TEST_F(SignalTest, EverySignalWithAnEntryEmitsAfterAnotherLosesIts) {
	const int count = 100;
	for (int i = 0; i < count; i++) {
		const StringName name = "user_" + itos(i);
		source->add_user_signal(MethodInfo(name));
		EXPECT_EQ(source->connect(name, a, "record", varray(i)), OK);
	}
	source->connect("changed", b, "record");
	source->disconnect("changed", b, "record"); // a class signal's last connection drops its entry
	EXPECT_EQ(source->emit_signal("changed", 1), ERR_UNAVAILABLE);
	Log expected;
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(source->emit_signal("user_" + itos(i)), OK) << i;
		expected.push_back("a(" + std::to_string(i) + ")");
	}
	EXPECT_EQ(hook_log(), expected);
}

// An emission finds its signal among a few entries or many, also after
// the count crosses between the two (three and four user signals, then a
// class signal gaining and losing its entry).
TEST_F(SignalTest, EverySignalEmitsAsItsEmitterGainsAndLosesEntries) {
	for (int count : { 3, 4 }) {
		TBase *emitter = memnew(TBase);
		Log expected;
		for (int i = 0; i < count; i++) {
			emitter->add_user_signal(MethodInfo("user_" + itos(i)));
			EXPECT_EQ(emitter->connect("user_" + itos(i), a, "record", varray(i)), OK);
			expected.push_back("a(" + std::to_string(i) + ")");
		}
		auto emit_each = [&](const char *p_when) {
			hook_log().clear();
			for (int i = 0; i < count; i++) {
				EXPECT_EQ(emitter->emit_signal("user_" + itos(i)), OK) << p_when << " " << i;
			}
			EXPECT_EQ(hook_log(), expected) << p_when << " with " << count;
		};
		emit_each("user signals alone");
		EXPECT_EQ(emitter->connect("changed", b, "record"), OK);
		hook_log().clear();
		EXPECT_EQ(emitter->emit_signal("changed", 1), OK);
		EXPECT_EQ(hook_log(), (Log{ "b(1)" }));
		emit_each("with the class signal's entry");
		emitter->disconnect("changed", b, "record");
		EXPECT_EQ(emitter->emit_signal("changed", 1), ERR_UNAVAILABLE);
		emit_each("after the class signal lost its entry");
		memdelete(emitter);
	}
}

// Every form of emission answers alike for a blocked emitter, a signal
// without an entry, one with an entry and no connection, and a connected
// one, which alone reaches its target (with the leading non-Nil values).
TEST_F(SignalTest, EveryFormOfEmissionAnswersAlike) {
	struct Form {
		const char *what;
		Error (*emit)(Object *, const StringName &);
		const char *received; // what a connected target records
	};
	const Form forms[] = {
		{ "no values", [](Object *p, const StringName &n) { return p->emit_signal(n); }, "a()" },
		{ "an array of two", [](Object *p, const StringName &n) {
			 const Variant one = 1, two = "two";
			 const Variant *args[2] = { &one, &two };
			 return p->emit_signal(n, args, 2);
		 },
				"a(1,two)" },
		{ "one value", [](Object *p, const StringName &n) { return p->emit_signal(n, 1); }, "a(1)" },
		{ "two values, the second Nil", [](Object *p, const StringName &n) { return p->emit_signal(n, 1, Variant()); }, "a(1)" },
		{ "three values", [](Object *p, const StringName &n) { return p->emit_signal(n, 1, 2, 3); }, "a(1,2,3)" },
		{ "five values", [](Object *p, const StringName &n) { return p->emit_signal(n, 1, 2, 3, 4, 5); }, "a(1,2,3,4,5)" },
	};
	struct State {
		const char *what;
		const char *signal;
		bool connected;
		bool blocked;
		Error expected;
	};
	const State states[] = {
		{ "blocked", "changed", true, true, ERR_CANT_ACQUIRE_RESOURCE },
		{ "blocked, without an entry", "changed", false, true, ERR_CANT_ACQUIRE_RESOURCE },
		{ "without an entry", "changed", false, false, ERR_UNAVAILABLE },
		{ "with an entry and no connection", "poked", false, false, OK },
		{ "connected", "changed", true, false, OK },
	};
	source->add_user_signal(MethodInfo("poked"));
	for (const State &state : states) {
		if (state.connected) {
			source->connect(state.signal, a, "record");
		}
		source->set_block_signals(state.blocked);
		for (const Form &form : forms) {
			SCOPED_TRACE(std::string(state.what) + ", " + form.what);
			hook_log().clear();
			EXPECT_EQ(form.emit(source, state.signal), state.expected);
			EXPECT_EQ(hook_log(), (state.connected && !state.blocked) ? Log{ form.received } : Log{});
		}
		if (state.connected) {
			source->disconnect(state.signal, a, "record");
		}
	}
}

// Each emission reaches the connections as the last connect or disconnect
// left them, whether counted, one-shot or with several signals in the
// emitter's table (each case's changes, then two emissions in a row).
TEST_F(SignalTest, EachEmissionSeesTheConnectionsAsLastChanged) {
	struct Case {
		const char *what;
		void (*change)(TBase *, TSink *, TSink *);
		Log first, second; // what the two emissions reach
	};
	const Case cases[] = {
		{ "two connected", [](TBase *s, TSink *a, TSink *b) {
			 s->connect("changed", a, "record");
			 s->connect("changed", b, "record");
		 },
				{ "a(1)", "b(1)" }, { "a(1)", "b(1)" } },
		{ "one of two disconnected", [](TBase *s, TSink *a, TSink *b) {
			 s->connect("changed", a, "record");
			 s->connect("changed", b, "record");
			 s->disconnect("changed", a, "record");
		 },
				{ "b(1)" }, { "b(1)" } },
		{ "counted twice, undone once", [](TBase *s, TSink *a, TSink *) {
			 s->connect("changed", a, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED);
			 s->connect("changed", a, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED);
			 s->disconnect("changed", a, "record");
		 },
				{ "a(1)" }, { "a(1)" } },
		{ "counted twice, undone twice", [](TBase *s, TSink *a, TSink *b) {
			 s->connect("changed", b, "record");
			 s->connect("changed", a, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED);
			 s->connect("changed", a, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED);
			 s->disconnect("changed", a, "record");
			 s->disconnect("changed", a, "record");
		 },
				{ "b(1)" }, { "b(1)" } },
		{ "one-shot beside a lasting one", [](TBase *s, TSink *a, TSink *b) {
			 s->connect("changed", a, "record", Vector<Variant>(), Object::CONNECT_ONESHOT);
			 s->connect("changed", b, "record");
		 },
				{ "a(1)", "b(1)" }, { "b(1)" } },
		{ "with three other signals in the table", [](TBase *s, TSink *a, TSink *b) {
			 for (const char *name : { "u0", "u1", "u2" }) {
				 s->add_user_signal(MethodInfo(name));
				 s->connect(name, b, "record");
			 }
			 s->connect("changed", a, "record");
			 s->connect("changed", b, "record");
			 s->disconnect("u1", b, "record");
			 s->disconnect("changed", b, "record");
		 },
				{ "a(1)" }, { "a(1)" } },
		{ "with four other signals in the table", [](TBase *s, TSink *a, TSink *b) {
			 for (const char *name : { "u0", "u1", "u2", "u3" }) {
				 s->add_user_signal(MethodInfo(name));
				 s->connect(name, b, "record");
			 }
			 s->connect("changed", b, "record");
			 s->connect("changed", a, "record");
			 s->disconnect("changed", b, "record");
		 },
				{ "a(1)" }, { "a(1)" } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		TBase *emitter = memnew(TBase);
		k.change(emitter, a, b);
		hook_log().clear();
		EXPECT_EQ(emitter->emit_signal("changed", 1), OK);
		EXPECT_EQ(hook_log(), k.first);
		hook_log().clear();
		EXPECT_EQ(emitter->emit_signal("changed", 1), OK);
		EXPECT_EQ(hook_log(), k.second);
		memdelete(emitter);
	}
}

} // namespace QV_TEST_UNIT
