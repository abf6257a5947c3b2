// The scene tree's per-frame cost beside the alternatives a user would
// pick: one idle frame with every node processing (1k, 10k, 100k nodes, flat
// and in chains 8 deep) against OpenSceneGraph's update traversal with a
// counting update callback on every node, and against a plain vector of
// objects with one virtual call each; building and freeing 10k children
// front-first and back-first against OpenSceneGraph's addChild/removeChild;
// freeing a 2D node with 10k to 160k child items against dropping an OSG
// group of as many children; freeing 10k and 40k 2D siblings one by one
// from the first (under a 2D parent, and as root items of the canvas)
// against OSG removing the first child of as many; a four-level get_node with 100 siblings a
// level against OSG's child search by name; call_group realtime and
// deferred (with the flush) against the vector's virtual call.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/os/engine.h"
#include "scene/main/scene_tree.h"
#include "scene/2d/node_2d.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <osg/Group>
#include <osg/NodeCallback>
#include <osgUtil/UpdateVisitor>
#include <vector>

namespace {

// A node whose processing does the smallest real work: counting.
class CountingNode : public Node {
	QVCLASS(CountingNode, Node);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PROCESS) {
			count++;
		}
	}
	static void _bind_methods() { ClassDB::bind_method("touch", &CountingNode::touch); }

public:
	int64_t count = 0;
	void touch() { count++; }
};

// The scene set-up with the counting node registered.
struct Scene : BenchScene {
	Scene() { ClassDB::register_class<CountingNode>(); }
};

// N processing nodes under p_parent: flat, or in chains p_depth deep.
Node *build(int p_count, int p_depth) {
	Node *top = memnew(Node);
	for (int i = 0; i < p_count;) {
		Node *parent = top;
		for (int d = 0; d < p_depth && i < p_count; d++, i++) {
			CountingNode *n = memnew(CountingNode);
			n->set_process(true);
			parent->add_child(n);
			parent = n;
		}
	}
	return top;
}

