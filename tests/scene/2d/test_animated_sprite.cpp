// SpriteFrames: the animation list, its guards and the stored "animations"
// form (loading skips malformed entries, converts frames and flags);
// AnimatedSprite: exact frame timing across idle steps, loop and end
// signals, the bounded step for extreme stored speeds, and the drawn frame.

#include "scene/2d/animated_sprite.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

// Plays one sprite in the tree and logs its two signals by name, in the order they are emitted, so
// a test can check both how many advances a step made and what each one signalled.
class AnimatedSpriteTest : public Canvas2DFixture {
protected:
	AnimatedSprite *sprite = nullptr;
	Ref<SpriteFrames> frames;
	std::vector<std::string> signals;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		frames.instance();
		sprite = memnew(AnimatedSprite);
		root()->add_child(sprite);
		LogNode *sink = add(root(), "sink");
		// Both signals reach the same method; the argument bound at connect, 0 or 1, tells them
		// apart.
		sink->on_touch = [this](LogNode *, int p_which) { signals.push_back(p_which ? "finished" : "frame"); };
		sprite->connect("frame_changed", sink, "touch", varray(0));
		sprite->connect("animation_finished", sink, "touch", varray(1));
	}
	void add_frames(const StringName &p_anim, int p_count, float p_fps, bool p_loop) {
		// A new SpriteFrames already holds "default", and adding a name twice is an error, so only
		// other names are created here. Calling this again for the same animation appends frames.
		if (!frames->has_animation(p_anim)) {
			frames->add_animation(p_anim);
		}
		for (int i = 0; i < p_count; i++) {
			// The odd 5 x 3 size makes centring fall on half pixels, which the drawing test relies
			// on.
			frames->add_frame(p_anim, texture(5, 3));
		}
		frames->set_animation_speed(p_anim, p_fps);
		frames->set_animation_loop(p_anim, p_loop);
	}
	void step(float p_seconds) {
		// Cleared first, so the log holds the signals of the latest step only.
		signals.clear();
		tree->idle(p_seconds);
	}
};

// A frame texture reporting a size no int holds, drawn through another's handle.
class FarTexture : public SizedTexture {
	QVCLASS(FarTexture, SizedTexture);

public:
	// Must be set before the texture is drawn, since get_rid() reads through it.
	Ref<SizedTexture> shown;
	Size2 get_size() const override { return Size2(1e30f, 3); }
	RID get_rid() const override { return shown->get_rid(); }
};

} // namespace

TEST_F(AnimatedSpriteTest, SpriteFramesNamesGuardsAndNormalCompanions) {
	EXPECT_EQ(frames->get_animation_names().size(), 1);
	EXPECT_EQ(frames->get_animation_speed("default"), 5.0f);
	frames->add_animation("jump");
	frames->add_animation("Walk");
	const Vector<String> names = frames->get_animation_names();
	ASSERT_EQ(names.size(), 3);
	// Names come back sorted by character code, not by insertion: 'W' (87) precedes 'd' (100).
	EXPECT_EQ(names[0], "Walk");
	EXPECT_EQ(names[1], "default");
	EXPECT_EQ(names[2], "jump");

	frames->add_animation("jump");
	EXPECT_EQ(errors.last(), "Condition \"animations.has(p_anim)\" is true.");
	// Renaming to the same name is refused as well, because the name is already taken by the
	// animation itself.
	frames->rename_animation("jump", "jump");
	EXPECT_EQ(errors.last(), "Condition \"animations.has(p_next)\" is true.");
	// Both arguments are bad here; the negative speed is the one reported.
	frames->set_animation_speed("missing", -1);
	EXPECT_EQ(errors.last(), "Condition \"p_fps < 0\" is true.");
	EXPECT_EQ(frames->get_frame("default", 0), Ref<Texture>());
	EXPECT_EQ(frames->get_frame("default", -1), Ref<Texture>());
	EXPECT_EQ(errors.last(), "Condition \"p_idx < 0\" is true. Returned: Ref<Texture>()");

	Ref<SizedTexture> a = texture(1, 1), b = texture(1, 1);
	frames->add_animation("walk");
	frames->add_animation("walk_normal");
	frames->add_frame("walk_normal", a);
	frames->add_frame("walk_normal", b);
	// The companion is found by the "_normal" suffix and shares the frame index. "walk" has no
	// frames of its own yet, and an index past the companion's end gives a null texture.
	EXPECT_EQ(frames->get_normal_frame("walk", 1), Ref<Texture>(b));
	EXPECT_EQ(frames->get_normal_frame("walk", 2), Ref<Texture>());
	frames->add_frame("walk", b);
	// Position 0 inserts ahead of the frame already there, so the order becomes a, b.
	frames->add_frame("walk", a, 0);
	EXPECT_EQ(frames->get_frame("walk", 0), Ref<Texture>(a));
}

