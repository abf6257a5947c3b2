// TextureButton: which texture each draw mode shows, the geometry of each
// stretch mode, the click mask mapped through the last draw, the focus
// overlay and the minimum size.

#include "scene/gui/texture_button.h"
#include "scene/resources/bit_map.h"
#include "tests/scene/gui/button_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using CommandRect = RasterizerCanvas::Item::CommandRect;

class TextureButtonTest : public ButtonFixture {
protected:
	TextureButton *make(const Size2 &p_size) {
		TextureButton *b = placed<TextureButton>(root(), Rect2(Point2(), p_size), "b");
		flush();
		b->set_size(p_size);
		return b;
	}
	// A button of p_size showing a normal texture of p_texture's size.
	TextureButton *stretched(const Size2 &p_texture, const Size2 &p_size, bool p_expand, int p_mode) {
		TextureButton *b = make(p_size);
		b->set_normal_texture(texture(p_texture.width, p_texture.height));
		b->set_expand(p_expand);
		b->set_stretch_mode(TextureButton::StretchMode(p_mode));
		b->set_size(p_size);
		return b;
	}
	void draw(TextureButton *p_button) {
		p_button->update();
		frame();
	}
	// A mask whose bit (x, y) is p_bit(x, y).
	static Ref<BitMap> mask(int p_w, int p_h, const std::function<bool(int, int)> &p_bit) {
		Ref<BitMap> m;
		m.instance();
		m->create(Size2(p_w, p_h));
		for (int y = 0; y < p_h; y++) {
			for (int x = 0; x < p_w; x++) {
				m->set_bit(Point2(x, y), p_bit(x, y));
			}
		}
		return m;
	}
};

} // namespace

