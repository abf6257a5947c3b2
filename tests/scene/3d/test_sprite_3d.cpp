// The 3D sprites: the four vertices one draw writes (corners, UVs, normal,
// tangent and colour bytes) for cells, axes, flips, regions and atlases,
// the calls of one draw, coalesced redraws, colours down sprite chains,
// the triangle mesh, guards; and the animated sprite's clock and hints.

#include "core/classes/image.h"
#include "scene/3d/sprite_3d.h"
#include "scene/resources/texture_atlas.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/3d/spatial_fixture.h"

#include <cstring>

namespace QV_TEST_UNIT {

namespace {

// One vertex as the server holds it.
struct QuadVertex {
	Vector3 position;
	Vector2 uv;
	// Signed bytes in which 127 stands for 1 and -127 for -1. The fourth tangent byte is a sign
	// rather than a direction.
	int8_t normal[4];
	int8_t tangent[4];
	uint8_t color[4];
};

// Reads the drawn geometry back from the server instead of from the sprite, so the tests check
// what a draw really wrote.
class Sprite3DTest : public SpatialFixture {
protected:
	// The image gets no content, because the tests depend on its size alone.
	static Ref<ImageTexture> texture(int p_w, int p_h) {
		Ref<Image> img;
		img.instance();
		img->create(p_w, p_h, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(img);
		return t;
	}
	// The four vertices of the sprite's quad.
	std::vector<QuadVertex> quad(const SpriteBase3D *p_sprite) const {
		// The base is the mesh while the sprite shows something. Without a valid base the result
		// is empty, which is why tests assert a size of 4 before they index.
		const RID mesh = p_sprite->get_base();
		std::vector<QuadVertex> out;
		if (!mesh.is_valid()) {
			return out;
		}
		const uint32_t format = server->mesh_surface_get_format(mesh, 0);
		uint32_t offsets[RedoruRezize::ARRAY_MAX];
		// Stride and offsets come from the surface's own format, for 4 vertices and no indices, so
		// no byte layout is hard-coded here.
		const uint32_t stride = server->mesh_surface_make_offsets_from_format(format, 4, 0, offsets);
		const PoolVector<uint8_t> bytes = server->mesh_surface_get_array(mesh, 0);
		// The read access has to outlive every pointer taken from it, so it stays in scope for the
		// whole loop.
		PoolVector<uint8_t>::Read r = bytes.read();
		for (int i = 0; i < 4; i++) {
			const uint8_t *v = r.ptr() + i * stride;
			QuadVertex q;
			// Twelve bytes are three floats and the eight below are two, so this holds only while
			// positions and UVs are stored as full floats. memcpy also avoids any alignment demand
			// on the byte buffer.
			memcpy(&q.position, v + offsets[RedoruRezize::ARRAY_VERTEX], 12);
			memcpy(&q.uv, v + offsets[RedoruRezize::ARRAY_TEX_UV], 8);
			memcpy(q.normal, v + offsets[RedoruRezize::ARRAY_NORMAL], 4);
			memcpy(q.tangent, v + offsets[RedoruRezize::ARRAY_TANGENT], 4);
			memcpy(q.color, v + offsets[RedoruRezize::ARRAY_COLOR], 4);
			out.push_back(q);
		}
		return out;
	}
	// Setters only queue a redraw. The mesh and the base stay as they were until this runs, so
	// call it between changing a sprite and reading its quad.
	void flush_queue() { MessageQueue::get_singleton()->flush(); }
	// Adds the sprite under p_parent, or under the root when that is null, and flushes so that the
	// first draw is over before a test starts recording or counting.
	Sprite3D *sprite(const Ref<Texture> &p_texture, Node *p_parent = nullptr) {
		Sprite3D *s = memnew(Sprite3D);
		s->set_texture(p_texture);
		(p_parent ? p_parent : root())->add_child(s);
		flush_queue();
		return s;
	}
};

// The pointer carries no length: p_got must have at least as many bytes as the list. The cast to
// int makes a failure print numbers instead of characters.
void expect_bytes(const int8_t *p_got, std::initializer_list<int> p_expected) {
	int i = 0;
	for (int e : p_expected) {
		EXPECT_EQ(int(p_got[i]), e) << i;
		i++;
	}
}

} // namespace

TEST_F(Sprite3DTest, ACellOfTheGridBecomesTheQuad) {
	Sprite3D *s = sprite(texture(64, 32));
	s->set_hframes(4);
	s->set_vframes(2);
	// The grid has to be set first, since a frame outside it is refused. Frame 5 of 4 x 2 is
	// column 5 % 4 = 1 and row 5 / 4 = 1.
	s->set_frame(5);
	flush_queue();
	const std::vector<QuadVertex> q = quad(s);
	ASSERT_EQ(q.size(), 4u);
	// A cell is 64 / 4 by 32 / 2, or 16 x 16 pixels. Half of that at 0.01 units a pixel is 0.08.
	// The order is top left, top right, bottom right, bottom left, with y up.
	const Vector3 corners[4] = { Vector3(-0.08f, 0.08f, 0), Vector3(0.08f, 0.08f, 0), Vector3(0.08f, -0.08f, 0), Vector3(-0.08f, -0.08f, 0) };
	// Column 1 of 4 spans u from 0.25 to 0.5, and row 1 of 2 spans v from 0.5 to 1. Unlike y, v
	// grows downwards.
	const Vector2 uvs[4] = { Vector2(0.25f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 1), Vector2(0.25f, 1) };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(q[i].position.is_equal_approx(corners[i]));
		EXPECT_TRUE(q[i].uv.is_equal_approx(uvs[i]));
		expect_bytes(q[i].normal, { 0, 0, 127, 0 });
		expect_bytes(q[i].tangent, { 127, 0, 0, 127 });
		EXPECT_EQ(q[i].color[3], 255);
	}
	EXPECT_TRUE(s->get_aabb().position.is_equal_approx(Vector3(-0.08f, -0.08f, 0)));