void BM_SceneTree_IdleFrame(benchmark::State &state) {
	Scene scene;
	SceneTree *tree = scene.tree;
	Node *top = build(int(state.range(0)), int(state.range(1)));
	tree->get_root()->add_child(top);
	tree->idle(0.016f); // groups sorted once
	for (auto _ : state) {
		tree->idle(0.016f);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	memdelete(top);
}
BENCHMARK(BM_SceneTree_IdleFrame)->Args({ 1000, 1 })->Args({ 10000, 1 })->Args({ 100000, 1 })->Args({ 1000, 8 })->Args({ 10000, 8 })->Args({ 100000, 8 })->Unit(benchmark::kMicrosecond);

// OSG: the same tree of groups, each with an update callback that counts.
struct CountCallback : public osg::NodeCallback {
	int64_t count = 0;
	void operator()(osg::Node *p_node, osg::NodeVisitor *p_nv) override {
		count++;
		traverse(p_node, p_nv);
	}
};

void BM_OSG_UpdateTraversal(benchmark::State &state) {
	osg::ref_ptr<osg::Group> top = new osg::Group;
	osg::ref_ptr<CountCallback> cb = new CountCallback;
	const int count = int(state.range(0));
	const int depth = int(state.range(1));
	for (int i = 0; i < count;) {
		osg::Group *parent = top.get();
		for (int d = 0; d < depth && i < count; d++, i++) {
			osg::ref_ptr<osg::Group> n = new osg::Group;
			n->setUpdateCallback(cb.get());
			parent->addChild(n.get());
			parent = n.get();
		}
	}
	osgUtil::UpdateVisitor uv;
	for (auto _ : state) {
		uv.reset();
		top->accept(uv);
	}
	benchmark::DoNotOptimize(cb->count);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OSG_UpdateTraversal)->Args({ 1000, 1 })->Args({ 10000, 1 })->Args({ 100000, 1 })->Args({ 1000, 8 })->Args({ 10000, 8 })->Args({ 100000, 8 })->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_SceneTree_IdleFrame", "BM_OSG_UpdateTraversal");

// The plain floor: a vector of objects and one virtual call each.
struct Plain {
	int64_t count = 0;
	virtual void process() { count++; }
	virtual ~Plain() {}
};

void BM_Vector_VirtualCall(benchmark::State &state) {
	std::vector<std::unique_ptr<Plain>> nodes;
	for (int i = 0; i < state.range(0); i++) {
		nodes.emplace_back(new Plain);
	}
	for (auto _ : state) {
		for (auto &n : nodes) {
			n->process();
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Vector_VirtualCall)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same frame flat, named apart so that it pairs with the vector.
void BM_SceneTree_IdleFrameFlat(benchmark::State &state) {
	Scene scene;
	SceneTree *tree = scene.tree;
	Node *top = build(int(state.range(0)), 1);
	tree->get_root()->add_child(top);
	tree->idle(0.016f);
	for (auto _ : state) {
		tree->idle(0.016f);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	memdelete(top);
}
BENCHMARK(BM_SceneTree_IdleFrameFlat)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_SceneTree_IdleFrameFlat", "BM_Vector_VirtualCall");

// Building 10k children and freeing them, front-first (0) or back-first (1).
void BM_SceneTree_BuildFree(benchmark::State &state) {
	Scene scene;
	const bool back_first = state.range(0);
	for (auto _ : state) {
		Node *top = memnew(Node);
		for (int i = 0; i < 10000; i++) {
			top->add_child(memnew(Node));
		}
		while (top->get_child_count()) {
			Node *c = top->get_child(back_first ? top->get_child_count() - 1 : 0);
			top->remove_child(c);
			memdelete(c);
		}
		memdelete(top);
	}
}
BENCHMARK(BM_SceneTree_BuildFree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OSG_BuildFree(benchmark::State &state) {
	const bool back_first = state.range(0);
	for (auto _ : state) {
		osg::ref_ptr<osg::Group> top = new osg::Group;
		for (int i = 0; i < 10000; i++) {
			top->addChild(new osg::Group);
		}
		while (top->getNumChildren()) {
			top->removeChild(back_first ? top->getNumChildren() - 1 : 0);
		}
	}
}
BENCHMARK(BM_OSG_BuildFree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_SceneTree_BuildFree", "BM_OSG_BuildFree");

// Freeing a 2D node with n child items (they go back first, as the tree
// frees a branch) against OpenSceneGraph dropping a group of n children. A
// child item leaves the server's list of its parent in O(1), so the ratio
// holds as n grows; it grew with n while the server searched the list.
void BM_SceneTree_FreeCanvasSiblings(benchmark::State &state) {
	Scene scene;
	const int count = int(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		Node2D *top = memnew(Node2D);
		for (int i = 0; i < count; i++) {
			top->add_child(memnew(Node2D));
		}
		scene.tree->get_root()->add_child(top);
		scene.queue->flush();
		state.ResumeTiming();
		memdelete(top);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneTree_FreeCanvasSiblings)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// Freeing n 2D siblings one by one from the first onward, as a script's
// loop over get_children() does: under a 2D parent, and as root items of
// the viewport's canvas; against OpenSceneGraph removing the first child
// of a group of as many until none is left. Each removal tells every later
// sibling that it moved, so the work grows with n squared on both sides;
// what the engine does for each sibling told is one draw-index call to the
// server, which finds the record in the chunk of the one before and its
// parent without a lookup (under a parent), or one group call found
// already queued (root items).
void free_siblings_front_first(benchmark::State &state, bool p_root_items) {
	Scene scene;
	const int count = int(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		Node *top = p_root_items ? static_cast<Node *>(scene.tree->get_root()) : memnew(Node2D);
		const int first = top->get_child_count();
		for (int i = 0; i < count; i++) {
			top->add_child(memnew(Node2D));
		}
		if (!p_root_items) {
			scene.tree->get_root()->add_child(top);
		}
		scene.queue->flush();
		state.ResumeTiming();
		while (top->get_child_count() > first) {
			memdelete(top->get_child(first));
		}
		state.PauseTiming();
		if (!p_root_items) {
			memdelete(top);
		}
		scene.queue->flush();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SceneTree_FreeCanvasSiblingsFrontFirst(benchmark::State &state) {
	free_siblings_front_first(state, false);
}
BENCHMARK(BM_SceneTree_FreeCanvasSiblingsFrontFirst)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SceneTree_FreeRootItemsFrontFirst(benchmark::State &state) {
	free_siblings_front_first(state, true);
}
BENCHMARK(BM_SceneTree_FreeRootItemsFrontFirst)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OSG_FreeSiblingsFrontFirst(benchmark::State &state) {
	const int count = int(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		osg::ref_ptr<osg::Group> top = new osg::Group;
		for (int i = 0; i < count; i++) {
			top->addChild(new osg::Group);
		}
		state.ResumeTiming();
		while (top->getNumChildren()) {
			top->removeChild(0u);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OSG_FreeSiblingsFrontFirst)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_SceneTree_FreeCanvasSiblingsFrontFirst", "BM_OSG_FreeSiblingsFrontFirst");
QV_BENCH_RATIO("BM_SceneTree_FreeRootItemsFrontFirst", "BM_OSG_FreeSiblingsFrontFirst");

void BM_OSG_FreeSiblings(benchmark::State &state) {
	const int count = int(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		osg::ref_ptr<osg::Group> top = new osg::Group;
		for (int i = 0; i < count; i++) {
			top->addChild(new osg::Group);
		}
		state.ResumeTiming();
		top = nullptr;
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OSG_FreeSiblings)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_SceneTree_FreeCanvasSiblings", "BM_OSG_FreeSiblings");

// get_node("a/b/c/d") with 100 siblings a level, the wanted one last.
void BM_SceneTree_GetNode(benchmark::State &state) {
	Scene scene;
	static const char *const names[] = { "a", "b", "c", "d" };
	Node *top = memnew(Node);
	Node *parent = top;
	for (const char *name : names) {
		Node *wanted = nullptr;
		for (int i = 0; i < 100; i++) {
			Node *n = memnew(Node);
			n->set_name(i == 99 ? String(name) : "n" + itos(i));
			parent->add_child(n);
			wanted = n;
		}
		parent = wanted;
	}
	const NodePath path("a/b/c/d");
	for (auto _ : state) {
		benchmark::DoNotOptimize(top->get_node(path));
	}
	memdelete(top);
}
BENCHMARK(BM_SceneTree_GetNode);

void BM_OSG_GetNode(benchmark::State &state) {
	static const char *const names[] = { "a", "b", "c", "d" };
	osg::ref_ptr<osg::Group> top = new osg::Group;
	osg::Group *parent = top.get();
	for (const char *name : names) {
		osg::Group *wanted = nullptr;
		for (int i = 0; i < 100; i++) {
			osg::Group *n = new osg::Group;
			n->setName(i == 99 ? std::string(name) : "n" + std::to_string(i));
			parent->addChild(n);
			wanted = n;
		}
		parent = wanted;
	}
	// The path is split once, as a NodePath is parsed once.
	const std::vector<std::string> path = { "a", "b", "c", "d" };
	for (auto _ : state) {
		osg::Group *n = top.get();
		for (const std::string &name : path) {
			osg::Group *next = nullptr;
			for (unsigned i = 0; i < n->getNumChildren(); i++) {
				if (n->getChild(i)->getName() == name) {
					next = n->getChild(i)->asGroup();
					break;
				}
			}
			n = next;
		}
		benchmark::DoNotOptimize(n);
	}
}
BENCHMARK(BM_OSG_GetNode);
QV_BENCH_RATIO("BM_SceneTree_GetNode", "BM_OSG_GetNode");

// call_group on 10k members: at once (realtime) or queued and flushed.
void BM_SceneTree_CallGroup(benchmark::State &state) {
	Scene scene;
	SceneTree *tree = scene.tree;
	const bool deferred = state.range(0);
	Node *top = memnew(Node);
	for (int i = 0; i < 10000; i++) {
		Node *n = memnew(CountingNode);
		n->add_to_group("bench");
		top->add_child(n);
	}
	tree->get_root()->add_child(top);
	const StringName group = "bench";
	const StringName method = "touch";
	for (auto _ : state) {
		tree->call_group_flags(deferred ? 0 : SceneTree::GROUP_CALL_REALTIME, group, method);
		if (deferred) {
			MessageQueue::get_singleton()->flush();
		}
	}
	state.SetItemsProcessed(state.iterations() * 10000);
	memdelete(top);
}
BENCHMARK(BM_SceneTree_CallGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Vector_VirtualCallGroup(benchmark::State &state) {
	std::vector<std::unique_ptr<Plain>> nodes;
	for (int i = 0; i < 10000; i++) {
		nodes.emplace_back(new Plain);
	}
	for (auto _ : state) {
		for (auto &n : nodes) {
			n->process();
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Vector_VirtualCallGroup)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_SceneTree_CallGroup", "BM_Vector_VirtualCallGroup");

} // namespace
