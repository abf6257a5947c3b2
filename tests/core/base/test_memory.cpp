// The allocator's two block forms, the live-block count, memnew/memdelete
// with the Object hooks, and arrays that remember their count.

#include "core/object/object.h"
#include "core/base/memory.h"
#include "core/base/thread.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

TEST(Memory, PaddedAndPlainBlocksAndCount) {
	uint64_t base = Memory::get_alloc_count();

	// A padded block of 0 bytes is a live block whose header says 0.
	void *p0 = Memory::alloc_static(0, true);
	ASSERT_NE(p0, nullptr);
	EXPECT_EQ(Memory::get_padded_size(p0), 0u);
	EXPECT_EQ((uintptr_t)p0 % 16, 0u);
	EXPECT_EQ(Memory::get_alloc_count(), base + 1);

	// Resizes keep the header's size word and the count.
	p0 = Memory::realloc_static(p0, 100, true);
	ASSERT_NE(p0, nullptr);
	EXPECT_EQ(Memory::get_padded_size(p0), 100u);
	EXPECT_EQ(Memory::get_alloc_count(), base + 1);

	// Null input allocates; size 0 frees and gives null.
	void *plain = Memory::realloc_static(nullptr, 32, false);
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), base + 2);
	EXPECT_EQ(Memory::realloc_static(plain, 0, false), nullptr);
	EXPECT_EQ(Memory::realloc_static(p0, 0, true), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), base);
}

TEST(Memory, FailuresAreReportedAndHarmless) {
	uint64_t base = Memory::get_alloc_count();
	ErrorCapture capture;

	Memory::free_static(nullptr);
	EXPECT_EQ(capture.last(), "Condition \"p_ptr == __null\" is true.");
	EXPECT_EQ(capture.errors.back().function, "free_static");

	// A size whose header would wrap fails cleanly.
	EXPECT_EQ(Memory::alloc_static(SIZE_MAX - 8, true), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!mem\" is true. Returned: __null");
	EXPECT_EQ(capture.errors.back().function, "alloc_static");

	// A failed padded resize leaves the old block valid.
	uint8_t *p = (uint8_t *)Memory::alloc_static(8, true);
	p[7] = 42;
	EXPECT_EQ(Memory::realloc_static(p, SIZE_MAX / 2, true), nullptr);
	EXPECT_EQ(capture.errors.back().function, "realloc_static");
	EXPECT_EQ(p[7], 42);
	EXPECT_EQ(Memory::get_padded_size(p), 8u);
	Memory::free_static(p, true);

	// A failed plain resize likewise.
	uint8_t *q = (uint8_t *)Memory::alloc_static(8, false);
	EXPECT_EQ(Memory::realloc_static(q, SIZE_MAX / 2, false), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"mem == __null && p_bytes > 0\" is true. Returned: __null");
	Memory::free_static(q, false);

	EXPECT_EQ(Memory::get_alloc_count(), base);
}

namespace {
std::vector<std::string> *events = nullptr;

struct Tracked {
	int v;
	Tracked() :
			v(7) { events->push_back("ctor"); }
	~Tracked() { events->push_back("dtor" + std::to_string(v)); }
};

class Hooked : public Object {
public:
	bool veto = false;

protected:
	void _notificationv(int p_what, bool p_reversed) override {
		events->push_back(p_what == NOTIFICATION_POSTINITIALIZE ? "post" : "pre");
		if (p_what == NOTIFICATION_PREDELETE && veto) {
			_set_predelete_ok(false);
		}
	}

public:
	~Hooked() override { events->push_back("destroyed"); }
};

struct OtherBase {
	virtual ~OtherBase() {}
	int pad[5] = {};
};
struct Multi : public Tracked, public OtherBase {
	std::vector<int> payload = std::vector<int>(10, 1);
};
} // namespace

TEST(Memory, MemnewMemdeleteAndObjectHooks) {
	std::vector<std::string> log;
	events = &log;
	uint64_t base = Memory::get_alloc_count();

	// The object takes its own block plus whatever the object registry
	// needs to record it; the count is measured rather than assumed.
	Hooked *h = memnew(Hooked);
	EXPECT_EQ(log, (std::vector<std::string>{ "post" }));
	const uint64_t live = Memory::get_alloc_count();
	EXPECT_GT(live, base);
	const ObjectID id = h->get_instance_id();
	EXPECT_EQ(ObjectDB::get_instance(id), h);

	// A vetoed deletion leaves the object alive, registered and its memory
	// allocated: nothing at all is released.
	h->veto = true;
	memdelete(h);
	EXPECT_EQ(log, (std::vector<std::string>{ "post", "pre" }));
	EXPECT_EQ(Memory::get_alloc_count(), live);
	EXPECT_EQ(ObjectDB::get_instance(id), h);
	EXPECT_TRUE(ObjectDB::is_live_object(h));

	// The real deletion gives back every block the object took.
	h->veto = false;
	memdelete(h);
	EXPECT_EQ(log, (std::vector<std::string>{ "post", "pre", "pre", "destroyed" }));
	EXPECT_EQ(Memory::get_alloc_count(), base);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	// Deleting through a secondary base frees the whole block (ASan checks).
	log.clear();
	OtherBase *ob = memnew(Multi);
	memdelete(ob);
	EXPECT_EQ(log, (std::vector<std::string>{ "ctor", "dtor7" }));
	EXPECT_EQ(Memory::get_alloc_count(), base);
	events = nullptr;
}

TEST(Memory, ArraysRememberTheirCount) {
	std::vector<std::string> log;
	events = &log;
	ErrorCapture capture;
	EXPECT_EQ(memnew_arr(Tracked, 0), nullptr);
	EXPECT_EQ(capture.count(), 0u);

	Tracked *arr = memnew_arr(Tracked, 3);
	ASSERT_NE(arr, nullptr);
	EXPECT_EQ(memarr_len(arr), 3u);
	arr[0].v = 0;
	arr[1].v = 1;
	arr[2].v = 2;
	memdelete_arr(arr);
	EXPECT_EQ(log, (std::vector<std::string>{ "ctor", "ctor", "ctor", "dtor0", "dtor1", "dtor2" }));

	// An element count whose byte size would wrap is refused.
	EXPECT_EQ(memnew_arr(Tracked, SIZE_MAX / 2), nullptr);
	EXPECT_EQ(capture.errors.back().function, "memnew_arr_template");
	const std::string text = capture.last();
	EXPECT_EQ(text.rfind("Condition \"p_elements > ", 0), 0u) << text;
	EXPECT_NE(text.find("\" is true. Returned: failptr"), std::string::npos) << text;
	events = nullptr;
}

namespace {
void churn(void *) {
	for (int i = 0; i < 2000; i++) {
		void *a = Memory::alloc_static(16, (i & 1) != 0);
		void *b = Memory::alloc_static(24);
		Memory::free_static(a, (i & 1) != 0);
		Memory::free_static(b);
	}
}
} // namespace

TEST(Memory, CountIsExactAcrossThreads) {
	uint64_t base = Memory::get_alloc_count();
	Thread *threads[4];
	for (Thread *&t : threads) {
		t = Thread::create(churn, nullptr);
	}
	for (Thread *t : threads) {
		Thread::wait_to_finish(t);
	}
	EXPECT_EQ(Memory::get_alloc_count(), base + 4); // the thread objects themselves
	for (Thread *t : threads) {
		memdelete(t);
	}
	EXPECT_EQ(Memory::get_alloc_count(), base);
}

} // namespace QV_TEST_UNIT