	// Facing x, and flipped both ways.
	s->set_axis(Vector3::AXIS_X);
	s->set_flip_h(true);
	s->set_flip_v(true);
	flush_queue();
	const std::vector<QuadVertex> x = quad(s);
	const Vector3 x_corners[4] = { Vector3(0, 0.08f, 0.08f), Vector3(0, 0.08f, -0.08f), Vector3(0, -0.08f, -0.08f), Vector3(0, -0.08f, 0.08f) };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(x[i].position.is_equal_approx(x_corners[i]));
		// Flipping both ways gives each corner the UV of the one diagonally opposite, so vertex 0
		// gets (0.5, 1). The positions are not affected by the flips.
		EXPECT_TRUE(x[i].uv.is_equal_approx(uvs[(i + 2) % 4]));
		expect_bytes(x[i].normal, { 127, 0, 0, 0 });
		// The tangent runs along the top edge from vertex 0 to vertex 1, here from z = 0.08 to z =
		// -0.08.
		expect_bytes(x[i].tangent, { 0, 0, -127, 127 });
	}
}

TEST_F(Sprite3DTest, TheDrawnRectangleAndTheItemRectangleDiffer) {
	// Exact halves for the quad, integer halves for the item rectangle.
	Sprite3D *odd = sprite(texture(3, 3));
	// Half of 3 pixels is 1.5, hence 0.015, while the item rectangle below starts at 3 / 2 = 1 in
	// integers.
	EXPECT_TRUE(quad(odd)[3].position.is_equal_approx(Vector3(-0.015f, -0.015f, 0)));
	EXPECT_EQ(odd->get_item_rect(), Rect2(-1, -1, 3, 3));

	// A region with a grid: one cell drawn, the whole region as the item.
	Sprite3D *region = sprite(texture(128, 128));
	region->set_centered(false);
	region->set_region(true);
	region->set_region_rect(Rect2(0, 0, 64, 64));
	region->set_hframes(2);
	flush_queue();
	// Two columns cut the 64 x 64 region into cells of 32 x 64. Not being centred, the quad starts
	// at the origin, so its top right corner is (0.32, 0.64).
	EXPECT_TRUE(quad(region)[1].position.is_equal_approx(Vector3(0.32f, 0.64f, 0)));
	EXPECT_EQ(region->get_item_rect(), Rect2(0, 0, 64, 64));

	// An atlas: UVs address the cell inside the atlas image.
	Ref<AtlasTexture> atlas;
	atlas.instance();
	atlas->set_atlas(texture(100, 50));
	atlas->set_region(Rect2(50, 0, 50, 50));
	Sprite3D *in_atlas = sprite(atlas);
	const std::vector<QuadVertex> a = quad(in_atlas);
	ASSERT_EQ(a.size(), 4u);
	// The region starts at pixel 50 of 100, so u runs from 0.5 to 1. It is as high as the image,
	// so v runs from 0 to 1.
	EXPECT_TRUE(a[0].uv.is_equal_approx(Vector2(0.5f, 0)));
	EXPECT_TRUE(a[2].uv.is_equal_approx(Vector2(1, 1)));
	// Without its atlas it refuses, and the sprite shows nothing.
	const AABB kept = in_atlas->get_aabb();
	// Nothing is called on the sprite itself: the redraw has to follow from the change in its
	// texture.
	atlas->set_atlas(Ref<Texture>());
	flush_queue();
	EXPECT_FALSE(in_atlas->get_base().is_valid());
	// A draw that shows nothing leaves the bounds of the last good one in place.
	EXPECT_EQ(in_atlas->get_aabb(), kept);
}

