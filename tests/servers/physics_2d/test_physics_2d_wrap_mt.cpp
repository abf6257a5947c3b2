// The threaded 2D physics proxy over a server that only notes down which
// operation ran on which thread: every operation of the table reaches the
// wrapped server, and each family keeps its promise from another thread
// (queued calls return before they run and keep their order, queries wait
// for the server thread, main-thread-only calls refuse other threads,
// direct calls run where they are made).

#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "core/object/method_bind.h"
#include "servers/physics_2d/physics_2d_server_wrap_mt.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Call {
	std::string name;
	Thread::ID thread;
};

// Implements exactly the rows of the table: were the interface to gain an
// operation the table does not list, this class would stay abstract and
// the test would not build.
class RecordingServer : public Physics2DServer {
	QVCLASS(RecordingServer, Physics2DServer);

	mutable std::mutex lock;
	mutable std::vector<Call> calls;
	mutable std::deque<RID_Data> records; // what creates hand out

	template <class R>
	R record(const char *p_name) const {
		{
			std::lock_guard<std::mutex> guard(lock);
			calls.push_back({ p_name, Thread::get_caller_id() });
		}
		Semaphore *held = hold;
		if (held && std::string(p_name) == "set_active") {
			held->wait();
		}
		if constexpr (std::is_same<R, RID>::value) {
			std::lock_guard<std::mutex> guard(lock);
			records.emplace_back();
			return RID(&records.back());
		} else {
			return R();
		}
	}

public:
	std::atomic<Semaphore *> hold{ nullptr }; // set_active waits on it while set

	std::vector<Call> taken() const {
		std::lock_guard<std::mutex> guard(lock);
		return calls;
	}
	void clear() {
		std::lock_guard<std::mutex> guard(lock);
		calls.clear();
	}

#define QV_PS2D_X(f, c, R, n, P, A) \
	R n P QV_PS2D_CONST(c) override { return record<R>(#n); }
	QV_PS2D_OPS
#undef QV_PS2D_X
};

static_assert(!std::is_abstract<RecordingServer>::value, "the table lists every operation of the interface");
static_assert(!std::is_abstract<Physics2DServerWrapMT>::value, "the proxy forwards every operation of the table");

// Calls p_method on p_server with a value-initialised argument of each
// parameter's type (lvalues, so reference out-parameters bind).
template <class S, class R, class... Args>
void call_with_defaults(S *p_server, R (Physics2DServer::*p_method)(Args...)) {
	std::tuple<std::decay_t<Args>...> args{};
	std::apply([&](auto &...a) { (p_server->*p_method)(a...); }, args);
}
template <class S, class R, class... Args>
void call_with_defaults(S *p_server, R (Physics2DServer::*p_method)(Args...) const) {
	std::tuple<std::decay_t<Args>...> args{};
	std::apply([&](auto &...a) { (p_server->*p_method)(a...); }, args);
}

struct Row {
	const char *family;
	const char *name;
	void (*call)(Physics2DServer *);
};

const std::vector<Row> &table() {
	static const std::vector<Row> rows = {
#define QV_PS2D_X(f, c, R, n, P, A) { #f, #n, [](Physics2DServer *s) { call_with_defaults(s, &Physics2DServer::n); } },
		QV_PS2D_OPS
#undef QV_PS2D_X
	};
	return rows;
}

bool in_family(const Row &p_row, const std::string &p_family) {
	const std::string f = p_row.family;
	return f == p_family || f == p_family + "d";
}
bool main_only(const Row &p_row) {
	return p_row.family[0] == 'M';
}
bool life_cycle(const Row &p_row) {
	for (const char *n : { "init", "step", "sync", "finish" }) {
		if (std::string(p_row.name) == n) {
			return true;
		}
	}
	return false;
}

class ProxyTable : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	RecordingServer *inner = nullptr;
	Physics2DServerWrapMT *proxy = nullptr;
	Semaphore *hold = nullptr;

	void start(bool p_own_thread) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		hold = Semaphore::create();
		inner = memnew(RecordingServer);
		proxy = memnew(Physics2DServerWrapMT(inner, p_own_thread));
		proxy->init();
	}

	void TearDown() override {
		inner->hold = nullptr;
		proxy->finish();
		memdelete(proxy);
		memdelete(hold);
		if (settings) {
			memdelete(settings);
		}
	}

