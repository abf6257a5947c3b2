// RootMotionView: the grid it draws (count, fading), how it slides under
// the root motion of an animation tree (wrapped into one cell), when it
// redraws, the kind of pass it follows, and grids it cannot draw.

#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/animation/root_motion_view.h"
#include "scene/resources/animation.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Keeps the vertices (with the colour set before each) of every redraw.
class GridSpy : public ServerSpy {
public:
	struct Vertex {
		Vector3 at;
		Color color;
	};
	std::vector<std::vector<Vertex>> redraws;
	Color current;
	// Set: vertices are only counted, and neither they nor their colours
	// are kept or passed on (a grid of millions of them).
	bool count_only = false;
	size_t counted = 0;
	void immediate_clear(RID p_immediate) override {
		redraws.emplace_back();
		ServerSpy::immediate_clear(p_immediate);
	}
	void immediate_color(RID p_immediate, const Color &p_color) override {
		if (count_only) {
			return;
		}
		current = p_color;
		ServerSpy::immediate_color(p_immediate, p_color);
	}
	void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) override {
		if (count_only) {
			counted++;
			return;
		}
		if (!redraws.empty()) {
			redraws.back().push_back({ p_vertex, current });
		}
		ServerSpy::immediate_vertex(p_immediate, p_vertex);
	}
	explicit GridSpy(RedoruRezize *p_inner) :
			ServerSpy(p_inner) {}
};

class RootMotionViewTest : public SpatialFixture {
protected:
	GridSpy *grid = nullptr;
	AnimationPlayer *player = nullptr;
	AnimationTree *tree = nullptr;
	RootMotionView *view = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		grid = memnew(GridSpy(spy));
		Node *parent = add(root(), "parent");
		spatial(parent, "Body");
		player = memnew(AnimationPlayer);
		player->set_name("Player");
		parent->add_child(player);
		// Body walks 1 along +z per second, looping.
		Ref<Animation> walk;
		walk.instance();
		walk->set_length(1);
		walk->set_loop(true);
		const int t = walk->add_track(Animation::TYPE_TRANSFORM);
		walk->track_set_path(t, NodePath("Body"));
		walk->transform_track_insert_key(t, 0, Vector3(), Quat(), Vector3(1, 1, 1));
		walk->transform_track_insert_key(t, 1, Vector3(0, 0, 1), Quat(), Vector3(1, 1, 1));
		player->add_animation("walk", walk);
		tree = memnew(AnimationTree);
		tree->set_name("Tree");
		tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
		parent->add_child(tree);
		tree->set_animation_player(NodePath("../Player"));
		Ref<AnimationNodeAnimation> node;
		node.instance();
		node->set_animation("walk");
		tree->set_tree_root(node);
		tree->set_root_motion_track(NodePath("Body"));
		tree->set_active(true);
		view = memnew(RootMotionView);
		view->set_animation_path(NodePath("../Tree"));
		parent->add_child(view);
	}
	void TearDown() override {
		memdelete(grid);
		SpatialFixture::TearDown();
	}
	// The z offset of the last redraw: its first vertex is cell (-11, -11).
	float offset_z() const { return grid->redraws.back()[0].at.z + 11; }
};

} // namespace

TEST_F(RootMotionViewTest, TheGridSlidesAgainstTheMotionWithinOneCell) {
	frame(); // the first update draws, even without motion
	ASSERT_EQ(grid->redraws.size(), 1u);
	EXPECT_EQ(grid->redraws[0].size(), 1936u); // 22 x 22 cells, 4 vertices each
	EXPECT_EQ(view->get_aabb(), AABB(Vector3(-10, 0, -10), Vector3(20, 0.001f, 20)));
	frame();
	EXPECT_EQ(grid->redraws.size(), 1u); // nothing moved, nothing redrawn

	const float expected[] = { 0.75f, 0.5f, 0.25f, 0.0f, 0.75f };
	for (float z : expected) {
		tree->advance(0.25f);
		frame();
		EXPECT_NEAR(offset_z(), z, 1e-4) << z;
	}
	EXPECT_EQ(grid->redraws.size(), 6u);

	// Lines fade with distance: at 5 of a radius of 10, half the alpha.
	for (const GridSpy::Vertex &v : grid->redraws.back()) {
		if ((v.at - Vector3(5, 0, 0.75f)).length() < 1e-4f) {
			EXPECT_NEAR(v.color.a, 1 - (Vector3(5, 0, 0.75f).length() / 10), 1e-5);
		}
		EXPECT_GE(v.color.a, 0);
	}

	// A new colour redraws without motion; zero_y alone does not.
	tree->set_root_motion_track(NodePath());
	frame();
	EXPECT_EQ(grid->redraws.size(), 6u);
	view->set_zero_y(false);
	frame();
	EXPECT_EQ(grid->redraws.size(), 6u);
	view->set_color(Color(1, 0, 0));
	frame();
	EXPECT_EQ(grid->redraws.size(), 7u);
	EXPECT_EQ(grid->redraws.back()[0].color.r, 1);
}

