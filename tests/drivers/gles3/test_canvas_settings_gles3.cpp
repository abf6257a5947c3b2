// The project settings the 2D renderer reads when it starts: pixel snapping
// seen in the colours a gradient lands on, the streamed buffers' sizes as GL
// reports them, and the rect flicker workaround's rule against batching.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"

#include <cmath>

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;

namespace {

// Sets the settings for the test's length, and back to what they were.
class SettingsScope {
	struct Saved {
		String name;
		Variant value; // Nil: was not set
	};
	std::vector<Saved> saved;

public:
	void set(const char *p_name, const Variant &p_value) {
		ProjectSettings *ps = ProjectSettings::get_singleton();
		saved.push_back({ p_name, ps->has_setting(p_name) ? ps->get(p_name) : Variant() });
		ps->set_setting(p_name, p_value);
	}
	~SettingsScope() {
		ProjectSettings *ps = ProjectSettings::get_singleton();
		for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
			if (it->value.get_type() == Variant::NIL) {
				ps->clear(it->name);
			} else {
				ps->set_setting(it->name, it->value);
			}
		}
	}
};

int buffer_bytes(GLenum p_target, GLuint p_buffer) {
	const GLFunctions &gl = GLLoader::gl;
	GLint size = -1;
	gl.BindBuffer(p_target, p_buffer);
	gl.GetBufferParameteriv(p_target, GL_BUFFER_SIZE, &size);
	gl.BindBuffer(p_target, 0);
	return size;
}

} // namespace

// The settings are read when the renderer starts: each case starts it again.
class CanvasSettingsTest : public GLDriverTest {
protected:
	void restart_driver() {
		driver->finalize();
		memdelete(driver);
		driver = static_cast<RasterizerGLES3 *>(memnew(RasterizerGLES3));
		driver->initialize();
		storage = driver->storage;
		canvas = driver->canvas;
		driver->begin_frame(0.016);
	}
};

TEST_F(CanvasSettingsTest, PixelSnapRoundsVerticesToWholePixels) {
	// A red-to-blue gradient from x 0.5 to 4.5: pixel 1's centre is a
	// quarter of the way along; snapped to 1..5, an eighth.
	struct Case {
		bool snap;
		Pixel at_1;
	};
	const Case cases[] = {
		{ false, { 191, 0, 64, 255 } },
		{ true, { 223, 0, 32, 255 } },
	};
	for (const Case &c : cases) {
		SettingsScope settings;
		settings.set("rendering/quality/2d/use_pixel_snap", c.snap);
		restart_driver();
		const RID rt = begin_target(8, 2, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandPolygon *poly = item->alloc_command<Item::CommandPolygon>();
		const Vector2 points[4] = { Vector2(0.5, 0), Vector2(4.5, 0), Vector2(4.5, 2), Vector2(0.5, 2) };
		const Color colors[4] = { Color(1, 0, 0, 1), Color(0, 0, 1, 1), Color(0, 0, 1, 1), Color(1, 0, 0, 1) };
		for (int i = 0; i < 4; i++) {
			poly->points.push_back(points[i]);
			poly->colors.push_back(colors[i]);
		}
		for (int index : { 0, 1, 2, 0, 2, 3 }) {
			poly->indices.push_back(index);
		}
		poly->count = 6;
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 8, 2);
		EXPECT_TRUE(pixel_near(px[1], c.at_1, 3)) << "snap " << c.snap;
		storage->free(rt);
	}
}

TEST_F(CanvasSettingsTest, PolygonBufferSettingsSizeTheStreamedBuffers) {
	struct Case {
		Variant vertex_kb, index_kb; // Nil: left at the default
		int vertex_bytes, index_bytes;
	};
	const Case cases[] = {
		{ Variant(), Variant(), 131072, 131072 },
		{ 0, 0, 144, 0 }, // the vertex buffer is never below 144 bytes
		{ 2, 1, 2048, 1024 },
		{ -4, -4, 144, 0 }, // a negative size is none
	};
	for (const Case &c : cases) {
		SettingsScope settings;
		const char *const vertex_key = "rendering/limits/buffers/canvas_polygon_buffer_size_kb";
		const char *const index_key = "rendering/limits/buffers/canvas_polygon_index_buffer_size_kb";
		if (c.vertex_kb.get_type() != Variant::NIL) {
			settings.set(vertex_key, c.vertex_kb);
			settings.set(index_key, c.index_kb);
		}
		restart_driver();
		EXPECT_EQ(canvas->stream_buffer_size, uint32_t(c.vertex_bytes)) << c.vertex_bytes;
		EXPECT_EQ(buffer_bytes(GL_ARRAY_BUFFER, canvas->stream_buffer), c.vertex_bytes);
		EXPECT_EQ(canvas->stream_index_buffer_size, uint32_t(c.index_bytes)) << c.index_bytes;
		EXPECT_EQ(buffer_bytes(GL_ELEMENT_ARRAY_BUFFER, canvas->stream_index_buffer), c.index_bytes);
		// Declared by the renderer, to apply after a restart, with its hint.
		ProjectSettings *ps = ProjectSettings::get_singleton();
		for (const char *key : { vertex_key, index_key }) {
			EXPECT_EQ(int(ps->property_get_revert(key)), 128) << key;
			EXPECT_LT(ps->get_order(key), int(ProjectSettings::BUILTIN_ORDER_LIMIT)) << key;
		}
	}
}