TEST_F(TextureButtonTest, EachDrawModeFallsBackToItsTextures) {
	struct Case {
		const char *what;
		bool pressed_set, hover_set, disabled_set;
		std::function<void(TextureButton *)> state;
		const char *shown;
	};
	const Case cases[] = {
		{ "normal", true, true, true, [](TextureButton *) {}, "normal" },
		{ "hover", true, true, true, [](TextureButton *b) { b->notification(Control::NOTIFICATION_MOUSE_ENTER); }, "hover" },
		{ "pressed", true, true, true, [](TextureButton *b) { b->set_pressed(true); }, "pressed" },
		{ "pressed: the hover one without its own", false, true, true, [](TextureButton *b) { b->set_pressed(true); }, "hover" },
		{ "pressed: normal without either", false, false, true, [](TextureButton *b) { b->set_pressed(true); }, "normal" },
		{ "hover pressed", true, true, true, [](TextureButton *b) { b->set_pressed(true); b->notification(Control::NOTIFICATION_MOUSE_ENTER); }, "pressed" },
		{ "disabled", true, true, true, [](TextureButton *b) { b->set_disabled(true); }, "disabled" },
		{ "disabled: never hover or pressed", true, true, false, [](TextureButton *b) { b->set_pressed(true); b->set_disabled(true); }, "normal" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextureButton *b = make(Size2(64, 32));
		std::map<RID, std::string> names;
		auto set = [&](const char *p_name, bool p_on, void (TextureButton::*p_setter)(const Ref<Texture> &)) {
			if (p_on) {
				Ref<SizedTexture> t = texture(64, 32);
				names[t->get_rid()] = p_name;
				(b->*p_setter)(t);
			}
		};
		set("normal", true, &TextureButton::set_normal_texture);
		set("pressed", c.pressed_set, &TextureButton::set_pressed_texture);
		set("hover", c.hover_set, &TextureButton::set_hover_texture);
		set("disabled", c.disabled_set, &TextureButton::set_disabled_texture);
		b->set_toggle_mode(true);
		c.state(b);
		draw(b);
		ASSERT_EQ(command_count(b), 1);
		EXPECT_EQ(names[command<CommandRect>(b, 0)->texture], c.shown);
		memdelete(b);
	}
}

TEST_F(TextureButtonTest, StretchModesPlaceTheTexture) {
	struct Case {
		const char *what;
		bool expand;
		int mode;
		Size2 texture, button;
		Rect2 rect;
		Rect2 region;
		bool tiled;
	};
	const Case cases[] = {
		{ "own size without expand", false, TextureButton::STRETCH_SCALE, Size2(64, 32), Size2(200, 100), Rect2(0, 0, 64, 32), Rect2(0, 0, 64, 32), false },
		{ "scale", true, TextureButton::STRETCH_SCALE, Size2(64, 32), Size2(200, 100), Rect2(0, 0, 200, 100), Rect2(0, 0, 64, 32), false },
		{ "tile", true, TextureButton::STRETCH_TILE, Size2(64, 32), Size2(200, 100), Rect2(0, 0, 200, 100), Rect2(), true },
		{ "keep", true, TextureButton::STRETCH_KEEP, Size2(64, 32), Size2(200, 100), Rect2(0, 0, 64, 32), Rect2(0, 0, 64, 32), false },
		{ "keep centred", true, TextureButton::STRETCH_KEEP_CENTERED, Size2(64, 32), Size2(200, 100), Rect2(68, 34, 64, 32), Rect2(0, 0, 64, 32), false },
		{ "keep aspect", true, TextureButton::STRETCH_KEEP_ASPECT, Size2(100, 50), Size2(100, 100), Rect2(0, 0, 100, 50), Rect2(0, 0, 100, 50), false },
		{ "keep aspect centred", true, TextureButton::STRETCH_KEEP_ASPECT_CENTERED, Size2(100, 50), Size2(100, 100), Rect2(0, 25, 100, 50), Rect2(0, 0, 100, 50), false },
		{ "keep aspect covered", true, TextureButton::STRETCH_KEEP_ASPECT_COVERED, Size2(100, 50), Size2(100, 100), Rect2(0, 0, 100, 100), Rect2(25, 0, 50, 50), false },
		{ "unknown mode: as without expand", true, 9, Size2(64, 32), Size2(200, 100), Rect2(0, 0, 64, 32), Rect2(0, 0, 64, 32), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextureButton *b = stretched(c.texture, c.button, c.expand, c.mode);
		draw(b);
		const CommandRect *r = command<CommandRect>(b, 0);
		EXPECT_EQ(r->rect, c.rect);
		if (!c.tiled) {
			EXPECT_EQ(r->source, c.region);
		}
		EXPECT_EQ(b->get_minimum_size(), c.expand ? Size2() : c.texture);
		memdelete(b);
	}
}

TEST_F(TextureButtonTest, TheClickMaskFollowsTheLastDraw) {
	// Bit set where the column is k and the row is r: answers name the
	// mask pixel the point landed on.
	struct Probe {
		Point2 at;
		Point2i pixel; // (-1, -1): outside the mask's area
	};
	struct Case {
		const char *what;
		bool draw;
		bool expand;
		int mode;
		Size2 texture, mask, button;
		std::vector<Probe> probes;
	};
	const Case cases[] = {
		{ "never drawn: the mask at the origin", false, true, TextureButton::STRETCH_SCALE, Size2(32, 32), Size2(32, 32), Size2(100, 40), { { Point2(5, 6), Point2i(5, 6) }, { Point2(40, 6), Point2i(-1, -1) } } },
		{ "tiled", true, true, TextureButton::STRETCH_TILE, Size2(32, 32), Size2(32, 32), Size2(100, 40), { { Point2(70, 10), Point2i(6, 10) }, { Point2(90, 35), Point2i(26, 3) } } },
		{ "scaled twice", true, true, TextureButton::STRETCH_SCALE, Size2(16, 8), Size2(16, 8), Size2(32, 16), { { Point2(2 * 5 + 1, 0), Point2i(5, 0) }, { Point2(31, 15), Point2i(15, 7) } } },
		{ "covered", true, true, TextureButton::STRETCH_KEEP_ASPECT_COVERED, Size2(100, 50), Size2(100, 50), Size2(100, 100), { { Point2(50, 50), Point2i(50, 25) }, { Point2(0, 0), Point2i(25, 0) } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextureButton *b = stretched(c.texture, c.button, c.expand, c.mode);
		if (c.draw) {
			draw(b);
		}
		for (const Probe &p : c.probes) {
			const Point2i px = p.pixel;
			b->set_click_mask(mask(c.mask.width, c.mask.height, [px](int x, int y) { return x == px.x && y == px.y; }));
			EXPECT_EQ(b->has_point(p.at), px.x >= 0) << p.at.x << "," << p.at.y;
			// Every other bit set: the point hits unless it maps onto px.
			b->set_click_mask(mask(c.mask.width, c.mask.height, [px](int x, int y) { return !(x == px.x && y == px.y); }));
			EXPECT_FALSE(b->has_point(p.at)) << p.at.x << "," << p.at.y;
		}
		memdelete(b);
	}
	// A mask of no size holds no point.
	TextureButton *b = make(Size2(10, 10));
	b->set_click_mask(mask(0, 0, [](int, int) { return true; }));
	EXPECT_FALSE(b->has_point(Point2(1, 1)));
}

TEST_F(TextureButtonTest, AMaskedOutPointIsNotUnderThePointer) {
	TextureButton *b = placed<TextureButton>(root(), Rect2(0, 0, 32, 32), "b");
	b->set_normal_texture(texture(32, 32));
	b->set_click_mask(mask(32, 32, [](int x, int) { return x < 16; }));
	draw(b);
	log->watch(b);
	button(Vector2(24, 10), 1, true);
	button(Vector2(24, 10), 1, false);
	EXPECT_TRUE(log->take().empty());
	button(Vector2(8, 10), 1, true);
	button(Vector2(8, 10), 1, false);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "b:button_down", "b:pressed", "b:button_up" }));
}

TEST_F(TextureButtonTest, TheFocusOverlayAndTheMinimumSize) {
	TextureButton *b = make(Size2(100, 100));
	Ref<SizedTexture> overlay = texture(8, 8);
	b->set_focused_texture(overlay);
	b->grab_focus();
	draw(b);
	// No texture: only the overlay, into an empty rectangle.
	ASSERT_EQ(command_count(b), 1);
	EXPECT_EQ(command<CommandRect>(b, 0)->rect, Rect2());
	b->set_normal_texture(texture(64, 32));
	draw(b);
	ASSERT_EQ(command_count(b), 2);
	EXPECT_EQ(command<CommandRect>(b, 1)->texture, overlay->get_rid());
	EXPECT_EQ(command<CommandRect>(b, 1)->rect, Rect2(0, 0, 64, 32));
	// The minimum size: normal, pressed, hover, then the mask; never the
	// disabled or focused ones.
	TextureButton *m = make(Size2(10, 10));
	EXPECT_EQ(m->get_minimum_size(), Size2());
	m->set_disabled_texture(texture(5, 5));
	EXPECT_EQ(m->get_minimum_size(), Size2());
	m->set_click_mask(mask(7, 3, [](int, int) { return true; }));
	EXPECT_EQ(m->get_minimum_size(), Size2(7, 3));
	m->set_hover_texture(texture(9, 9));
	EXPECT_EQ(m->get_minimum_size(), Size2(9, 9));
	m->set_pressed_texture(texture(11, 11));
	EXPECT_EQ(m->get_minimum_size(), Size2(11, 11));
}

} // namespace QV_TEST_UNIT
