// The textures that show other textures: ProxyTexture and AnimatedTexture
// (proxy links, frame timing, guards, refused loops), LargeTexture (pieces
// drawn scaled and clipped, stored form) and MeshTexture (the mesh command
// and its transform).

#include "scene/resources/mesh.h"
#include "scene/resources/texture_animated.h"
#include "scene/resources/texture_atlas.h"
#include "scene/resources/texture_large.h"
#include "scene/resources/texture_mesh.h"
#include "scene/resources/texture_proxy.h"
#include "tests/scene/resources/texture_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class ForwardingTextures : public TextureFixture {
protected:
	Vector<RID> rids; // freed at the end

	Ref<ProbeTexture> probe(int p_w, int p_h) {
		Ref<ProbeTexture> t;
		t.instance();
		t->width = p_w;
		t->height = p_h;
		t->rid = server->texture_create();
		rids.push_back(t->rid);
		return t;
	}
	void TearDown() override {
		for (int i = 0; i < rids.size(); i++) {
			server->free(rids[i]);
		}
		TextureFixture::TearDown();
	}
};

TEST_F(ForwardingTextures, ProxyShowsItsBase) {
	Ref<ProxyTexture> proxy;
	proxy.instance();
	EXPECT_EQ(proxy->get_size(), Vector2(1, 1));
	EXPECT_EQ(proxy->get_flags(), 0u);
	EXPECT_FALSE(proxy->has_alpha());

	Ref<ProbeTexture> base = probe(64, 32);
	base->flags = 5;
	proxy->set_base(base);
	EXPECT_EQ(proxy->get_size(), Vector2(64, 32));
	EXPECT_EQ(proxy->get_flags(), 5u);
	EXPECT_TRUE(proxy->has_alpha());
	EXPECT_EQ(links().proxy_of(proxy->get_rid()), base->rid);
	proxy->draw(item, Vector2());
	EXPECT_EQ(last_rect()->texture, proxy->get_rid()); // the server resolves the link
	EXPECT_EQ(last_rect()->rect, Rect2(0, 0, 64, 32));

	ErrorCapture errors;
	proxy->set_base(proxy);
	EXPECT_EQ(errors.last(), "Condition \"p_texture == this\" is true.");
	EXPECT_EQ(proxy->get_base(), Ref<Texture>(base));
	// A loop through another proxy is refused too.
	Ref<ProxyTexture> outer;
	outer.instance();
	outer->set_base(proxy);
	errors.clear();
	proxy->set_base(outer);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(proxy->get_base(), Ref<Texture>(base));

	proxy->set_base(Ref<Texture>());
	EXPECT_FALSE(links().proxy_of(proxy->get_rid()).is_valid());
}

class AnimatedTextureTest : public ForwardingTextures {
protected:
	Ref<AnimatedTexture> anim;
	Ref<ProbeTexture> frame_textures[3];

	void SetUp() override {
		ForwardingTextures::SetUp();
		anim.instance();
		for (int i = 0; i < 3; i++) {
			frame_textures[i] = probe(10 + i, 20 + i);
		}
	}
	void TearDown() override {
		anim.unref();
		ForwardingTextures::TearDown();
	}
	void frames(int p_count) {
		anim->set_frames(p_count);
		for (int i = 0; i < p_count && i < 3; i++) {
			anim->set_frame_texture(i, frame_textures[i]);
		}
	}
	// One update at p_seconds after the first (which only reads the clock).
	void update_after(double p_seconds) { anim->_update_proxy_at(1000000 + uint64_t(p_seconds * 1000000.0)); }
};

TEST_F(AnimatedTextureTest, Defaults) {
	EXPECT_EQ(anim->get_frames(), 1);
	EXPECT_EQ(anim->get_current_frame(), 0);
	EXPECT_FLOAT_EQ(anim->get_fps(), 4.0f);
	EXPECT_FALSE(anim->get_pause());
	EXPECT_FALSE(anim->get_oneshot());
	EXPECT_EQ(anim->get_size(), Vector2(1, 1));
	EXPECT_FALSE(anim->has_alpha());
	EXPECT_EQ(anim->get_flags(), 0u);
	EXPECT_TRUE(anim->is_pixel_opaque(0, 0));
	EXPECT_TRUE(anim->get_data().is_null());
	EXPECT_TRUE(links().redraw_marked.has(anim->get_rid()));
	EXPECT_EQ(ClassDB::get_integer_constant("AnimatedTexture", "MAX_FRAMES"), 256);
}

