#include "core/object/message_queue.h"
#include "core/string/print_string.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

class MessageQueueTest : public ::testing::Test {
protected:
	void SetUp() override {
		register_test_classes();
		hook_log().clear();
	}
};

// Queues a call to itself from inside a flushed call.
class TRequeue : public TBase {
	QVCLASS(TRequeue, TBase);

public:
	void requeue() {
		hook_log().push_back("requeue");
		MessageQueue::get_singleton()->push_call(this, "set_value", 77);
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("requeue", &TRequeue::requeue); }
};

// Queues notifications to itself from inside a flushed call until the queue
// refuses one (the refusal prints the statistics).
class TFill : public TBase {
	QVCLASS(TFill, TBase);

public:
	int queued = 0;
	void fill() {
		while (MessageQueue::get_singleton()->push_notification(get_instance_id(), 9) == OK) {
			queued++;
		}
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("fill", &TFill::fill); }
};

// Waits, ten seconds at most, until p_flag is set. The load is relaxed: the
// wait orders nothing between the threads.
bool wait_relaxed(const std::atomic<bool> &p_flag) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!p_flag.load(std::memory_order_relaxed)) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::yield();
	}
	return true;
}

// Keeps the flush in a running message until another thread has pushed.
class THold : public TBase {
	QVCLASS(THold, TBase);

public:
	std::atomic<bool> running{ false };
	std::atomic<bool> pushed{ false };
	void hold() {
		running.store(true, std::memory_order_relaxed);
		wait_relaxed(pushed);
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("hold", &THold::hold); }
};

// Records the argument array each call by name receives.
class TArgsProbe : public TBase {
	QVCLASS(TArgsProbe, TBase);

public:
	std::vector<std::pair<bool, int>> calls; // (array null, count)
	using Object::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		calls.push_back({ p_args == nullptr, p_argcount });
		return Object::call(p_method, p_args, p_argcount, r_error);
	}
};

} // namespace

// A call without arguments gets no array at all, one with arguments an array of them.
TEST_F(MessageQueueTest, ACallWithoutArgumentsGetsANullArray) {
	ClassDB::register_class<TArgsProbe>();
	MessageQueue q(1);
	TArgsProbe *o = memnew(TArgsProbe);
	q.push_call(o, "get_value");
	q.push_call(o, "set_value", 3);
	q.flush();
	EXPECT_EQ(o->calls, (std::vector<std::pair<bool, int>>{ { true, 0 }, { false, 1 } }));
	EXPECT_EQ(o->value, 3);
	memdelete(o);
}

