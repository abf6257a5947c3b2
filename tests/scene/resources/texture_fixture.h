#ifndef QV_TEST_TEXTURE_FIXTURE_H
#define QV_TEST_TEXTURE_FIXTURE_H

// TextureFixture: the working rendering server over the recording driver
// (which keeps each texture's size, flags and image; here also each proxy
// link and force-redraw mark) and one canvas item whose recorded commands
// the tests read back.

#include "core/object/class_db.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/object/message_queue.h"
#include "scene/resources/texture.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

// Counts the "changed" signals of the resources it watches.
class ChangeCounter : public Object {
	QVCLASS(ChangeCounter, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_changed", &ChangeCounter::_changed); }

public:
	int count = 0;
	void _changed() { count++; }
	void watch(Object *p_object) {
		ClassDB::register_class<ChangeCounter>();
		p_object->connect("changed", this, "_changed");
	}
};

// A texture of a fixed size that records the pixels it is asked about.
class ProbeTexture : public Texture {
	QVCLASS(ProbeTexture, Texture);

public:
	int width = 64;
	int height = 64;
	uint32_t flags = 0;
	RID rid;
	mutable Vector<Point2i> queried; // is_pixel_opaque arguments, in order

	RID get_rid() const override { return rid; }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override { flags = p_flags; }
	uint32_t get_flags() const override { return flags; }
	bool is_pixel_opaque(int p_x, int p_y) const override {
		queried.push_back(Point2i(p_x, p_y));
		return true;
	}
};

// The recording storage that also remembers the proxy links and marks.
class LinkRecordingStorage : public RasterizerStorageRecording {
public:
	Map<RID, RID> proxies; // texture -> the texture it shows (empty RID: unlinked)
	Set<RID> redraw_marked;

	void texture_set_proxy(RID p_texture, RID p_proxy) override { proxies[p_texture] = p_proxy; }
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override {
		if (p_enable) {
			redraw_marked.insert(p_texture);
		} else {
			redraw_marked.erase(p_texture);
		}
	}
	RID proxy_of(RID p_texture) const { return proxies.has(p_texture) ? proxies[p_texture] : RID(); }
};

class LinkRecordingRasterizer : public RasterizerRecording {
public:
	LinkRecordingStorage links; // made after the plain storage: the storage singleton
	static inline LinkRecordingRasterizer *last = nullptr;

	RasterizerStorage *get_storage() override { return &links; }
	static Rasterizer *create() {
		last = memnew(LinkRecordingRasterizer);
		return last;
	}
};

class TextureFixture : public testing::Test {
protected:
	RedoruRezize *server = nullptr;
	MessageQueue *queue = nullptr; // owned when made here
	RID item;

	void SetUp() override {
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		Rasterizer::set_create_func(LinkRecordingRasterizer::create);
		server = memnew(RedoruRezizeRaster);
		server->init();
		item = server->canvas_item_create();
	}
	void TearDown() override {
		server->free(item);
		server->finish();
		memdelete(server);
		if (queue) {
			memdelete(queue);
		}
	}

	LinkRecordingStorage &links() { return LinkRecordingRasterizer::last->links; }
	typedef RasterizerCanvas::Item Item;
	Item *canvas_item() { return RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(item); }
	int command_count() { return int(canvas_item()->commands.size()); }
	// The last command, which must be a rect.
	const Item::CommandRect *last_rect() {
		Item *it = canvas_item();
		EXPECT_GT(it->commands.size(), 0u);
		const Item::Command *c = it->commands[it->commands.size() - 1];
		EXPECT_EQ(c->type, Item::Command::TYPE_RECT);
		return static_cast<const Item::CommandRect *>(c);
	}
	void clear_commands() { server->canvas_item_clear(item); }

public:
	// An RGBA8 image of p_width x p_height whose pixel alpha is p_alpha(x, y).
	template <class F>
	static Ref<Image> rgba_image(int p_width, int p_height, F p_alpha) {
		PoolVector<uint8_t> data;
		data.resize(p_width * p_height * 4);
		{
			PoolVector<uint8_t>::Write w = data.write();
			for (int y = 0; y < p_height; y++) {
				for (int x = 0; x < p_width; x++) {
					uint8_t *px = &w[(y * p_width + x) * 4];
					px[0] = uint8_t(x);
					px[1] = uint8_t(y);
					px[2] = 7;
					px[3] = uint8_t(p_alpha(x, y));
				}
			}
		}
		Ref<Image> img;
		img.instance();
		img->create(p_width, p_height, false, Image::FORMAT_RGBA8, data);
		return img;
	}
	static Ref<Image> opaque_image(int p_width, int p_height) {
		return rgba_image(p_width, p_height, [](int, int) { return 255; });
	}
};

#endif // QV_TEST_TEXTURE_FIXTURE_H