TEST_F(AnimatedTextureTest, Guards) {
	ErrorCapture errors;
	const struct {
		std::function<void()> call;
		const char *report;
	} cases[] = {
		{ [&] { anim->set_frames(0); }, "Condition \"p_frames < 1 || p_frames > MAX_FRAMES\" is true." },
		{ [&] { anim->set_frames(257); }, "Condition \"p_frames < 1 || p_frames > MAX_FRAMES\" is true." },
		{ [&] { anim->set_fps(1000); }, "Condition \"p_fps < 0 || p_fps >= 1000\" is true." },
		{ [&] { anim->set_fps(-0.5); }, "Condition \"p_fps < 0 || p_fps >= 1000\" is true." },
		{ [&] { anim->set_current_frame(1); }, "Condition \"p_frame < 0 || p_frame >= frame_count\" is true." },
		{ [&] { anim->set_frame_texture(0, anim); }, "Condition \"p_texture == this\" is true." },
		{ [&] { anim->get_frame_texture(256); }, "Index p_frame = 256 is out of bounds (MAX_FRAMES = 256)." },
		{ [&] { anim->get_frame_delay(-1); }, "Index p_frame = -1 is out of bounds (MAX_FRAMES = 256)." },
	};
	for (const auto &c : cases) {
		errors.clear();
		c.call();
		EXPECT_EQ(errors.last(), c.report);
	}
	EXPECT_EQ(anim->get_frames(), 1);
	EXPECT_FLOAT_EQ(anim->get_fps(), 4.0f);
	anim->set_frames(256);
	anim->set_fps(999.9f);
	anim->set_fps(0);
	EXPECT_EQ(anim->get_frames(), 256);
	EXPECT_EQ(errors.count(), 1u);

	// A frame that shows this texture through a proxy would loop.
	Ref<ProxyTexture> proxy;
	proxy.instance();
	proxy->set_base(anim);
	errors.clear();
	anim->set_frame_texture(3, proxy);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(anim->get_frame_texture(3).is_null());
}

TEST_F(AnimatedTextureTest, FrameSteps) {
	const struct {
		int frames;
		bool oneshot;
		double elapsed;
		int frame; // where the update ends
		float left; // seconds still accumulated
	} cases[] = {
		{ 2, false, 0.6, 0, 0.1f }, // 0 -> 1 -> 0: two steps, the limit
		{ 3, false, 0.6, 2, 0.1f },
		{ 2, true, 0.6, 1, 0.1f },
		{ 2, false, 0.25, 0, 0.25f }, // exactly one frame's time: not strictly more
	};
	for (const auto &c : cases) {
		anim.instance();
		frames(c.frames);
		anim->set_oneshot(c.oneshot);
		anim->_update_proxy_at(1000000); // records the clock only
		EXPECT_EQ(anim->get_current_frame(), 0);
		update_after(c.elapsed);
		EXPECT_EQ(anim->get_current_frame(), c.frame) << c.frames << " " << c.elapsed;
		EXPECT_EQ(links().proxy_of(anim->get_rid()), frame_textures[c.frame]->rid);
		EXPECT_EQ(anim->get_size(), frame_textures[c.frame]->get_size());
		// What is left shows in the next step: one more frame's worth advances once.
		update_after(c.elapsed + 0.25 - c.left + 0.01);
		EXPECT_EQ(anim->get_current_frame(), c.oneshot ? c.frames - 1 : (c.frame + 1) % c.frames);
	}
}

TEST_F(AnimatedTextureTest, PauseAccumulatesAndDrainsInBoundedSteps) {
	anim->set_frames(5);
	anim->set_frame_texture(0, frame_textures[0]);
	anim->set_pause(true);
	anim->_update_proxy_at(1000000);
	update_after(10);
	EXPECT_EQ(anim->get_current_frame(), 0);
	anim->set_pause(false);
	// 10 s at 0.25 s a frame: each update takes its 5 steps and ends where it began.
	update_after(10);
	EXPECT_EQ(anim->get_current_frame(), 0);
	for (int i = 0; i < 7; i++) {
		update_after(10);
	}
	// 39 steps: the last 0.25 s is not more than a frame's time.
	EXPECT_EQ(anim->get_current_frame(), 4);
	update_after(10.3);
	EXPECT_EQ(anim->get_current_frame(), 1);

	// Lowering the count below the current frame: the getters read that frame,
	// the next step wraps.
	anim->set_frames(3);
	anim->set_current_frame(2);
	anim->set_frames(2);
	EXPECT_EQ(anim->get_current_frame(), 2);
	update_after(10.3 + 0.26);
	EXPECT_EQ(anim->get_current_frame(), 0);
}

TEST_F(AnimatedTextureTest, FrameWithoutTextureKeepsTheLinkAndPreDrawUpdates) {
	frames(2);
	anim->set_frame_texture(1, Ref<Texture>());
	anim->_update_proxy_at(1000000);
	EXPECT_EQ(links().proxy_of(anim->get_rid()), frame_textures[0]->rid);
	update_after(0.3);
	EXPECT_EQ(anim->get_current_frame(), 1);
	EXPECT_EQ(links().proxy_of(anim->get_rid()), frame_textures[0]->rid);

	// The server's pre-draw signal runs the update.
	Ref<AnimatedTexture> fresh;
	fresh.instance();
	fresh->set_frame_texture(0, frame_textures[2]);
	server->emit_signal("frame_pre_draw");
	EXPECT_EQ(links().proxy_of(fresh->get_rid()), frame_textures[2]->rid);
}