TEST_F(AnimatedSpriteTest, StoredAnimationsRoundTripAndMalformedEntriesAreSkipped) {
	Ref<SizedTexture> t = texture(1, 1);
	frames->add_frame("default", t);
	frames->add_frame("default", Ref<Texture>());
	frames->set_animation_loop("default", false);
	const Array stored = frames->get("animations");
	ASSERT_EQ(stored.size(), 1);
	const Dictionary d = stored[0];
	EXPECT_EQ(String(d["name"]), "default");
	EXPECT_EQ(float(d["speed"]), 5.0f);
	EXPECT_EQ(bool(d["loop"]), false);
	EXPECT_EQ(Array(d["frames"]).size(), 2);

	Array input;
	Dictionary good;
	good["name"] = "walk";
	// The stored form takes a negative speed that set_animation_speed() refuses; it is read back
	// unchanged below.
	good["speed"] = -2.0;
	good["loop"] = "yes";
	Array good_frames;
	good_frames.push_back(t);
	good_frames.push_back(7);
	good["frames"] = good_frames;
	Dictionary no_loop;
	no_loop["name"] = "run";
	no_loop["speed"] = 1;
	no_loop["frames"] = Array();
	// The incomplete entry goes first, so finding "walk" afterwards proves that loading carries on
	// past a skipped one.
	input.push_back(no_loop);
	input.push_back(good);
	// A number converts to an empty dictionary, so it fails on the missing "name".
	input.push_back(12);
	frames->set("animations", input);
	EXPECT_TRUE(errors.has("Condition \"!d.has(\"loop\")\" is true. Continuing."));
	EXPECT_TRUE(errors.has("Condition \"!d.has(\"name\")\" is true. Continuing."));
	// Loading replaces the whole list: even "default" goes when the input does not name it.
	EXPECT_FALSE(frames->has_animation("default"));
	EXPECT_FALSE(frames->has_animation("run"));
	EXPECT_EQ(frames->get_animation_speed("walk"), -2.0f);
	EXPECT_TRUE(frames->get_animation_loop("walk"));
	EXPECT_EQ(frames->get_frame_count("walk"), 2);
	EXPECT_EQ(frames->get_frame("walk", 1), Ref<Texture>()); // a number is an empty frame

	// Setting "frames" leaves "default" as the only animation, filled with the given array. The
	// property is write-only in effect: it reads back empty.
	frames->set("frames", good_frames);
	EXPECT_EQ(frames->get_animation_names().size(), 1);
	EXPECT_EQ(frames->get_frame_count("default"), 2);
	EXPECT_EQ(Array(frames->get("frames")).size(), 0);
}

TEST_F(AnimatedSpriteTest, FramesAdvanceExactlyAndNonLoopingEndsSignalOnce) {
	add_frames("default", 3, 10, false);
	sprite->set_sprite_frames(frames);
	sprite->play();
	// A frame that ends exactly with a step advances at the next step; half
	// a frame ahead of the boundaries, each step crosses exactly one.
	step(0.05f);
	EXPECT_EQ(sprite->get_frame(), 0);
	step(0.1f);
	EXPECT_EQ(sprite->get_frame(), 1);
	step(0.1f);
	EXPECT_EQ(sprite->get_frame(), 2);
	step(0.1f);
	// The last frame's time has run out. "finished" is sent this once, while "frame" is sent again
	// for every further frame time although the frame stays at 2 and the sprite still counts as
	// playing.
	EXPECT_EQ(signals, (std::vector<std::string>{ "finished", "frame" }));
	step(0.1f);
	EXPECT_EQ(signals, (std::vector<std::string>{ "frame" }));
	EXPECT_TRUE(sprite->is_playing());

	frames->set_animation_loop("default", true);
	sprite->set_frame(0);
	step(0.3f);
	EXPECT_EQ(sprite->get_frame(), 0);
	// Three advances fit in 0.3 s: to 1, to 2, then round to 0. On the wrap, "finished" comes
	// before the frame signal.
	EXPECT_EQ(signals, (std::vector<std::string>{ "frame", "frame", "finished", "frame" }));
}