// Without batching a polygon is drawn on its own from the streamed
// buffers: its points at the start of the vertex buffer and its indices,
// 32-bit, in the index buffer. One larger than they hold goes through the
// batch vertices instead, and draws all the same; the batch vertices have
// no room until such a polygon comes.
TEST_F(CanvasSettingsTest, UnbatchedPolygonsStreamThroughThePolygonBuffers) {
	struct Case {
		int vertex_kb;
		int points; // around a circle of radius 6 centred on (8, 8)
		bool streamed;
	};
	const Case cases[] = {
		{ 128, 3, true },
		{ 128, 24, true },
		{ 0, 24, false }, // 24 points need 192 bytes: the buffer has 144
	};
	const GLFunctions &gl = GLLoader::gl;
	for (const Case &c : cases) {
		SettingsScope settings;
		settings.set("rendering/batching/options/use_batching", false);
		settings.set("rendering/limits/buffers/canvas_polygon_buffer_size_kb", c.vertex_kb);
		restart_driver();
		ASSERT_FALSE(canvas->bdata.settings.use_batching);
		EXPECT_EQ(canvas->bdata.vertices.max_size(), 0u);
		const RID rt = begin_target(16, 16, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandPolygon *poly = item->alloc_command<Item::CommandPolygon>();
		for (int i = 0; i < c.points; i++) {
			const double angle = i * Math_PI * 2.0 / c.points;
			poly->points.push_back(Vector2(8 + 6 * std::cos(angle), 8 + 6 * std::sin(angle)));
		}
		for (int i = 1; i + 1 < c.points; i++) {
			for (int index : { 0, i, i + 1 }) {
				poly->indices.push_back(index);
			}
		}
		poly->count = poly->indices.size();
		poly->colors.push_back(Color(0, 1, 0, 1));
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(rt, 16, 16)[8 * 16 + 8], { 0, 255, 0, 255 })) << c.points << " points, " << c.vertex_kb << " kb";
		EXPECT_EQ(canvas->bdata.vertices.max_size(), c.streamed ? 0u : 4096u);

		std::vector<float> positions(size_t(c.points) * 2, -1.0f);
		std::vector<uint32_t> indices(size_t(poly->count), 0xFFFFFFFFu);
		gl.BindBuffer(GL_ARRAY_BUFFER, canvas->stream_buffer);
		gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(MIN(positions.size() * 4, size_t(canvas->stream_buffer_size))), positions.data());
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, canvas->stream_index_buffer);
		gl.GetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indices.size() * 4), indices.data());
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		bool points_there = true, indices_there = true;
		for (int i = 0; i < c.points; i++) {
			points_there = points_there && positions[size_t(i) * 2] == poly->points[i].x && positions[size_t(i) * 2 + 1] == poly->points[i].y;
		}
		for (int i = 0; i < poly->count; i++) {
			indices_there = indices_there && indices[size_t(i)] == uint32_t(poly->indices[i]);
		}
		EXPECT_EQ(points_there, c.streamed) << c.points << " points, " << c.vertex_kb << " kb";
		EXPECT_EQ(indices_there, c.streamed) << c.points << " points, " << c.vertex_kb << " kb";
		storage->free(rt);
	}
}

// Without batching each rect is one draw of the unit quad; under the
// flicker workaround each is one draw of four streamed corners. The
// picture is the same.
TEST_F(CanvasSettingsTest, UnbatchedRectsDrawThroughTheQuadUnlessTheFlickerWorkaround) {
	struct Case {
		bool workaround;
		uint64_t draws;
	};
	// Without batching every rect is a draw of its own, through the quad
	// or, under the workaround, as streamed vertices.
	const Case cases[] = {
		{ false, 3 },
		{ true, 3 },
	};
	for (const Case &c : cases) {
		SettingsScope settings;
		settings.set("rendering/batching/options/use_batching", false);
		settings.set("rendering/quality/2d/use_nvidia_rect_flicker_workaround", c.workaround);
		restart_driver();
		ASSERT_EQ(canvas->bdata.settings.nvidia_rect_flicker_workaround, c.workaround);
		const RID rt = begin_target(12, 4, Color(0, 0, 0, 1));
		Item *item = new_item();
		const Color colors[3] = { Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1) };
		for (int i = 0; i < 3; i++) {
			add_rect(item, Rect2(i * 4, 0, 4, 4), colors[i]);
		}
		const uint64_t before = storage->info.current_counts.draw_calls_2d;
		draw_items({ item });
		EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, c.draws) << "workaround " << c.workaround;
		const std::vector<Pixel> px = read_target(rt, 12, 4);
		const Pixel expected[3] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 } };
		for (int i = 0; i < 3; i++) {
			EXPECT_TRUE(pixel_near(px[size_t(2 * 12 + i * 4 + 2)], expected[i], 0)) << "workaround " << c.workaround << " rect " << i;
		}
		storage->free(rt);
	}
}