TEST_F(MessageQueueTest, RunsInOrderAndSkipsFreedTargets) {
	ClassDB::register_class<TRequeue>();
	MessageQueue q(1);
	TRequeue *o = memnew(TRequeue);
	TBase *gone = memnew(TBase);
	ObjectID gone_id = gone->get_instance_id();

	EXPECT_EQ(q.push_call(o, "set_value", 5, Variant(), 9), OK); // one argument: stops at the Nil
	EXPECT_EQ(q.push_call(gone_id, "set_value", 1), OK);
	EXPECT_EQ(q.push_call(o, "requeue"), OK);
	EXPECT_EQ(q.push_set(o->get_instance_id(), "text", "t"), OK);
	EXPECT_EQ(q.push_notification(o->get_instance_id(), 40000), OK); // above 16 bits: kept whole
	memdelete(gone);
	hook_log().clear();

	uint32_t used = q.get_used();
	EXPECT_EQ(used, 48u + 48u + 24u + 48u + 24u);
	q.flush();
	EXPECT_EQ(o->value, 77); // the requeued call ran in the same flush, last
	EXPECT_EQ(S(o->text), "t");
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "requeue", "TBase::_set", "TBase:40000" }));
	EXPECT_EQ(q.get_used(), 0u);
	EXPECT_EQ(q.get_max_buffer_usage(), used);

	ErrorCapture capture;
	EXPECT_EQ(q.push_notification(o->get_instance_id(), -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"p_notification < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	// A negative argument count queues nothing (the queue stays as it was).
	const Variant *no_args[1] = { nullptr };
	EXPECT_EQ(q.push_call(o->get_instance_id(), "set_value", no_args, -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"p_argcount < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	ASSERT_EQ(q.get_used(), 0u);

	// Show-error calls report a failed call; engine calls stay silent.
	const Variant *none[1] = { nullptr };
	q.push_call(o->get_instance_id(), "no_such_method", none, 0, true);
	q.push_call(o->get_instance_id(), "no_such_method", none, 0, false);
	size_t before = capture.count();
	q.flush();
	EXPECT_EQ(capture.count(), before + 1);
	EXPECT_EQ(capture.last(), "Error calling deferred method: 'TRequeue::no_such_method': Method not found..");
	memdelete(o);
}

TEST_F(MessageQueueTest, CapacityIsStrict) {
	MessageQueue q(1); // 1024 bytes: 42 notifications of 24 bytes fit, the 43rd does not
	ErrorCapture capture;
	for (int i = 0; i < 42; i++) {
		ASSERT_EQ(q.push_notification(2, i), OK) << i;
	}
	EXPECT_EQ(q.push_notification(2, 42), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(q.get_used(), 1008u);
	q.flush(); // no object has id 2 any more: all skipped

	MessageQueue second(1);
	EXPECT_EQ(capture.last(), "Condition \"singleton != __null\" is true.");
	EXPECT_EQ(MessageQueue::get_singleton(), &q);
}

TEST_F(MessageQueueTest, AMessageThatWouldFillTheBufferExactlyIsRefused) {
	MessageQueue q(3); // 3072 bytes: exactly 128 notifications of 24 bytes
	ErrorCapture capture;
	for (int i = 0; i < 127; i++) {
		ASSERT_EQ(q.push_notification(2, i), OK) << i;
	}
	EXPECT_EQ(q.push_notification(2, 127), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(q.get_used(), 127u * 24u);
	q.flush();
}

TEST_F(MessageQueueTest, CallsWithLongArgumentListsRun) {
	MessageQueue q(4);
	TSink *sink = memnew(TSink);
	sink->tag = "s";
	std::vector<Variant> values;
	std::vector<const Variant *> ptrs;
	std::string expected = "s(";
	for (int i = 0; i < 100; i++) {
		values.push_back(i);
		expected += (i ? "," : "") + std::to_string(i);
	}
	expected += ")";
	for (const Variant &v : values) {
		ptrs.push_back(&v);
	}
	EXPECT_EQ(q.push_call(sink->get_instance_id(), "record", ptrs.data(), 100, true), OK);
	EXPECT_EQ(q.push_call(sink->get_instance_id(), "record", ptrs.data(), 2, true), OK);
	q.flush();
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ expected, "s(0,1)" }));
	memdelete(sink);
}

namespace {

void log_callback(Object *p_target) {
	hook_log().push_back("callback:" + std::to_string(static_cast<TBase *>(p_target)->value));
}
const MessageQueue::Callback logging_callback = { log_callback, "logged" };

class LineCapture {
	PrintHandlerList handler;
	static void _print(void *p_self, const String &p_text, bool) { static_cast<LineCapture *>(p_self)->lines.push_back(S(p_text)); }

public:
	std::vector<std::string> lines;
	LineCapture() {
		handler.printfunc = _print;
		handler.userdata = this;
		add_print_handler(&handler);
	}
	~LineCapture() { remove_print_handler(&handler); }
};

} // namespace

// A native callback keeps its place among calls and notifications, sees the
// state the earlier messages left, is skipped for a freed target, and shows
// in the statistics and the refusal under its name like a call.
TEST_F(MessageQueueTest, CallbacksRunInQueueOrderAndSkipFreedTargets) {
	MessageQueue q(1);
	TBase *o = memnew(TBase);
	TBase *gone = memnew(TBase);
	ObjectID gone_id = gone->get_instance_id();

	EXPECT_EQ(q.push_call(o, "set_value", 1), OK);
	EXPECT_EQ(q.push_callback(o->get_instance_id(), &logging_callback), OK);
	EXPECT_EQ(q.push_callback(gone_id, &logging_callback), OK);
	EXPECT_EQ(q.push_notification(o->get_instance_id(), 5), OK);
	EXPECT_EQ(q.push_call(o, "set_value", 2), OK);
	EXPECT_EQ(q.push_callback(o->get_instance_id(), &logging_callback), OK);
	EXPECT_EQ(q.get_used(), 48u + 24u + 24u + 24u + 48u + 24u); // a callback takes the room of a call without arguments
	memdelete(gone);
	{
		LineCapture lines;
		q.statistics();
		EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(), "CALL logged: 2"), lines.lines.end());
		EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(), "NULL count: 1"), lines.lines.end());
	}
	hook_log().clear();
	q.flush();
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "callback:1", "TBase:5", "callback:2" }));
	EXPECT_EQ(q.get_used(), 0u);

	// A full queue refuses it with the name and the target's class.
	ErrorCapture capture;
	while (q.push_notification(o->get_instance_id(), 1) == OK) {
	}
	LineCapture lines;
	EXPECT_EQ(q.push_callback(o->get_instance_id(), &logging_callback), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(lines.lines.front(), "Failed method: TBase:logged target ID: " + std::to_string(o->get_instance_id()));
	EXPECT_EQ(q.push_callback(o->get_instance_id(), nullptr), ERR_INVALID_PARAMETER);

	// Pending callbacks and named calls left at destruction are released.
	q.flush();
	q.push_callback(o->get_instance_id(), &logging_callback);
	q.push_call(o, "set_value", 3);
	memdelete(o);
}