TEST_F(AnimatedTextureTest, UnusedFramesAreNotStored) {
	anim->set_frames(3);
	List<PropertyInfo> props;
	anim->get_property_list(&props);
	int stored = 0;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const String name = e->get().name;
		if (name == "frame_2/texture" || name == "frame_2/delay_sec") {
			EXPECT_EQ(e->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT | (1 << 20)));
		}
		if (name == "frame_3/texture" || name == "frame_255/delay_sec") {
			EXPECT_EQ(e->get().usage, 0u);
		}
		stored += name.begins_with("frame_") && e->get().usage != 0;
	}
	EXPECT_EQ(stored, 6);
	anim->set("frame_1/delay_sec", 0.5);
	EXPECT_FLOAT_EQ(anim->get_frame_delay(1), 0.5f);
}

TEST_F(ForwardingTextures, LargeTexturePiecesAndStoredForm) {
	Ref<LargeTexture> large;
	large.instance();
	EXPECT_EQ(large->get_size(), Vector2(0, 0));
	EXPECT_EQ(large->get_flags(), 0u);
	EXPECT_FALSE(large->has_alpha());
	EXPECT_TRUE(large->is_pixel_opaque(3, 3));
	EXPECT_EQ(Array(large->get("_data")).size(), 1);

	Ref<ProbeTexture> a = probe(64, 64);
	Ref<ProbeTexture> b = probe(64, 64);
	a->flags = 1;
	b->flags = 2;
	Array data;
	data.push_back(Vector2(0, 0));
	data.push_back(a);
	data.push_back(Vector2(64, 0));
	data.push_back(b);
	data.push_back(Vector2(128, 64));
	large->set("_data", data);
	EXPECT_EQ(large->get_piece_count(), 2);
	EXPECT_EQ(large->get_size(), Vector2(128, 64));
	const Array stored = large->get("_data");
	ASSERT_EQ(stored.size(), data.size());
	for (int i = 0; i < data.size(); i++) {
		EXPECT_TRUE(stored[i] == data[i]) << i;
	}
	EXPECT_EQ(large->get_flags(), 1u); // the first piece's alone

	// Drawing stretched: each piece scaled to its place.
	large->draw_rect(item, Rect2(10, 10, 256, 128), true);
	ASSERT_EQ(command_count(), 2);
	const Item::CommandRect *first = static_cast<const Item::CommandRect *>(canvas_item()->commands[0]);
	EXPECT_EQ(first->rect, Rect2(10, 10, 128, 128));
	EXPECT_EQ(last_rect()->rect, Rect2(138, 10, 128, 128));
	EXPECT_FALSE(last_rect()->flags & Item::FLAG_TILE);
	clear_commands();
	// A region across both pieces: each draws its part, without clip UV.
	large->draw_rect_region(item, Rect2(0, 0, 64, 64), Rect2(32, 0, 64, 64));
	ASSERT_EQ(command_count(), 2);
	first = static_cast<const Item::CommandRect *>(canvas_item()->commands[0]);
	EXPECT_EQ(first->source, Rect2(32, 0, 32, 64));
	EXPECT_EQ(first->rect, Rect2(0, 0, 32, 64));
	EXPECT_EQ(last_rect()->source, Rect2(0, 0, 32, 64));
	EXPECT_EQ(last_rect()->rect, Rect2(32, 0, 32, 64));
	EXPECT_FALSE(last_rect()->flags & Item::FLAG_CLIP_UV);
	clear_commands();
	large->draw_rect_region(item, Rect2(0, 0, 64, 64), Rect2(64, 0, 0, 64));
	large->draw_rect_region(item, Rect2(0, 0, 64, 64), Rect2(128, 0, 64, 64)); // touches b's edge only
	EXPECT_EQ(command_count(), 0);

	// Opacity: the first piece under the point answers, in its own pixels.
	large->set_piece_offset(1, Vector2(32, 0));
	large->is_pixel_opaque(40, 10);
	large->is_pixel_opaque(64, 10);
	ASSERT_EQ(a->queried.size(), 1);
	EXPECT_EQ(a->queried[0], Point2i(40, 10));
	ASSERT_EQ(b->queried.size(), 1);
	EXPECT_EQ(b->queried[0], Point2i(32, 10));

	// Bad stored forms change nothing; a bad pair is dropped, later pairs stay.
	ErrorCapture errors;
	Array even;
	even.push_back(Vector2());
	even.push_back(a);
	large->set("_data", even);
	EXPECT_EQ(errors.last(), "Condition \"!(p_array.size() & 1)\" is true.");
	EXPECT_EQ(large->get_piece_count(), 2);
	data[1] = 5;
	errors.clear();
	large->set("_data", data);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"p_texture.is_null()\" is true. Returned: -1");
	ASSERT_EQ(large->get_piece_count(), 1);
	EXPECT_EQ(large->get_piece_texture(0), Ref<Texture>(b));

	// A piece that is, or leads back to, the large texture is refused.
	EXPECT_EQ(large->add_piece(Vector2(), large), -1);
	Ref<ProxyTexture> proxy;
	proxy.instance();
	proxy->set_base(large);
	EXPECT_EQ(large->add_piece(Vector2(), proxy), -1);
	large->clear();
	EXPECT_EQ(large->get_size(), Vector2(0, 0));
	EXPECT_EQ(large->add_piece(Vector2(), a), 0);
	EXPECT_EQ(large->add_piece(Vector2(), b), 1);
	large->draw(item, Vector2(5, 5));
	EXPECT_EQ(command_count(), 2); // drawn at their size without a declared one
	large->draw_rect(item, Rect2(0, 0, 10, 10), false);
	EXPECT_EQ(command_count(), 2);
}