TEST_F(Sprite3DTest, ADrawIsOneBatchOfCallsAndChangesCoalesce) {
	Ref<ImageTexture> tex = texture(8, 8);
	Sprite3D *s = sprite(tex);
	// The ids are taken before recording starts, so that looking them up cannot add to the
	// recorded calls.
	const std::string i = spy_rid(s->get_instance());
	const std::string mesh = spy_rid(s->get_base());
	record();
	s->set_offset(Vector2(1, 1));
	s->set_pixel_size(0.5f);
	EXPECT_TRUE(spy->calls.empty());
	flush_queue();
	// Cuts each recorded call at its opening parenthesis, leaving the names to compare in order.
	const std::vector<std::string> names = [&] {
		std::vector<std::string> n;
		for (const std::string &c : spy->calls) {
			n.push_back(c.substr(0, c.find('(')));
		}
		return n;
	}();
	// One list for two setters shows that they shared a redraw. The base is detached first and
	// attached again only after vertices and bounds are written, so a draw that gives up early
	// leaves the sprite without a base.
	EXPECT_EQ(names, std::vector<std::string>({ "instance_set_base", "mesh_surface_update_region", "mesh_set_custom_aabb", "instance_set_base", "material_get_shader", "material_set_shader", "material_set_param", "instance_set_surface_material" }));
	EXPECT_EQ(spy->calls[0], "instance_set_base(" + i + ", #0)");
	EXPECT_EQ(spy->calls[3], "instance_set_base(" + i + ", " + mesh + ")");
	EXPECT_EQ(errors.count(), 0u);

	// The same texture queues nothing; none leaves the sprite without a base.
	spy->clear();
	s->set_texture(tex);
	flush_queue();
	EXPECT_TRUE(spy->calls.empty());
	s->set_region_rect(Rect2(0, 0, 4, 4)); // the region is off
	flush_queue();
	EXPECT_TRUE(spy->calls.empty());
	s->set_texture(Ref<Texture>());
	flush_queue();
	EXPECT_FALSE(s->get_base().is_valid());
}

TEST_F(Sprite3DTest, FramesAreGuardedAndEveryGoodOneIsSignalled) {
	Sprite3D *s = sprite(texture(64, 32));
	LogNode *sink = add(root(), "sink");
	int changes = 0;
	sink->on_touch = [&](LogNode *, int) { changes++; };
	s->connect("frame_changed", sink, "touch", varray(0));
	s->set_hframes(4);
	s->set_vframes(2);
	// Frame 7 is the last of 4 x 2. Setting it again still signals, as equal values are not
	// filtered out.
	s->set_frame(7);
	s->set_frame(7);
	EXPECT_EQ(changes, 2);
	// Shrinking the grid to 2 x 2 does not clamp the frame: 7 stays, though setting it anew is now
	// refused.
	s->set_hframes(2);
	EXPECT_EQ(s->get_frame(), 7);
	errors.clear();
	s->set_frame(7);
	EXPECT_EQ(errors.last(), "Index p_frame = 7 is out of bounds (int64_t(vframes) * hframes = 4).");
	EXPECT_EQ(changes, 2);
	// Coordinates are truncated to column 1 and row 0, which gives 0 * 2 + 1 = 1.
	s->set_frame_coords(Vector2(1.9f, 0.2f));
	EXPECT_EQ(s->get_frame(), 1);
	s->set_vframes(0);
	EXPECT_EQ(errors.last(), "Condition \"p_amount < 1\" is true.");

	List<PropertyInfo> props;
	s->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "frame") {
			// The refused row count left the grid at 2 x 2, so the last frame is 3.
			EXPECT_EQ(E->get().hint_string, "0,3,1");
		}
	}

	errors.clear();
	s->set_axis(3);
	s->set_alpha_cut_mode(SpriteBase3D::AlphaCutMode(-1));
	s->set_billboard_mode(3);
	// An out-of-range flag reports an error and reads as false. With the three refused setters
	// above that makes four errors.
	EXPECT_FALSE(s->get_draw_flag(SpriteBase3D::DrawFlags(3)));
	EXPECT_EQ(errors.count(), 4u);
	EXPECT_EQ(s->get_axis(), int(Vector3::AXIS_Z));
}

