// The threaded 3D physics proxy over a server that only notes down which
// operation ran on which thread: every operation of the table reaches the
// wrapped server, each family keeps its promise from another thread, and
// with a thread of its own the proxy lends the server to the main thread
// from sync until the next step.

#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "servers/physics/physics_server_wrap_mt.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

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

struct Call3D {
	std::string name;
	Thread::ID thread;
};

// Implements exactly the rows of the table: were the interface to gain an
// operation the table does not list, this class would stay abstract and
// the test would not build.
class RecordingServer3D : public PhysicsServer {
	QVCLASS(RecordingServer3D, PhysicsServer);

	mutable std::mutex lock;
	mutable std::vector<Call3D> calls;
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

	std::vector<Call3D> taken() const {
		std::lock_guard<std::mutex> guard(lock);
		return calls;
	}
	std::vector<std::string> names() const {
		std::vector<std::string> n;
		for (const Call3D &c : taken()) {
			n.push_back(c.name);
		}
		return n;
	}
	void clear() {
		std::lock_guard<std::mutex> guard(lock);
		calls.clear();
	}

#define QV_PS3D_X(f, c, R, n, P, A) \
	R n P QV_PS3D_CONST(c) override { return record<R>(#n); }
	QV_PS3D_OPS
#undef QV_PS3D_X
};

static_assert(!std::is_abstract<RecordingServer3D>::value, "the table lists every operation of the interface");
static_assert(!std::is_abstract<PhysicsServerWrapMT>::value, "the proxy forwards every operation of the table");

// Calls p_method on p_server with a value-initialised argument of each
// parameter's type (lvalues, so reference out-parameters bind).
template <class S, class R, class... Args>
void call_with_defaults_3d(S *p_server, R (PhysicsServer::*p_method)(Args...)) {
	std::tuple<std::decay_t<Args>...> args{};
	std::apply([&](auto &...a) { (p_server->*p_method)(a...); }, args);
}
template <class S, class R, class... Args>
void call_with_defaults_3d(S *p_server, R (PhysicsServer::*p_method)(Args...) const) {
	std::tuple<std::decay_t<Args>...> args{};
	std::apply([&](auto &...a) { (p_server->*p_method)(a...); }, args);
}

struct Row3D {
	std::string family;
	const char *name;
	void (*call)(PhysicsServer *);

	bool in(const char *p_family) const { return family == p_family || family == std::string(p_family) + "d"; }
	bool server_thread_only() const { return family[0] == 'S'; }
	bool life_cycle() const {
		for (const char *n : { "init", "step", "sync", "finish" }) {
			if (std::string(name) == n) {
				return true;
			}
		}
		return false;
	}
};

const std::vector<Row3D> &table_3d() {
	static const std::vector<Row3D> rows = {
#define QV_PS3D_X(f, c, R, n, P, A) { #f, #n, [](PhysicsServer *s) { call_with_defaults_3d(s, &PhysicsServer::n); } },
		QV_PS3D_OPS
#undef QV_PS3D_X
	};
	return rows;
}

class ProxyTable3D : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	RecordingServer3D *inner = nullptr;
	PhysicsServerWrapMT *proxy = nullptr;
	Semaphore *hold = nullptr;

	void start(bool p_own_thread) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		hold = Semaphore::create();
		inner = memnew(RecordingServer3D);
		proxy = memnew(PhysicsServerWrapMT(inner, p_own_thread));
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
		for (const Call3D &c : inner->taken()) {
			if (c.name == "init") {
				return c.thread;
			}
		}
		return 0;
	}
};

TEST_F(ProxyTable3D, ThereAre184OperationsAndTheProxyTakesTheSingleton) {
	start(false);
	EXPECT_EQ(table_3d().size(), 184u);
	EXPECT_EQ(PhysicsServer::get_singleton(), proxy);
}

TEST_F(ProxyTable3D, EveryOperationReachesTheWrappedServerOnItsThread) {
	start(false);
	inner->clear();
	std::vector<std::string> expected;
	for (const Row3D &row : table_3d()) {
		if (std::string(row.name) == "finish") {
			continue; // the fixture's
		}
		row.call(proxy);
		expected.push_back(row.name);
	}
	for (const Call3D &c : inner->taken()) {
		EXPECT_EQ(c.thread, Thread::get_caller_id()) << c.name;
	}
	EXPECT_EQ(inner->names(), expected);
}

TEST_F(ProxyTable3D, QueuedCallsReturnBeforeTheyRunAndKeepTheirOrder) {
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
	for (const Row3D &row : table_3d()) {
		if (row.in("Q")) {
			row.call(proxy);
			expected.push_back(row.name);
		}
	}
	proxy->area_set_monitor_callback(RID(), nullptr, StringName());
	static_cast<PhysicsServer *>(proxy)->body_set_force_integration_callback(RID(), nullptr, StringName());
	expected.push_back("area_set_monitor_callback");
	expected.push_back("body_set_force_integration_callback");
	for (const Call3D &c : inner->taken()) {
		EXPECT_EQ(c.name, "set_active") << "ran before the held call ended";
	}
	inner->hold = nullptr;
	hold->post();
	// A query waits for everything queued before it.
	proxy->shape_get_type(RID());
	expected.push_back("shape_get_type");
	for (const Call3D &c : inner->taken()) {
		EXPECT_EQ(c.thread, physics) << c.name;
	}
	EXPECT_EQ(inner->names(), expected);
}