// Under the flicker workaround a rect is four streamed corners: a negative
// width only moves it (the picture keeps its way round), and a
// normal-mapped one hands its flips to the lighting as the light angle
// left on its corners.
TEST_F(CanvasSettingsTest, FlickerWorkaroundRectsHandTheirFlipsAsLightAngles) {
	SettingsScope settings;
	settings.set("rendering/batching/options/use_batching", false);
	settings.set("rendering/quality/2d/use_nvidia_rect_flicker_workaround", true);
	restart_driver();
	struct Case {
		uint32_t flags;
		float angle;
		bool green_on_top = false; // transposed: the texture runs down the rect
	};
	const float pi_plus_one = float(Math_PI) + 1.0f;
	const float half_plus_one = float(Math_PI / 2) + 1.0f, three_halves_plus_one = float(3 * Math_PI / 2) + 1.0f;
	const Case cases[] = {
		{ 0, 1.0f },
		{ Item::FLAG_FLIP_V, -1.0f },
		{ Item::FLAG_FLIP_H, -pi_plus_one },
		{ Item::FLAG_FLIP_H | Item::FLAG_FLIP_V, pi_plus_one },
		// Transposed, then flipped across the drawn rect, as a batch turns
		// the same rect. The texture's x runs down the rect (a quarter turn
		// back from the rect's x) or, flipped vertically, up it, and its y
		// across: the angle is the texture's, mirrored.
		{ Item::FLAG_TRANSPOSE, -three_halves_plus_one, false },
		{ Item::FLAG_TRANSPOSE | Item::FLAG_FLIP_H, three_halves_plus_one, false },
		{ Item::FLAG_TRANSPOSE | Item::FLAG_FLIP_V, half_plus_one, true },
	};
	const RID texture = make_texture(2, 1, { 255, 0, 0, 255, 0, 255, 0, 255 });
	const RID normal = make_texture(1, 1, { 128, 128, 255, 255 });
	for (const Case &c : cases) {
		const RID rt = begin_target(4, 2, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandRect *rect = add_rect(item, Rect2(4, 0, -4, 2), Color(1, 1, 1, 1), texture);
		rect->normal_map = normal;
		rect->flags |= c.flags;
		const uint64_t before = storage->info.current_counts.draw_calls_2d;
		draw_items({ item });
		EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, 1u) << c.flags;
		GLfloat attrib[4] = { 0, 0, 0, 0 };
		GLLoader::gl.GetVertexAttribfv(2, GL_CURRENT_VERTEX_ATTRIB, attrib);
		EXPECT_FLOAT_EQ(attrib[0], c.angle) << c.flags;
		const std::vector<Pixel> px = read_target(rt, 4, 2);
		const Pixel red = { 255, 0, 0, 255 }, green = { 0, 255, 0, 255 };
		if (c.flags & Item::FLAG_TRANSPOSE) {
			EXPECT_TRUE(pixel_near(px[1], c.green_on_top ? green : red, 0)) << c.flags;
			EXPECT_TRUE(pixel_near(px[5], c.green_on_top ? red : green, 0)) << c.flags;
		} else {
			const bool mirrored = c.flags & Item::FLAG_FLIP_H;
			EXPECT_TRUE(pixel_near(px[4], mirrored ? green : red, 0)) << c.flags;
			EXPECT_TRUE(pixel_near(px[7], mirrored ? red : green, 0)) << c.flags;
		}
		storage->free(rt);
	}
	storage->free(texture);
	storage->free(normal);
}

TEST(BatchSettingsRead, TheRectFlickerWorkaroundHoldsOnlyWithoutBatching) {
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	struct Case {
		bool batching, workaround, stored;
	};
	const Case cases[] = {
		{ false, true, true },
		{ false, false, false },
		{ true, true, false },
		{ true, false, false },
	};
	for (const Case &c : cases) {
		SettingsScope settings;
		settings.set("rendering/batching/options/use_batching", c.batching);
		settings.set("rendering/quality/2d/use_nvidia_rect_flicker_workaround", c.workaround);
		BatchSettings s;
		s.read();
		EXPECT_EQ(s.nvidia_rect_flicker_workaround, c.stored) << c.batching << c.workaround;
	}
	if (own) {
		memdelete(own);
	}
}

} // namespace QV_TEST_UNIT