// Every callback push is a message of its own, however many of one
// callback come in a row: a 1 KiB queue holds 42 of them (1008 bytes), the
// 43rd is refused with its report and so is any later call; the 42 run in
// the order pushed.
TEST_F(MessageQueueTest, EachCallbackTakesItsOwnRoomAndAFullQueueRefusesIt) {
	MessageQueue q(1);
	std::vector<TBase *> objects;
	for (int i = 0; i < 44; i++) {
		objects.push_back(memnew(TBase));
		objects.back()->value = i;
	}
	ErrorCapture capture;
	for (int i = 0; i < 42; i++) {
		ASSERT_EQ(q.push_callback(objects[i]->get_instance_id(), &logging_callback), OK) << i;
	}
	EXPECT_EQ(q.get_used(), 1008u);
	EXPECT_EQ(capture.count(), 0u);
	{
		LineCapture lines;
		EXPECT_EQ(q.push_callback(objects[42]->get_instance_id(), &logging_callback), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(lines.lines, (std::vector<std::string>{ "Failed method: TBase:logged target ID: " + std::to_string(objects[42]->get_instance_id()), "TOTAL BYTES: 1008", "NULL count: 0", "CALL logged: 42" }));
	}
	EXPECT_EQ(q.push_call(objects[43], "set_value", 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(q.get_used(), 1008u);

	std::vector<std::string> expected;
	for (int i = 0; i < 42; i++) {
		expected.push_back("callback:" + std::to_string(i));
	}
	hook_log().clear();
	q.flush();
	EXPECT_EQ(hook_log(), expected);
	EXPECT_EQ(q.get_max_buffer_usage(), 1008u);
	for (TBase *o : objects) {
		memdelete(o);
	}
}

// Other threads push while the owning thread pushes and flushes: every
// message runs once, each thread's in the order it pushed them.
TEST_F(MessageQueueTest, PushesFromOtherThreadsAllRunInEachThreadsOrder) {
	MessageQueue q;
	TBase *o = memnew(TBase);
	const ObjectID id = o->get_instance_id();
	hook_log().clear();
	enum { THREADS = 4, PUSHES = 2000 };
	std::atomic<int> finished{ 0 };
	std::vector<std::thread> pushers;
	for (int t = 0; t < THREADS; t++) {
		pushers.emplace_back([&q, &finished, id, t]() {
			for (int i = 0; i < PUSHES; i++) {
				// Alternating kinds, so the order among kinds is checked.
				EXPECT_EQ(q.push_notification(id, t * PUSHES + i), OK);
				EXPECT_EQ(q.push_callback(id, &logging_callback), OK);
			}
			finished++;
		});
	}
	int own_pushes = 0;
	while (finished.load() < THREADS) {
		EXPECT_EQ(q.push_callback(id, &logging_callback), OK);
		own_pushes++;
		q.flush();
	}
	for (std::thread &th : pushers) {
		th.join();
	}
	q.flush();

	std::vector<int> next(THREADS, 0); // the code each thread's next notification must carry
	int callbacks = 0;
	for (const std::string &entry : hook_log()) {
		if (entry.rfind("callback:", 0) == 0) {
			callbacks++;
			continue;
		}
		ASSERT_EQ(entry.rfind("TBase:", 0), 0u) << entry;
		const int code = std::stoi(entry.substr(6));
		const int t = code / PUSHES;
		ASSERT_LT(t, int(THREADS)) << entry;
		EXPECT_EQ(code, t * PUSHES + next[t]) << entry;
		next[t] = code % PUSHES + 1;
	}
	EXPECT_EQ(next, std::vector<int>(THREADS, PUSHES));
	EXPECT_EQ(callbacks, THREADS * PUSHES + own_pushes);
	EXPECT_EQ(q.get_used(), 0u);
	memdelete(o);
}

// A push refused inside a flush prints the statistics of every message in
// the buffer: those the flush ran (a freed target among them; the others,
// their names given back, under the empty name, a callback as the call it
// stands for), the running one and those waiting.
TEST_F(MessageQueueTest, StatisticsDuringAFlushWalkEveryMessage) {
	MessageQueue q(1);
	ClassDB::register_class<TFill>();
	TFill *o = memnew(TFill);
	TBase *gone = memnew(TBase);
	EXPECT_EQ(q.push_call(gone, "free"), OK);
	EXPECT_EQ(q.push_callback(o->get_instance_id(), &logging_callback), OK);
	EXPECT_EQ(q.push_call(o, "set_value", 1), OK);
	EXPECT_EQ(q.push_call(o, "fill"), OK);
	ErrorCapture capture;
	std::vector<std::string> printed;
	{
		LineCapture lines;
		q.flush();
		printed = lines.lines;
	}
	ASSERT_GT(o->queued, 0);
	const std::vector<std::string> expected = {
		"Failed notification: 9 target ID: " + std::to_string(o->get_instance_id()),
		"Object was deleted while awaiting a callback",
		"TOTAL BYTES: " + std::to_string(24 + 24 + 48 + 24 + 24 * o->queued),
		"NULL count: 1",
		"CALL : 2",
		"CALL fill: 1",
		"NOTIFY 9: " + std::to_string(o->queued),
	};
	EXPECT_EQ(printed, expected);
	EXPECT_EQ(q.get_used(), 0u);
	memdelete(o);
}

// A push refused on another thread while a flush runs prints the total
// alone. The flushing thread releases each message that ran without the
// lock, and the threads meet here through relaxed flags only, which order
// nothing: a walk over the header of the message that ran just before is a
// race with its release (the thread sanitizer reports it).
TEST_F(MessageQueueTest, StatisticsOnAnotherThreadDuringAFlushReadNoMessage) {
	MessageQueue q(1);
	ClassDB::register_class<THold>();
	THold *o = memnew(THold);
	const ObjectID id = o->get_instance_id();
	EXPECT_EQ(q.push_call(o, "set_value", 1), OK);
	EXPECT_EQ(q.push_call(o, "hold"), OK);
	ErrorCapture capture;
	while (q.push_notification(id, 9) == OK) {
	}
	const uint32_t used = q.get_used();
	Error refused = OK;
	std::vector<std::string> printed;
	std::thread other([&] {
		if (wait_relaxed(o->running)) {
			LineCapture lines;
			refused = q.push_notification(id, 5);
			printed = lines.lines;
		}
		o->pushed.store(true, std::memory_order_relaxed);
	});
	q.flush();
	other.join();
	EXPECT_EQ(refused, ERR_OUT_OF_MEMORY);
	EXPECT_EQ(printed, (std::vector<std::string>{ "Failed notification: 5 target ID: " + std::to_string(id), "TOTAL BYTES: " + std::to_string(used), "NULL count: 0" }));
	EXPECT_EQ(o->value, 1);
	memdelete(o);
}

// A refused push prints while it holds the queue's lock; a print handler
// that queues meanwhile takes it again and is refused in turn, not blocked.
TEST_F(MessageQueueTest, APrintHandlerMayQueueWhileARefusedPushPrints) {
	MessageQueue q(1);
	TBase *o = memnew(TBase);
	while (q.push_notification(o->get_instance_id(), 1) == OK) {
	}
	struct Requeue {
		PrintHandlerList handler;
		MessageQueue *queue;
		ObjectID id;
		int pushes = 0;
		Error result = OK;
		static void _print(void *p_self, const String &, bool) {
			Requeue *self = static_cast<Requeue *>(p_self);
			if (self->pushes++ == 0) {
				self->result = self->queue->push_notification(self->id, 2);
			}
		}
	} requeue;
	requeue.queue = &q;
	requeue.id = o->get_instance_id();
	requeue.handler.printfunc = Requeue::_print;
	requeue.handler.userdata = &requeue;
	ErrorCapture capture;
	add_print_handler(&requeue.handler);
	EXPECT_EQ(q.push_notification(o->get_instance_id(), 3), ERR_OUT_OF_MEMORY);
	remove_print_handler(&requeue.handler);
	EXPECT_GT(requeue.pushes, 0);
	EXPECT_EQ(requeue.result, ERR_OUT_OF_MEMORY);
	q.flush();
	memdelete(o);
}

} // namespace QV_TEST_UNIT
