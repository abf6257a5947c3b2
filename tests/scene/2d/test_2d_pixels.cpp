// 2D nodes through the whole path to pixels: the scene tree's redraws into
// the working rendering server over the GLES3 driver (Xvfb + llvmpipe), one
// 64 x 64 viewport showing the root's canvas, read back and checked against
// the geometry the nodes describe.

#include "scene/2d/canvas_modulate.h"
#include "scene/2d/line_2d.h"
#include "scene/2d/mesh_instance_2d.h"
#include "scene/2d/multimesh_instance_2d.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/y_sort.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/resources/font.h"
#include "scene/resources/multi_mesh.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture_animated.h"
#include "scene/resources/texture_proxy.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Pixels2DTest = PixelsFixture;

// Two triangles covering p_rect, as the arrays of a 2D mesh surface.
Array quad_arrays(const Rect2 &p_rect, const Color &p_color) {
	const Vector2 a = p_rect.position, c = p_rect.position + p_rect.size;
	const Vector2 corners[6] = { a, Vector2(c.x, a.y), c, a, c, Vector2(a.x, c.y) };
	PoolVector<Vector2> vertices;
	PoolVector<Color> colors;
	for (const Vector2 &v : corners) {
		vertices.push_back(v);
		colors.push_back(p_color);
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	arrays[Mesh::ARRAY_COLOR] = colors;
	return arrays;
}

const Pixel BLACK = { 0, 0, 0, 255 };
const Pixel RED = { 255, 0, 0, 255 };
const Pixel GREEN = { 0, 255, 0, 255 };
const Pixel BLUE = { 0, 0, 255, 255 };
const Pixel WHITE = { 255, 255, 255, 255 };

} // namespace

TEST_F(Pixels2DTest, SpriteDrawsItsTexelsScaledAndMirrored) {
	// 2 x 2 texels: red, green / blue, white; nearest filtering.
	const std::vector<uint8_t> texels = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
	Sprite *s = memnew(Sprite);
	s->set_texture(texture(2, 2, Color(), texels, 0));
	s->set_centered(false);
	s->set_position(Vector2(16, 16));
	s->set_scale(Vector2(8, 8));
	root()->add_child(s);
	render();
	EXPECT_TRUE(pixel_near(at(20, 20), RED));
	EXPECT_TRUE(pixel_near(at(28, 20), GREEN));
	EXPECT_TRUE(pixel_near(at(20, 28), BLUE));
	EXPECT_TRUE(pixel_near(at(28, 28), WHITE));
	EXPECT_TRUE(pixel_near(at(15, 15), BLACK));
	EXPECT_TRUE(pixel_near(at(32, 32), BLACK));

	s->set_flip_h(true);
	render();
	EXPECT_TRUE(pixel_near(at(20, 20), GREEN));
	EXPECT_TRUE(pixel_near(at(28, 28), BLUE));
}

TEST_F(Pixels2DTest, RotatedAndScaledParentCarriesItsChildren) {
	Node2D *parent = memnew(Node2D);
	parent->set_position(Vector2(40, 8));
	parent->set_rotation_degrees(90);
	parent->set_scale(Vector2(2, 2));
	root()->add_child(parent);
	rect_node(parent, Rect2(0, 0, 8, 4), Color(1, 0, 0));
	render();
	// Local x runs down, local y runs left: x in [32, 40), y in [8, 24).
	EXPECT_TRUE(pixel_near(at(33, 9), RED));
	EXPECT_TRUE(pixel_near(at(39, 23), RED));
	EXPECT_TRUE(pixel_near(at(41, 16), BLACK));
	EXPECT_TRUE(pixel_near(at(30, 16), BLACK));
	EXPECT_TRUE(pixel_near(at(36, 25), BLACK));
}

TEST_F(Pixels2DTest, ModulateReachesChildrenAndSelfModulateOnlyTheItem) {
	DrawProbe *parent = rect_node(root(), Rect2(0, 0, 16, 16), Color(1, 1, 1));
	parent->set_modulate(Color(1, 0.5, 1, 1));
	parent->set_self_modulate(Color(0.5, 1, 1, 1));
	DrawProbe *child = rect_node(parent, Rect2(32, 0, 16, 16), Color(1, 1, 1));
	(void)child;
	render();
	EXPECT_TRUE(pixel_near(at(8, 8), { 128, 128, 255, 255 }, 3));
	EXPECT_TRUE(pixel_near(at(40, 8), { 255, 128, 255, 255 }, 3));
}