TEST_F(RootMotionViewTest, TheViewUpdatesInTheTreesKindOfPass) {
	tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_PHYSICS);
	frame();
	EXPECT_FALSE(view->is_processing_internal());
	EXPECT_TRUE(view->is_physics_processing_internal());
	tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_IDLE);
	frame();
	EXPECT_TRUE(view->is_processing_internal());
	EXPECT_FALSE(view->is_physics_processing_internal());
	tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
	frame();
	EXPECT_TRUE(view->is_processing_internal());
}

// A grid that cannot be drawn is cleared (an empty redraw), not left as
// it was drawn last.
TEST_F(RootMotionViewTest, AGridThatCannotBeDrawnIsReportedOnce) {
	view->set_cell_size(0);
	errors.clear();
	frame();
	frame();
	auto only_cleared = [&]() {
		bool cleared = !grid->redraws.empty();
		for (const auto &r : grid->redraws) {
			cleared = cleared && r.empty();
		}
		grid->redraws.clear();
		return cleared;
	};
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(only_cleared());
	view->set_cell_size(0.001f); // 10001 cells each way
	frame();
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_TRUE(only_cleared());
	view->set_cell_size(2);
	frame();
	ASSERT_EQ(grid->redraws.size(), 1u);
	EXPECT_EQ(grid->redraws[0].size(), 12u * 12u * 4u);
	// Hundreds of cells each way, as a radius of 30 at a tenth of a unit
	// gives, are drawn in full and unreported.
	grid->count_only = true;
	view->set_radius(30);
	view->set_cell_size(0.1f); // 301 cells each way
	frame();
	ASSERT_EQ(grid->redraws.size(), 2u);
	EXPECT_EQ(grid->counted, size_t(2 * 301 * 2 * 301 * 4));
	EXPECT_EQ(errors.count(), 2u);
	grid->count_only = false;
	grid->redraws.pop_back();
	view->set_radius(10);
	view->set_cell_size(2);
	frame();
	ASSERT_EQ(grid->redraws.size(), 2u);
	grid->redraws.pop_back();
	// A negative size makes a count below one: the grid is cleared to no lines, unreported.
	view->set_cell_size(-1);
	frame();
	EXPECT_EQ(errors.count(), 2u);
	ASSERT_EQ(grid->redraws.size(), 2u);
	EXPECT_TRUE(grid->redraws[1].empty());
}

// A grid too large to draw is not drawn, but the motion meanwhile still
// moves it: a drawable setting later shows it where it belongs.
TEST_F(RootMotionViewTest, AGridTooLargeToDrawStillFollowsTheMotion) {
	frame();
	ASSERT_EQ(grid->redraws.size(), 1u);
	view->set_radius(10000); // 10001 cells each way
	errors.clear();
	tree->advance(0.25f);
	frame();
	EXPECT_EQ(errors.count(), 1u);
	ASSERT_EQ(grid->redraws.size(), 2u);
	EXPECT_TRUE(grid->redraws[1].empty()); // the old grid is not left showing
	view->set_radius(10);
	tree->advance(0.25f);
	frame();
	ASSERT_EQ(grid->redraws.size(), 3u);
	EXPECT_NEAR(offset_z(), 0.5f, 1e-4); // both quarter steps moved it
}

} // namespace QV_TEST_UNIT
