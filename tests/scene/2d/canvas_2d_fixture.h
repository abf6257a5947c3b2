#ifndef QV_TEST_CANVAS_2D_FIXTURE_H
#define QV_TEST_CANVAS_2D_FIXTURE_H

// Canvas2DFixture: the scene fixture with helpers to read what a canvas item
// recorded in the working rendering server. DrawProbe is a Node2D that counts
// its redraws and visibility notifications and can run a drawing body.
// SizedTexture is a texture of a given size backed by a real server texture.

#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "tests/scene/scene_fixture.h"

#include <functional>

class DrawProbe : public Node2D {
	QVCLASS(DrawProbe, Node2D);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_DRAW) {
			draws++;
			if (body) {
				body(this);
			}
		} else if (p_what == NOTIFICATION_VISIBILITY_CHANGED) {
			visibility_changes++;
		} else if (p_what == NOTIFICATION_TRANSFORM_CHANGED) {
			transform_changes++;
			if (on_transform) {
				on_transform(this);
			}
		} else if (p_what == NOTIFICATION_LOCAL_TRANSFORM_CHANGED) {
			local_changes++;
		}
	}

public:
	int draws = 0;
	int visibility_changes = 0;
	int transform_changes = 0;
	int local_changes = 0;
	std::function<void(DrawProbe *)> body;
	std::function<void(DrawProbe *)> on_transform; // run on each transform notification
};

class SizedTexture : public Texture {
	QVCLASS(SizedTexture, Texture);

public:
	RID rid;
	int width = 0;
	int height = 0;
	uint32_t flags = 0;
	std::function<bool(int, int)> opaque;

	int get_width() const override { return width; }
	int get_height() const override { return height; }
	RID get_rid() const override { return rid; }
	uint32_t get_flags() const override { return flags; }
	void set_flags(uint32_t p_flags) override { flags = p_flags; }
	bool has_alpha() const override { return true; }
	bool is_pixel_opaque(int p_x, int p_y) const override { return opaque ? opaque(p_x, p_y) : true; }
	~SizedTexture() override;
};

class Canvas2DFixture : public SceneFixture {
protected:
	void SetUp() override;
	RedoruRezizeCanvas::Item *item_of(const CanvasItem *p_node) const {
		return RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(p_node->get_canvas_item());
	}
	// The recorded commands of a node's server item.
	int command_count(const CanvasItem *p_node) const { return int(item_of(p_node)->commands.size()); }
	template <class C>
	const C *command(const CanvasItem *p_node, int p_index) const {
		return static_cast<const C *>(item_of(p_node)->commands[p_index]);
	}
	DrawProbe *probe(Node *p_parent, const String &p_name = "probe");
	// A texture of the size whose server texture holds RGBA8 texels (one
	// colour, or p_texels when given, rows from the top).
	Ref<SizedTexture> texture(int p_width, int p_height, const Color &p_color = Color(1, 1, 1, 1), const std::vector<uint8_t> &p_texels = {}, uint32_t p_flags = 0);
};

#endif // QV_TEST_CANVAS_2D_FIXTURE_H