// A canvas modulation below a 2D node of a canvas layer tints what the
// layer shows, not what the viewport's own canvas shows.
TEST_F(Pixels2DTest, CanvasModulateBelowALayerTintsTheLayersCanvas) {
	rect_node(root(), Rect2(0, 0, 16, 16), Color(1, 1, 1));
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	server->viewport_attach_canvas(viewport, layer->get_canvas());
	Node2D *holder = memnew(Node2D);
	layer->add_child(holder);
	rect_node(holder, Rect2(32, 0, 16, 16), Color(1, 1, 1));
	CanvasModulate *tint = memnew(CanvasModulate);
	tint->set_color(Color(1, 0, 0, 1));
	holder->add_child(tint);
	render();
	EXPECT_TRUE(pixel_near(at(8, 8), WHITE));
	EXPECT_TRUE(pixel_near(at(40, 8), RED));
}

TEST_F(Pixels2DTest, ZIndexAndYSortDecideWhatCovers) {
	DrawProbe *red = rect_node(root(), Rect2(0, 0, 16, 16), Color(1, 0, 0));
	rect_node(root(), Rect2(8, 8, 16, 16), Color(0, 1, 0));
	render();
	EXPECT_TRUE(pixel_near(at(12, 12), GREEN)); // tree order
	red->set_z_index(1);
	render();
	EXPECT_TRUE(pixel_near(at(12, 12), RED));

	// Under a y-sort, the child lower on the screen covers, whatever its index.
	YSort *ys = memnew(YSort);
	ys->set_position(Vector2(0, 32));
	root()->add_child(ys);
	DrawProbe *low = rect_node(ys, Rect2(-4, -4, 12, 12), Color(0, 0, 1));
	low->set_position(Vector2(32, 10));
	DrawProbe *high = rect_node(ys, Rect2(-4, -4, 12, 12), Color(1, 0, 0));
	high->set_position(Vector2(36, 4));
	render();
	EXPECT_TRUE(pixel_near(at(36, 40), BLUE));
	ys->set_sort_enabled(false);
	render();
	EXPECT_TRUE(pixel_near(at(36, 40), RED));
}

TEST_F(Pixels2DTest, PolygonMapsItsUvsOntoTheTexture) {
	// 2 x 2 texels as in the sprite test; the quad's UVs take the left
	// column only, mirrored vertically.
	const std::vector<uint8_t> texels = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
	Polygon2D *p = memnew(Polygon2D);
	PoolVector<Vector2> quad, uv;
	const Vector2 corners[] = { { 8, 8 }, { 40, 8 }, { 40, 40 }, { 8, 40 } };
	const Vector2 texel_uv[] = { { 0, 2 }, { 1, 2 }, { 1, 0 }, { 0, 0 } };
	for (int i = 0; i < 4; i++) {
		quad.push_back(corners[i]);
		uv.push_back(texel_uv[i]);
	}
	p->set_polygon(quad);
	p->set_uv(uv);
	p->set_texture(texture(2, 2, Color(), texels, 0));
	root()->add_child(p);
	render();
	EXPECT_TRUE(pixel_near(at(24, 12), BLUE)); // top of the quad: texel row 1
	EXPECT_TRUE(pixel_near(at(24, 36), RED)); // bottom: texel row 0
	EXPECT_TRUE(pixel_near(at(44, 24), BLACK));
}

TEST_F(Pixels2DTest, LineWithRoundJointsCoversTheBendAndNotTheMitre) {
	Line2D *line = memnew(Line2D);
	PoolVector<Vector2> pts;
	pts.push_back(Vector2(8, 16));
	pts.push_back(Vector2(40, 16));
	pts.push_back(Vector2(40, 56));
	line->set_points(pts);
	line->set_width(12);
	line->set_default_color(Color(1, 1, 1));
	line->set_joint_mode(Line2D::LINE_JOINT_ROUND);
	root()->add_child(line);
	render();
	EXPECT_TRUE(pixel_near(at(20, 16), WHITE)); // along the first segment
	EXPECT_TRUE(pixel_near(at(40, 40), WHITE)); // along the second
	EXPECT_TRUE(pixel_near(at(43, 13), WHITE)); // on the rounded outside, 4.2 from the bend
	EXPECT_TRUE(pixel_near(at(45, 11), BLACK)); // the mitre corner's tip is cut: 7.1 out
	EXPECT_TRUE(pixel_near(at(20, 24), BLACK)); // beyond the half width
	line->set_joint_mode(Line2D::LINE_JOINT_SHARP);
	render();
	EXPECT_TRUE(pixel_near(at(45, 11), WHITE)); // a sharp joint fills the mitre
}