class TestMesh : public ArrayMesh {
	QVCLASS(TestMesh, ArrayMesh);

public:
	RID rid;
	RID get_rid() const override { return rid; }
};

TEST_F(ForwardingTextures, MeshTextureDrawsTheMeshScaled) {
	Ref<MeshTexture> t;
	t.instance();
	EXPECT_EQ(t->get_size(), Vector2(0, 0));
	EXPECT_EQ(t->get_flags(), 0u);
	EXPECT_FALSE(t->get_rid().is_valid());
	t->set_image_size(Vector2(10.9, -3.7));
	EXPECT_EQ(t->get_image_size(), Vector2(10, -3));
	t->set_flags(7);
	EXPECT_EQ(t->get_flags(), 0u);

	Ref<TestMesh> mesh;
	mesh.instance();
	mesh->rid = server->mesh_create();
	rids.push_back(mesh->rid);
	Ref<ProbeTexture> base = probe(8, 8);
	t->set_mesh(mesh);
	t->draw(item, Vector2());
	EXPECT_EQ(command_count(), 0); // no base texture yet
	t->set_base_texture(base);
	t->set_image_size(Vector2(64, 32));

	const struct {
		Rect2 rect;
		bool transpose;
		Transform2D xform;
	} cases[] = {
		{ Rect2(10, 20, 128, 96), false, Transform2D(2, 0, 0, 3, 10, 20) },
		{ Rect2(10, 20, 128, 96), true, Transform2D(3, 0, 0, 2, 10, 20) },
		{ Rect2(10, 20, -128, 64), false, Transform2D(-2, 0, 0, 2, 74, 20) },
	};
	for (const auto &c : cases) {
		clear_commands();
		t->draw_rect(item, c.rect, false, Color(1, 0, 0), c.transpose);
		t->draw_rect_region(item, c.rect, Rect2(1, 2, 3, 4), Color(1, 0, 0), c.transpose);
		ASSERT_EQ(command_count(), 2);
		for (int i = 0; i < 2; i++) {
			const Item::Command *cmd = canvas_item()->commands[i];
			ASSERT_EQ(cmd->type, Item::Command::TYPE_MESH);
			const Item::CommandMesh *m = static_cast<const Item::CommandMesh *>(cmd);
			EXPECT_EQ(m->transform, c.xform);
			EXPECT_EQ(m->mesh, mesh->rid);
			EXPECT_EQ(m->texture, base->rid);
			EXPECT_EQ(m->modulate, Color(1, 0, 0));
		}
	}

	// A base that shows this texture is taken, either way round, without a
	// report: only the base's handle is drawn, so no query loops through it.
	Ref<AtlasTexture> shows_it;
	shows_it.instance();
	ErrorCapture errors;
	t->set_base_texture(shows_it);
	shows_it->set_atlas(t);
	EXPECT_EQ(shows_it->get_atlas(), Ref<Texture>(t));
	Ref<AtlasTexture> shown_first;
	shown_first.instance();
	shown_first->set_atlas(t);
	t->set_base_texture(shown_first);
	EXPECT_EQ(t->get_base_texture(), Ref<Texture>(shown_first));
	EXPECT_EQ(errors.count(), 0u);
	clear_commands();
	t->draw(item, Vector2(1, 2));
	EXPECT_EQ(command_count(), 1);
	shows_it->set_atlas(Ref<Texture>()); // the textures no longer hold each other
	t->set_base_texture(Ref<Texture>());
}

} // namespace

} // namespace QV_TEST_UNIT