TEST_F(Sprite3DTest, ColoursMultiplyDownSpriteChains) {
	Sprite3D *parent = sprite(texture(4, 4));
	Sprite3D *child = sprite(texture(4, 4), parent);
	parent->set_modulate(Color(1, 0, 0, 1));
	child->set_modulate(Color(1, 1, 1, 0.5f));
	child->set_opacity(0.5f);
	parent->set_opacity(0.1f); // its own alpha only
	flush_queue();
	const std::vector<QuadVertex> q = quad(child);
	ASSERT_EQ(q.size(), 4u);
	EXPECT_EQ(q[0].color[0], 255);
	EXPECT_EQ(q[0].color[1], 0);
	// The child's own 0.5 * 0.5 gives 0.25, and 63.75 becomes 63. Had the parent's opacity of 0.1
	// been passed down, this would be 6.
	EXPECT_EQ(q[0].color[3], 63); // 0.25 of 255, truncated

	// A change of the parent's colour redraws the child as well.
	record();
	parent->set_modulate(Color(0, 1, 0, 1));
	flush_queue();
	// One update for the parent and one for the child.
	EXPECT_EQ(spy->count("mesh_surface_update_region"), 2);
	EXPECT_EQ(quad(child)[0].color[1], 255);
}

TEST_F(Sprite3DTest, TheTriangleMeshIsKeptUntilTheNextChange) {
	Sprite3D *s = sprite(texture(10, 20));
	s->set_offset(Vector2(-5, -10));
	s->set_centered(false);
	flush_queue();
	const Ref<TriangleMesh> tm = s->generate_triangle_mesh();
	ASSERT_TRUE(tm.is_valid());
	EXPECT_EQ(s->generate_triangle_mesh(), tm);
	const PoolVector<Face3> faces = tm->get_faces();
	ASSERT_EQ(faces.size(), 2);
	// Uncentred with an offset of (-5, -10), the 10 x 20 quad spans x from -0.05 to 0.05 and y
	// from -0.1 to 0.1.
	EXPECT_TRUE(faces[0].vertex[0].is_equal_approx(Vector3(-0.05f, 0.1f, 0)));
	EXPECT_TRUE(faces[0].vertex[2].is_equal_approx(Vector3(0.05f, -0.1f, 0)));
	EXPECT_TRUE(faces[1].vertex[2].is_equal_approx(Vector3(-0.05f, -0.1f, 0)));
	s->set_flip_h(true);
	// There is no flush before this, so the cached mesh is dropped by the change itself and not by
	// the redraw. As tm still holds the old mesh, a new one cannot reuse its address and compare
	// equal by chance.
	EXPECT_NE(s->generate_triangle_mesh(), tm);

	Sprite3D *none = sprite(Ref<Texture>());
	EXPECT_EQ(none->get_item_rect(), Rect2(0, 0, 1, 1));
	Sprite3D *empty_region = sprite(texture(4, 4));
	empty_region->set_region(true);
	empty_region->set_region_rect(Rect2(0, 0, 0, 4));
	EXPECT_TRUE(empty_region->generate_triangle_mesh().is_null());
}

// ---- AnimatedSprite3D -----------------------------------------------------------

namespace {

class AnimatedSprite3DTest : public Sprite3DTest {
protected:
	Ref<SpriteFrames> frames;
	AnimatedSprite3D *anim = nullptr;

	void SetUp() override {
		Sprite3DTest::SetUp();
		frames.instance();
		// Four frames a second make a period of 0.25 s, on which the passes in the clock test are
		// built.
		frames->set_animation_speed("default", 4);
		for (int i = 0; i < 4; i++) {
			frames->add_frame("default", texture(33, 17));
		}
		anim = memnew(AnimatedSprite3D);
		anim->set_sprite_frames(frames);
		root()->add_child(anim);
	}
	void TearDown() override {
		// Drops the fixture's reference before the base tears down; as a member it would otherwise
		// last until the destructor.
		frames.unref();
		Sprite3DTest::TearDown();
	}
};

} // namespace