TEST_F(Pixels2DTest, TextAndStyleBoxesDrawTheirGlyphsAndBorders) {
	// Glyph texels 4 x 4 each: 'A' red, 'B' white; nearest filtering.
	std::vector<uint8_t> texels;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 8; x++) {
			const uint8_t g = x < 4 ? 0 : 255;
			texels.insert(texels.end(), { 255, g, g, 255 });
		}
	}
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(4);
	font->set_ascent(4);
	font->add_texture(texture(8, 4, Color(), texels, 0));
	font->add_char('A', 0, Rect2(0, 0, 4, 4), Vector2(), 5);
	font->add_char('B', 0, Rect2(4, 0, 4, 4));
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(Color(0, 0, 1));
	box->set_border_color(Color(0, 1, 0));
	box->set_border_width_all(4);

	DrawProbe *text = probe(root(), "text");
	text->set_scale(Vector2(4, 4));
	text->body = [font](DrawProbe *self) {
		self->draw_string(font, Vector2(1, 4), "ABA", Color(1, 1, 0.5), 9); // the clip leaves the last A out
		self->draw_char(font, Vector2(1, 8), "B", "", Color(0, 1, 1));
	};
	DrawProbe *panel = probe(root(), "panel");
	panel->body = [box](DrawProbe *self) { self->draw_style_box(box, Rect2(32, 40, 24, 20)); };
	render();
	// A over x 4..20, B over 24..40 (pen 1 + 5), both y 0..16; the second
	// row's B in cyan at x 4..20, y 16..32.
	EXPECT_TRUE(pixel_near(at(12, 8), RED));
	EXPECT_TRUE(pixel_near(at(22, 8), BLACK)); // the gap of the advance
	EXPECT_TRUE(pixel_near(at(32, 8), { 255, 255, 128, 255 }, 3));
	EXPECT_TRUE(pixel_near(at(48, 8), BLACK)); // clipped
	EXPECT_TRUE(pixel_near(at(12, 24), { 0, 255, 255, 255 }));
	EXPECT_TRUE(pixel_near(at(34, 50), GREEN)); // left border
	EXPECT_TRUE(pixel_near(at(44, 42), GREEN)); // top border
	EXPECT_TRUE(pixel_near(at(44, 50), BLUE)); // centre
	EXPECT_TRUE(pixel_near(at(30, 50), BLACK));
}

TEST_F(Pixels2DTest, MeshAndMultiMeshNodesDrawTheirSurfaces) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, quad_arrays(Rect2(0, 0, 8, 8), Color(1, 0, 0)));
	MeshInstance2D *single = memnew(MeshInstance2D);
	single->set_mesh(mesh);
	single->set_position(Vector2(4, 4));
	single->set_scale(Vector2(2, 2));
	root()->add_child(single);

	// One white quad drawn twice, coloured per instance.
	Ref<ArrayMesh> white;
	white.instance();
	white->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, quad_arrays(Rect2(0, 0, 8, 8), Color(1, 1, 1)));
	Ref<MultiMesh> many;
	many.instance();
	many->set_mesh(white);
	many->set_color_format(MultiMesh::COLOR_8BIT);
	many->set_instance_count(2);
	many->set_instance_transform_2d(0, Transform2D(0, Vector2(40, 8)));
	many->set_instance_transform_2d(1, Transform2D(0, Vector2(40, 40)));
	many->set_instance_color(0, Color(0, 1, 0));
	many->set_instance_color(1, Color(0, 0, 1));
	MultiMeshInstance2D *multi = memnew(MultiMeshInstance2D);
	multi->set_multimesh(many);
	root()->add_child(multi);
	render();
	EXPECT_TRUE(pixel_near(at(5, 5), RED));
	EXPECT_TRUE(pixel_near(at(19, 19), RED));
	EXPECT_TRUE(pixel_near(at(21, 12), BLACK));
	EXPECT_TRUE(pixel_near(at(44, 12), GREEN));
	EXPECT_TRUE(pixel_near(at(44, 44), BLUE));
	EXPECT_TRUE(pixel_near(at(44, 28), BLACK));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Pixels2DTest, ProxyAndAnimatedTexturesShowTheTextureTheyLinkTo) {
	Ref<SizedTexture> red = texture(2, 2, Color(1, 0, 0));
	Ref<SizedTexture> green = texture(2, 2, Color(0, 1, 0));
	Ref<ProxyTexture> proxy;
	proxy.instance();
	proxy->set_base(red);
	Sprite *shown = memnew(Sprite);
	shown->set_texture(proxy);
	shown->set_centered(false);
	shown->set_scale(Vector2(8, 8));
	root()->add_child(shown);
	render();
	EXPECT_TRUE(pixel_near(at(4, 4), RED));
	proxy->set_base(green);
	render();
	EXPECT_TRUE(pixel_near(at(4, 4), GREEN));
	proxy->set_base(Ref<Texture>());
	render();
	EXPECT_TRUE(pixel_near(at(4, 4), WHITE)); // no base: drawn untextured

	// The animation reads the clock before each drawn frame: 4 frames a
	// second, so each frame shows for 250 ms.
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_time = true;
	os->fake_ticks = 1000;
	Ref<AnimatedTexture> anim;
	anim.instance();
	anim->set_frames(2);
	anim->set_frame_texture(0, red);
	anim->set_frame_texture(1, green);
	Sprite *animated = memnew(Sprite);
	animated->set_texture(anim);
	animated->set_centered(false);
	animated->set_position(Vector2(32, 32));
	animated->set_scale(Vector2(8, 8));
	root()->add_child(animated);
	const struct {
		uint64_t step_ms;
		Pixel seen;
	} steps[] = { { 0, RED }, { 200, RED }, { 100, GREEN }, { 200, GREEN }, { 100, RED } };
	for (const auto &step : steps) {
		os->fake_ticks += step.step_ms * 1000;
		render();
		EXPECT_TRUE(pixel_near(at(40, 40), step.seen)) << "after " << os->fake_ticks;
	}
	anim->set_pause(true);
	os->fake_ticks += 1000 * 1000;
	render();
	EXPECT_TRUE(pixel_near(at(40, 40), RED));
	EXPECT_EQ(errors.count(), 0u);
}