	Thread::ID server_thread() const {
		for (const Call &c : inner->taken()) {
			if (c.name == "init") {
				return c.thread;
			}
		}
		return 0;
	}
};

TEST_F(ProxyTable, EveryOperationReachesTheWrappedServerOnItsThread) {
	start(false);
	inner->clear();
	std::vector<std::string> expected;
	for (const Row &row : table()) {
		if (std::string(row.name) == "finish") {
			continue; // the fixture's
		}
		row.call(proxy);
		expected.push_back(row.name);
	}
	const std::vector<Call> calls = inner->taken();
	std::vector<std::string> names;
	for (const Call &c : calls) {
		names.push_back(c.name);
		EXPECT_EQ(c.thread, Thread::get_caller_id()) << c.name;
	}
	EXPECT_EQ(names, expected);
}

// A platform on which no thread can be started, while alive.
struct NoThreads : Thread {
	decltype(Thread::create_func) old_create;
	NoThreads() :
			old_create(create_func) {
		create_func = [](ThreadCreateCallback, void *, const Settings &) -> Thread * { return nullptr; };
	}
	~NoThreads() { create_func = old_create; }
	ID get_id() const override { return 0; }
};

// Waiting for a physics thread that never starts would hang init for ever:
// without one, the proxy reports it and runs the server on this thread.
TEST_F(ProxyTable, WithoutAThreadTheServerRunsOnTheCallingThread) {
	ErrorCapture errors(true);
	{
		NoThreads none;
		start(true);
	}
	EXPECT_TRUE(errors.has("Can't start the 2D physics thread; the physics run on the main thread."));
	EXPECT_EQ(server_thread(), Thread::get_caller_id());
	inner->clear();
	proxy->set_active(true); // direct, not queued for a thread that is not there
	const std::vector<Call> calls = inner->taken();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].name, "set_active");
	EXPECT_EQ(calls[0].thread, Thread::get_caller_id());
}

TEST_F(ProxyTable, QueuedCallsReturnBeforeTheyRunAndKeepTheirOrder) {
	start(true);
	const Thread::ID physics = server_thread();
	ASSERT_NE(physics, 0u);
	ASSERT_NE(physics, Thread::get_caller_id());
	inner->clear();
	// The physics thread is held inside set_active: a queued call that ran
	// on this thread, or waited for that one, would show here or never return.
	inner->hold = hold;
	proxy->set_active(true);
	std::vector<std::string> expected = { "set_active" };
	for (const Row &row : table()) {
		if (in_family(row, "Q")) {
			row.call(proxy);
			expected.push_back(row.name);
		}
	}
	// The callback setters travel as queued calls too.
	proxy->area_set_monitor_callback(RID(), nullptr, StringName());
	static_cast<Physics2DServer *>(proxy)->body_set_force_integration_callback(RID(), nullptr, StringName());
	expected.push_back("area_set_monitor_callback");
	expected.push_back("body_set_force_integration_callback");
	for (const Call &c : inner->taken()) {
		EXPECT_EQ(c.name, "set_active") << "ran before the held call ended";
	}
	inner->hold = nullptr;
	hold->post();
	// A query waits for everything queued before it.
	proxy->shape_get_type(RID());
	expected.push_back("shape_get_type");
	std::vector<std::string> names;
	for (const Call &c : inner->taken()) {
		names.push_back(c.name);
		EXPECT_EQ(c.thread, physics) << c.name;
	}
	EXPECT_EQ(names, expected);
}

TEST_F(ProxyTable, EachFamilyRunsWhereItPromises) {
	start(true);
	const Thread::ID physics = server_thread();
	const Thread::ID main = Thread::get_caller_id();
	// From the main thread (not the server thread), and from a worker.
	for (const bool worker : { false, true }) {
		SCOPED_TRACE(worker ? "worker" : "main");
		for (const Row &row : table()) {
			if (life_cycle(row) || in_family(row, "Q") || in_family(row, "H")) {
				continue;
			}
			SCOPED_TRACE(row.name);
			inner->clear();
			Thread::ID caller = main;
			if (worker) {
				std::thread t([&]() {
					caller = Thread::get_caller_id();
					row.call(proxy);
				});
				t.join();
			} else {
				row.call(proxy);
			}
			std::vector<Call> calls = inner->taken();
			if (in_family(row, "P")) {
				// Taken from a pool; an empty one is refilled on the server thread.
				for (const Call &c : calls) {
					EXPECT_EQ(c.name, row.name);
					EXPECT_EQ(c.thread, physics);
				}
				continue;
			}
			if (main_only(row) && worker) {
				EXPECT_TRUE(calls.empty()) << "refused off the main thread";
				continue;
			}
			ASSERT_EQ(calls.size(), 1u);
			EXPECT_EQ(calls[0].name, row.name);
			const bool on_caller = in_family(row, "D") || main_only(row);
			EXPECT_EQ(calls[0].thread, on_caller ? caller : physics);
		}
	}
}