TEST_F(AnimatedSpriteTest, OneLongStepAdvancesSeveralFramesAndSpeedScaleKeepsTimeSpent) {
	add_frames("default", 5, 10, false);
	sprite->set_sprite_frames(frames);
	sprite->play();
	step(0.35f);
	// Advances fall at 0.1, 0.2 and 0.3 s, leaving 0.05 s spent on frame 3.
	EXPECT_EQ(sprite->get_frame(), 3);
	EXPECT_EQ(signals.size(), 3u);

	sprite->set_frame(0);
	step(0.05f);
	sprite->set_speed_scale(2); // 0.05 s spent of a new 0.05 s frame
	step(0.001f);
	EXPECT_EQ(sprite->get_frame(), 1);
	// A negative scale is clamped to 0, which holds the frame however long the step.
	sprite->set_speed_scale(-1);
	EXPECT_EQ(sprite->get_speed_scale(), 0);
	step(1);
	EXPECT_EQ(sprite->get_frame(), 1);

	// The second argument plays backwards, so the next step goes from frame 1 down to 0.
	sprite->play("", true);
	sprite->set_speed_scale(1);
	step(0.1f);
	EXPECT_EQ(sprite->get_frame(), 0);
}

// A handler inside a step: one that sets the speed to 0 holds the
// animation at once; one that removes the animation ends the step, whose
// rest still counts against the frame it showed.
TEST_F(AnimatedSpriteTest, AHandlerThatHoldsOrRemovesTheAnimationEndsTheStep) {
	add_frames("default", 3, 10, true);
	sprite->set_sprite_frames(frames);
	sprite->play();
	LogNode *hold = add(root(), "hold");
	hold->on_touch = [this](LogNode *, int) { sprite->set_speed_scale(0); };
	sprite->connect("frame_changed", hold, "touch", varray(0));
	step(0.35f); // time for three advances
	EXPECT_EQ(signals.size(), 1u);
	sprite->disconnect("frame_changed", hold, "touch");

	sprite->set_speed_scale(1);
	sprite->set_frame(0);
	LogNode *drop = add(root(), "drop");
	drop->on_touch = [this](LogNode *, int) {
		// Frame 0 comes up only at the third advance, so the first two pass untouched.
		if (sprite->get_frame() == 0) {
			frames->remove_animation("default");
		}
	};
	sprite->connect("frame_changed", drop, "touch", varray(0));
	step(0.325f); // advances at 0.1, 0.2 and 0.3 (back to frame 0, removed); 0.025 s of it spent
	EXPECT_EQ(signals, (std::vector<std::string>{ "frame", "frame", "finished", "frame" }));
	sprite->disconnect("frame_changed", drop, "touch");
	// Puts the removed animation back. The sprite was never stopped, so it resumes without play()
	// and keeps the 0.025 s already spent.
	add_frames("default", 3, 10, true);
	// 0.025 + 0.07 = 0.095 s, just short of the 0.1 s frame, so nothing is sent.
	step(0.07f);
	EXPECT_TRUE(signals.empty());
	step(0.01f); // 0.025 + 0.07 + 0.01 passes the frame's 0.1 s
	EXPECT_EQ(signals.size(), 1u);
}