// The pixel at (p_x, p_y) from the top of the window's back buffer.
static Pixel window_at(int p_x, int p_y) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	gl.ReadBuffer(GL_BACK);
	uint8_t px[4];
	gl.ReadPixels(p_x, GLTestContext::window_height() - 1 - p_y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	return Pixel{ px[0], px[1], px[2], 255 };
}

// A viewport on the window whose frame draws nothing reaches the window as
// its clear colour without a copy; its texture still reads as cleared, also
// after a resize.
TEST_F(Pixels2DTest, FrameDrawingNothingShowsTheClearColourOnTheWindowAndInTheTexture) {
	server->set_default_clear_color(Color(0, 0, 1, 1));
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, SIZE, SIZE));
	DrawProbe *p = rect_node(root(), Rect2(0, 0, SIZE, SIZE), Color(1, 0, 0, 1));
	render();
	EXPECT_TRUE(pixel_near(window_at(40, 40), RED));

	p->hide();
	render();
	EXPECT_TRUE(pixel_near(window_at(40, 40), BLUE));
	EXPECT_TRUE(pixel_near(at(40, 40), BLUE));

	p->show();
	render();
	server->viewport_set_size(viewport, 32, 32);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 32, 32));
	p->hide();
	render();
	EXPECT_EQ(shot->get_width(), 32);
	EXPECT_TRUE(pixel_near(at(10, 10), BLUE));
	EXPECT_TRUE(pixel_near(window_at(10, 10), BLUE));
	EXPECT_TRUE(pixel_near(window_at(40, 40), BLUE)); // no red left behind
	server->viewport_detach(viewport);
}

// Viewports on the window are blitted in the order they were activated, so
// the later one shows on top, whatever parent it has off the window; only a
// parent on the window itself is drawn, and so blitted, after its child.
TEST_F(Pixels2DTest, ViewportsOnTheWindowAreBlittedInActivationOrder) {
	enum Parent { NONE, OFF_THE_WINDOW, THE_FIRST };
	const struct {
		Parent second_parent;
		Pixel seen;
	} cases[] = { { NONE, GREEN }, { OFF_THE_WINDOW, GREEN }, { THE_FIRST, RED } };
	// The root covers the window's corner; the two share a square inside it.
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, SIZE, SIZE));
	for (const auto &c : cases) {
		std::vector<RID> made;
		auto square = [&](const Color &p_color) {
			RID vp = server->viewport_create();
			server->viewport_set_size(vp, 32, 32);
			server->viewport_set_update_mode(vp, RedoruRezize::VIEWPORT_UPDATE_ALWAYS);
			RID canvas = server->canvas_create();
			RID item = server->canvas_item_create();
			server->canvas_item_set_parent(item, canvas);
			server->canvas_item_add_rect(item, Rect2(0, 0, 32, 32), p_color);
			server->viewport_attach_canvas(vp, canvas);
			made.insert(made.end(), { item, canvas, vp });
			return vp;
		};
		RID first = square(Color(1, 0, 0));
		RID second = square(Color(0, 1, 0));
		RID off_window = square(Color(0, 0, 1));
		server->viewport_set_parent_viewport(second, c.second_parent == THE_FIRST ? first : c.second_parent == OFF_THE_WINDOW ? off_window : RID());
		for (RID vp : { first, second, off_window }) {
			server->viewport_set_active(vp, true);
		}
		server->viewport_attach_to_screen(first, Rect2(16, 16, 32, 32));
		server->viewport_attach_to_screen(second, Rect2(16, 16, 32, 32));
		render();
		EXPECT_TRUE(pixel_near(window_at(30, 30), c.seen)) << "parent case " << c.second_parent;
		EXPECT_TRUE(pixel_near(window_at(8, 8), BLACK)) << "parent case " << c.second_parent;
		for (RID rid : made) {
			server->free(rid);
		}
	}
	server->viewport_detach(viewport);
}