TEST_F(ProxyTable, PooledCreatesHandOutDistinctHandlesAndFinishFreesTheRest) {
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 3);
	start(true);
	inner->clear();
	std::vector<RID> bodies;
	for (int i = 0; i < 7; i++) {
		bodies.push_back(proxy->body_create());
	}
	int made = 0;
	for (const Call &c : inner->taken()) {
		made += c.name == "body_create";
	}
	EXPECT_EQ(made, 9); // three refills of three
	for (int i = 0; i < 7; i++) {
		EXPECT_TRUE(bodies[i].is_valid());
		for (int j = 0; j < i; j++) {
			EXPECT_NE(bodies[i], bodies[j]);
		}
	}
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 60);
	inner->clear();
	proxy->finish();
	int freed = 0;
	for (const Call &c : inner->taken()) {
		freed += c.name == "free";
	}
	EXPECT_EQ(freed, 2); // the two handles left in the pool
	// The fixture's finish finds nothing left to free.
	if (own) {
		settings = own;
	}
}

// Without a thread of its own, calls other threads queued after the last
// step still run when the server finishes, before the wrapped server does:
// a free left in the queue would leak what it frees.
TEST_F(ProxyTable, FinishRunsWhatOtherThreadsQueuedSinceTheLastStep) {
	start(false);
	inner->clear();
	std::thread t([this]() { proxy->free(RID()); });
	t.join();
	for (const Call &c : inner->taken()) {
		EXPECT_NE(c.name, "free") << "ran before the main thread took it";
	}
	proxy->finish();
	std::vector<std::string> names;
	for (const Call &c : inner->taken()) {
		names.push_back(c.name);
	}
	const auto free_at = std::find(names.begin(), names.end(), "free");
	const auto finish_at = std::find(names.begin(), names.end(), "finish");
	ASSERT_NE(free_at, names.end());
	EXPECT_LT(free_at, finish_at);
}

// A number outside an enumeration, by either calling form, reaches the
// wrapped server through the proxy as any other does, without a report:
// the server answers it (the built-in one ignores a parameter it does not
// know).
TEST_F(ProxyTable, NumbersOutsideAnEnumerationReachTheServer) {
	start(false);
	MethodBind *bind = create_method_bind(&Physics2DServer::space_get_param);
	bind->set_name("space_get_param");
	const int64_t last = Physics2DServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH;
	const RID space;
	ErrorCapture errors;
	struct Case {
		int64_t number;
		bool raw; // the raw slot form, whose enumerations are four bytes
	};
	const Case cases[] = { { -1, false }, { last + 1, false }, { last, false }, { -1, true }, { last + 1, true } };
	for (const Case &c : cases) {
		inner->clear();
		errors.clear();
		double result = 1;
		if (c.raw) {
			const int32_t number = int32_t(c.number);
			const void *args[2] = { &space, &number };
			bind->ptrcall(proxy, args, &result);
		} else {
			const Variant rid = space, number = c.number;
			const Variant *args[2] = { &rid, &number };
			Variant::CallError ce;
			const Variant r = bind->call(proxy, args, 2, ce);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << c.number;
			EXPECT_EQ(r.get_type(), Variant::REAL) << c.number;
			result = r;
		}
		EXPECT_EQ(result, 0) << c.number;
		EXPECT_EQ(errors.count(), 0u) << c.number;
		ASSERT_EQ(inner->taken().size(), 1u) << c.number;
		EXPECT_EQ(inner->taken()[0].name, "space_get_param") << c.number;
	}
	memdelete(bind);
}

} // namespace

} // namespace QV_TEST_UNIT