TEST_F(AnimatedSprite3DTest, TheClockStepsWholePeriods) {
	struct Case {
		std::vector<float> passes;
		int frame;
	};
	// 0.625 s holds two whole periods and leaves 0.125 s, hence frame 2. A pass of 1 s steps three
	// times and ends just as the fourth step falls due, so that step waits for the next pass.
	const Case cases[] = {
		{ { 0.625f }, 2 },
		{ { 0.25f }, 0 }, // the clock reaches 0 as the pass ends
		{ { 0.25f, 0.01f }, 1 },
		{ { 1.0f }, 3 },
		{ { 1.0f, 0.01f }, 0 }, // a looping animation wraps
	};
	for (const Case &c : cases) {
		// These three calls have to restart a full period. If the 0.125 s left by the first case
		// carried over, the second would end on frame 1.
		anim->stop();
		anim->set_frame(0);
		anim->play();
		for (float p : c.passes) {
			frame(p);
		}
		EXPECT_EQ(anim->get_frame(), c.frame) << c.passes.size();
	}

	// Without looping it stays on the last frame, still playing, silently.
	frames->set_animation_loop("default", false);
	LogNode *sink = add(root(), "sink");
	int changes = 0;
	sink->on_touch = [&](LogNode *, int) { changes++; };
	anim->connect("frame_changed", sink, "touch", varray(0));
	// The last case ended on frame 0, so this pass walks up to 3 and holds there. The clock's
	// steps emit no frame_changed, not even those that move the frame.
	frame(2);
	EXPECT_EQ(anim->get_frame(), 3);
	EXPECT_TRUE(anim->is_playing());
	EXPECT_EQ(changes, 0);

	// No speed, or a negative one a loaded set may carry: nothing steps.
	anim->set_frame(1);
	for (float speed : { 0.0f, -2.0f }) {
		// Stored the way a loaded set arrives; the setter refuses negatives.
		Array stored = frames->get("animations");
		Dictionary d = stored[0];
		d["speed"] = speed;
		stored[0] = d;
		frames->set("animations", stored);
		ASSERT_EQ(frames->get_animation_speed("default"), speed);
		// Drawing whatever the new set queued first means that the count below covers the clock
		// alone.
		flush_queue();
		record();
		frame(1);
		EXPECT_EQ(anim->get_frame(), 1) << speed;
		EXPECT_EQ(spy->count("mesh_surface_update_region"), 0) << speed;
	}
}

TEST_F(AnimatedSprite3DTest, FramesClampAndTheRectangleUsesIntegerHalves) {
	anim->set_frame(-5);
	// Out-of-range frames are clamped here, where Sprite3D refuses them with an error.
	EXPECT_EQ(anim->get_frame(), 0);
	anim->set_frame(99);
	EXPECT_EQ(anim->get_frame(), 3);
	EXPECT_EQ(anim->get_item_rect(), Rect2(-16, -8, 33, 17));
	MessageQueue::get_singleton()->flush();
	const std::vector<QuadVertex> q = quad(anim);
	ASSERT_EQ(q.size(), 4u);
	// The quad uses integer halves too: 33 / 2 = 16 gives -0.16, where exact halves would give
	// -0.165.
	EXPECT_TRUE(q[3].position.is_equal_approx(Vector3(-0.16f, -0.08f, 0)));
	// The sign byte is the opposite of the one Sprite3D writes.
	expect_bytes(q[0].tangent, { 127, 0, 0, -127 });

	// The set shrinking below the frame clamps it with a signal.
	LogNode *sink = add(root(), "sink");
	int changes = 0;
	sink->on_touch = [&](LogNode *, int) { changes++; };
	anim->connect("frame_changed", sink, "touch", varray(0));
	frames->remove_frame("default", 3);
	// Three frames are left, so the last index is 2.
	EXPECT_EQ(anim->get_frame(), 2);
	EXPECT_EQ(changes, 1);

	// The hint lists the animations sorted, the current one first when the
	// set lacks it.
	frames->add_animation("walk");
	frames->add_animation("idle");
	frames->remove_animation("default");
	// A name the set lacks is accepted and kept as the current animation.
	anim->set_animation("run");
	List<PropertyInfo> props;
	anim->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "animation") {
			EXPECT_EQ(E->get().hint_string, "run,idle,walk");
		}
	}

	anim->set_sprite_frames(Ref<SpriteFrames>());
	EXPECT_EQ(anim->get_frame(), 0);
	EXPECT_EQ(anim->get_item_rect(), Rect2(0, 0, 1, 1));
	anim->set_frame(2);
	// Without a set there is no frame to choose, so the call leaves 0.
	EXPECT_EQ(anim->get_frame(), 0);
}

} // namespace QV_TEST_UNIT
