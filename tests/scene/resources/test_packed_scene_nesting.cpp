// Sub-scenes nested in long chains of distinct scenes: deep chains instance,
// and the refusal comes where the native stack would be at risk, not before.

#include "scene/resources/packed_scene.h"

#include "scene/main/node.h"
#include "tests/scene/resources/text_fixture.h"

#include <pthread.h>
#include <sys/mman.h>

namespace QV_TEST_UNIT {

namespace {

using SceneNesting = SceneFixture;

int _depth(const Node *p_node) {
	int depth = 0;
	while (p_node->get_child_count() > 0) {
		p_node = p_node->get_child(0);
		depth++;
	}
	return depth;
}

TEST_F(SceneNesting, LongChainsOfDistinctScenesInstance) {
	for (int levels : { 200, SceneState::MAX_INSTANCE_DEPTH - 1 }) {
		Ref<PackedScene> chain = nested_scene_chain(levels);
		Node *root = chain->instance();
		ASSERT_TRUE(root) << levels << ": " << errors.last();
		EXPECT_EQ(_depth(root), levels);
		memdelete(root);
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

struct SmallStackRun {
	Ref<PackedScene> scene;
	Node *result = nullptr;
	static void *run(void *p_self) {
		SmallStackRun *self = static_cast<SmallStackRun *>(p_self);
		self->result = self->scene->instance();
		return nullptr;
	}
};

// A thread with a small stack stops the chain near its end with a report
// instead of running off it: a script thread's 256 KiB, and the 64 KiB a
// native library may give the threads it calls back on. The stack is the
// test's own mapping, with an unmapped page below it so that running off it
// faults: the C library would hand a smaller request a larger stack it keeps
// from an earlier thread.
TEST_F(SceneNesting, SmallThreadStacksStopTheChainWithAReport) {
#if defined(__SANITIZE_THREAD__)
	// The thread sanitizer keeps its own state on a thread's stack and
	// refuses to start one on a given stack this small.
	GTEST_SKIP() << "the thread sanitizer needs more stack than these threads are given";
#endif
	for (size_t stack_kib : { 256, 64 }) {
		SCOPED_TRACE(std::to_string(stack_kib) + " KiB");
		errors.clear();
		SmallStackRun run;
		run.scene = nested_scene_chain(SceneState::MAX_INSTANCE_DEPTH - 1);
		const size_t guard = 64 * 1024;
		uint8_t *block = (uint8_t *)mmap(nullptr, guard + stack_kib * 1024, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		ASSERT_NE(block, MAP_FAILED);
		ASSERT_EQ(mprotect(block, guard, PROT_NONE), 0);
		pthread_attr_t attr;
		pthread_attr_init(&attr);
		pthread_attr_setstack(&attr, block + guard, stack_kib * 1024);
		pthread_t thread;
		const int created = pthread_create(&thread, &attr, &SmallStackRun::run, &run);
		if (created == 0) {
			pthread_join(thread, nullptr);
		}
		pthread_attr_destroy(&attr);
		munmap(block, guard + stack_kib * 1024);
		ASSERT_EQ(created, 0);
		EXPECT_EQ(run.result, nullptr);
		bool stack_report = false;
		for (const CapturedError &e : errors.errors) {
			stack_report = stack_report || e.message.find("Sub-scenes nest too deep for this thread's stack (") == 0;
		}
		EXPECT_TRUE(stack_report) << errors.last();
		if (run.result) {
			memdelete(run.result);
		}
	}
}

} // namespace

} // namespace QV_TEST_UNIT