// A rounded, bordered, anti-aliased flat box over its shadow, checked where
// the geometry puts each part: the box (12, 12, 40, 40) has a 4-pixel green
// border pulled in one pixel for its fringe, corners of radius 10, a blue
// centre, and an opaque red shadow fading to nothing 6 pixels out.
TEST_F(Pixels2DTest, FlatStyleBoxDrawsBorderCornersAndShadow) {
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(Color(0, 0, 1));
	box->set_border_color(Color(0, 1, 0));
	box->set_border_width_all(4);
	box->set_corner_radius_all(10);
	box->set_shadow_color(Color(1, 0, 0, 1));
	box->set_shadow_size(6);
	DrawProbe *panel = probe(root(), "panel");
	panel->body = [box](DrawProbe *self) { self->draw_style_box(box, Rect2(12, 12, 40, 40)); };
	render();
	EXPECT_TRUE(pixel_near(at(32, 32), BLUE));
	EXPECT_TRUE(pixel_near(at(14, 32), GREEN)); // left border, x 13..16
	EXPECT_TRUE(pixel_near(at(49, 32), GREEN)); // right border, x 48..51
	EXPECT_TRUE(pixel_near(at(32, 14), GREEN));
	EXPECT_TRUE(pixel_near(at(16, 16), GREEN)); // the border turning the corner
	EXPECT_TRUE(pixel_near(at(19, 19), BLUE)); // inside the rounded centre
	// The outer fringe: half the border over the shadow's filled inside.
	EXPECT_TRUE(pixel_near(at(12, 32), { 128, 128, 0, 255 }, 20));
	// The shadow 2.5 pixels out of 6: red at 3.5 / 6 of full strength.
	EXPECT_TRUE(pixel_near(at(9, 32), { 149, 0, 0, 255 }, 12));
	EXPECT_TRUE(pixel_near(at(2, 32), BLACK)); // past the shadow
	// The rounded-off corner shows shadow, not the box.
	const Pixel corner = at(13, 13);
	EXPECT_GT(corner.r, 110);
	EXPECT_LT(corner.r, 230);
	EXPECT_LT(corner.g, 30);
	EXPECT_LT(corner.b, 30);
}

// Screenshot code reads a viewport through its texture, which keeps the
// target's rows as GL holds them: a flipped viewport gives the canvas
// upright, an unflipped one upside down.
TEST_F(Pixels2DTest, ViewportTextureReadsBackInTheTargetsRowOrder) {
	const struct {
		bool vflip;
		int first_red_row, last_red_row;
	} cases[] = {
		{ true, 8, 23 },
		{ false, 40, 55 },
	};
	for (const auto &c : cases) {
		Viewport *vp = memnew(Viewport);
		vp->set_size(Size2(SIZE, SIZE));
		vp->set_update_mode(Viewport::UPDATE_ALWAYS);
		vp->set_vflip(c.vflip);
		root()->add_child(vp);
		rect_node(vp, Rect2(0, 8, SIZE, 16), Color(1, 0, 0, 1));
		render();
		Ref<Image> image = vp->get_texture()->get_data();
		ASSERT_TRUE(image.is_valid());
		ASSERT_EQ(image->get_height(), SIZE);
		image->lock();
		for (int y = 0; y < SIZE; y++) {
			const bool red = y >= c.first_red_row && y <= c.last_red_row;
			EXPECT_EQ(image->get_pixel(4, y), red ? Color(1, 0, 0, 1) : Color(0, 0, 0, 1)) << "vflip " << c.vflip << " row " << y;
		}
		image->unlock();
		memdelete(vp);
	}
}
} // namespace QV_TEST_UNIT