TEST_F(AnimatedSpriteTest, ExtremeStoredSpeedsKeepTheIdleStepBounded) {
	for (double speed : { 1e30, -5.0, double(INFINITY), double(NAN) }) {
		Array input;
		Dictionary d;
		d["name"] = "default";
		d["speed"] = speed;
		d["loop"] = true;
		Array list;
		list.push_back(texture(1, 1));
		list.push_back(texture(1, 1));
		d["frames"] = list;
		input.push_back(d);
		Ref<SpriteFrames> odd;
		odd.instance();
		// The stored form is used because it lets through speeds that the setter's guard would
		// reject.
		odd->set("animations", input);
		sprite->set_sprite_frames(odd);
		sprite->play();
		step(1000);
		// With two looping frames, every two advances send three signals. The limit of 196608
		// signals therefore allows 131072 advances, where 1e30 frames a second over 1000 s would
		// never end.
		EXPECT_LE(signals.size(), 3u * 65536) << speed;
		sprite->stop();
	}
	// A fast but ordinary speed takes every frame its step holds: 0.1 s at
	// 100000 frames a second is some ten thousand advances.
	add_frames("fast", 3, 100000, true);
	sprite->set_sprite_frames(frames);
	sprite->play("fast");
	step(0.1f);
	// Only this second step is counted, since step() clears the log.
	step(0.1f);
	size_t advanced = 0;
	for (const std::string &s : signals) {
		// "finished" is left out: with three frames it would add about a third to the count.
		advanced += s == "frame";
	}
	EXPECT_GT(advanced, 9900u);
	EXPECT_LT(advanced, 10100u);
}

TEST_F(AnimatedSpriteTest, DrawsTheFrameWithIntegerCentringAndTheNormalMap) {
	add_frames("default", 1, 5, true);
	frames->add_animation("default_normal");
	Ref<SizedTexture> normal = texture(5, 3);
	frames->add_frame("default_normal", normal);
	sprite->set_sprite_frames(frames);
	// Runs the redraw that records the sprite's commands; they are read from the server item
	// afterwards.
	frame();
	ASSERT_EQ(command_count(sprite), 1);
	const Item::CommandRect *r = command<Item::CommandRect>(sprite, 0);
	// Half the size is taken in whole pixels when drawing, 5 / 2 = 2 and 3 / 2 = 1, while the
	// anchorable rect below keeps the exact halves.
	EXPECT_EQ(r->rect, Rect2(-2, -1, 5, 3));
	EXPECT_EQ(r->normal_map, normal->rid);
	EXPECT_EQ(sprite->get_anchorable_rect(), Rect2(-2.5, -1.5, 5, 3));

	sprite->set_animation("missing");
	EXPECT_EQ(errors.last(), "Condition \"frames->get_animation_names().find(p_animation) == -1\" is true.");
	// Never added to the tree, so it has to be deleted by hand.
	AnimatedSprite *bare = memnew(AnimatedSprite);
	bare->set_animation("default");
	EXPECT_EQ(errors.last(), "Condition \"frames == __null\" is true.");
	memdelete(bare);
	List<PropertyInfo> props;
	frames->add_animation("walk");
	frames->add_animation("idle");
	sprite->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name == "animation") {
			// The hint lists the names sorted, although "walk" was added before "idle".
			EXPECT_EQ(e->get().hint_string, "default,default_normal,idle,walk");
		}
	}
}

TEST_F(AnimatedSpriteTest, AFrameSizeNoIntHoldsDrawsAtTheNearestLimit) {
	Ref<FarTexture> far;
	far.instance();
	far->shown = texture(5, 3);
	frames->add_frame("default", far);
	// Without centring, the position does not depend on the huge width.
	sprite->set_centered(false);
	sprite->set_sprite_frames(frames);
	frame();
	ASSERT_EQ(command_count(sprite), 1);
	const Item::CommandRect *r = command<Item::CommandRect>(sprite, 0);
	// The drawn width stops at INT32_MAX, which as a float is 2147483648; the source rect checked
	// last keeps the full 1e30.
	EXPECT_EQ(r->rect.size, Size2(float(INT32_MAX), 3));
	EXPECT_FALSE(r->flags & Item::FLAG_FLIP_H); // not the flipped width a wrapped cast gave
	EXPECT_EQ(r->source.size, Size2(1e30f, 3));
}

} // namespace QV_TEST_UNIT