TEST_F(ProxyTable3D, EachFamilyRunsWhereItPromises) {
	start(true);
	const Thread::ID physics = server_thread();
	// From the main thread outside the window, and from a worker.
	for (const bool worker : { false, true }) {
		SCOPED_TRACE(worker ? "worker" : "main");
		ErrorCapture errors(true); // the refusals
		for (const Row3D &row : table_3d()) {
			if (row.life_cycle() || row.in("Q") || row.in("H")) {
				continue;
			}
			SCOPED_TRACE(row.name);
			inner->clear();
			if (worker) {
				std::thread t([&]() { row.call(proxy); });
				t.join();
			} else {
				row.call(proxy);
			}
			const std::vector<Call3D> calls = inner->taken();
			if (row.server_thread_only()) {
				EXPECT_TRUE(calls.empty()) << "refused off the server thread";
				continue;
			}
			// Pooled creates refill on the server thread (when the pool is
			// empty); the rest run there.
			ASSERT_GE(calls.size(), row.in("P") ? 0u : 1u);
			for (const Call3D &c : calls) {
				EXPECT_EQ(c.name, row.name);
				EXPECT_EQ(c.thread, physics);
			}
		}
	}
}

TEST_F(ProxyTable3D, SyncLendsTheServerToTheMainThreadUntilTheStep) {
	start(true);
	const Thread::ID physics = server_thread();
	const Thread::ID main = Thread::get_caller_id();
	proxy->step(1.0f / 60.0f);
	proxy->sync(); // waits for that step
	inner->clear();
	// In the window every call runs here, direct states and motion tests too.
	proxy->flush_queries();
	proxy->space_get_direct_state(RID());
	proxy->body_set_mode(RID(), PhysicsServer::BODY_MODE_RIGID);
	Vector3 recover;
	static_cast<PhysicsServer *>(proxy)->body_test_ray_separation(RID(), Transform(), false, recover, nullptr, 0);
	// A worker's query waits until the server goes back.
	std::atomic<bool> answered{ false };
	std::thread worker([&]() {
		proxy->body_get_mode(RID());
		answered = true;
	});
	for (const Call3D &c : inner->taken()) {
		EXPECT_EQ(c.thread, main) << c.name;
	}
	EXPECT_EQ(inner->names(), (std::vector<std::string>{ "flush_queries", "space_get_direct_state", "body_set_mode", "body_test_ray_separation" }));
	proxy->step(1.0f / 60.0f);
	worker.join();
	EXPECT_TRUE(answered);
	const std::vector<Call3D> calls = inner->taken();
	ASSERT_EQ(calls.size(), 6u);
	for (int i = 4; i < 6; i++) {
		EXPECT_EQ(calls[i].thread, physics) << calls[i].name;
	}
	// Out of the window again: the direct state is refused here.
	ErrorCapture errors(true);
	EXPECT_EQ(proxy->space_get_direct_state(RID()), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"!_on_server_thread()\" is true. Returned: __null");
}

TEST_F(ProxyTable3D, PooledBodiesAreGivenTheirModeAndSleep) {
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 3);
	start(true);
	inner->clear();
	std::vector<RID> made;
	for (int i = 0; i < 4; i++) {
		made.push_back(proxy->body_create(PhysicsServer::BODY_MODE_STATIC, true));
	}
	made.push_back(proxy->shape_create(PhysicsServer::SHAPE_BOX));
	proxy->shape_create(PhysicsServer::SHAPE_CUSTOM); // no pool: asked for at once
	proxy->body_get_mode(RID()); // after everything queued
	int creates = 0, modes = 0, sleeps = 0, shapes = 0;
	for (const Call3D &c : inner->taken()) {
		creates += c.name == "body_create";
		modes += c.name == "body_set_mode";
		sleeps += c.name == "body_set_state";
		shapes += c.name == "shape_create";
	}
	EXPECT_EQ(creates, 6); // two refills of three
	EXPECT_EQ(modes, 4);
	EXPECT_EQ(sleeps, 4);
	EXPECT_EQ(shapes, 4); // a refill of three boxes and the refused one
	for (size_t i = 0; i < made.size(); i++) {
		EXPECT_TRUE(made[i].is_valid());
		for (size_t j = 0; j < i; j++) {
			EXPECT_NE(made[i], made[j]);
		}
	}
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 60);
	inner->clear();
	proxy->finish();
	int freed = 0;
	for (const Call3D &c : inner->taken()) {
		freed += c.name == "free";
	}
	EXPECT_EQ(freed, 4); // two bodies and two boxes left in the pools
	if (own) {
		settings = own;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
