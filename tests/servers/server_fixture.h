#ifndef QV_TEST_SERVER_FIXTURE_H
#define QV_TEST_SERVER_FIXTURE_H

// RecordingServer: the working rendering server over the recording driver,
// with one active 2D viewport (100 x 100, drawn every frame) showing one
// canvas, for tests that read exactly what reaches the driver.

#include "core/config/project_settings.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_viewport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class RecordingServer : public testing::Test {
protected:
	ProjectSettings *settings = nullptr; // owned when made here
	RedoruRezize *server = nullptr; // a RedoruRezizeRaster, used through the interface as callers do
	RasterizerRecording *driver = nullptr;
	RID viewport;
	RID canvas;

	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		driver = RasterizerRecording::last_created;
		server->init();
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, 100, 100);
		server->viewport_set_update_mode(viewport, RedoruRezize::VIEWPORT_UPDATE_ALWAYS);
		server->viewport_set_active(viewport, true);
		canvas = server->canvas_create();
		server->viewport_attach_canvas(viewport, canvas);
	}

	void TearDown() override {
		server->finish();
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}

	RedoruRezizeCanvas::Item *item(RID p_item) { return RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(p_item); }

	// An item under p_parent with one rect command, so that it is drawn.
	RID drawn_item(RID p_parent, int p_z = 0) {
		RID it = server->canvas_item_create();
		server->canvas_item_set_parent(it, p_parent);
		server->canvas_item_add_rect(it, Rect2(0, 0, 10, 10), Color(1, 1, 1));
		server->canvas_item_set_z_index(it, p_z);
		return it;
	}

	// Draws one frame with the driver's log on; the calls it logged.
	std::vector<std::string> frame_log() {
		driver->log.calls.resize(0);
		driver->log.enabled = true;
		server->draw(false, 0.0);
		driver->log.enabled = false;
		std::vector<std::string> out;
		for (int i = 0; i < driver->log.calls.size(); i++) {
			out.push_back(driver->log.calls[i].utf8().get_data());
		}
		return out;
	}

	// The items the driver received, as "z <z> item <id>" lines, in order.
	std::vector<std::string> drawn_items() {
		std::vector<std::string> out;
		for (const std::string &line : frame_log()) {
			if (line.rfind("z ", 0) == 0) {
				out.push_back(line);
			}
		}
		return out;
	}

	static std::string line_of(int p_z, RID p_item) {
		return "z " + std::to_string(p_z) + " item " + std::to_string(p_item.get_id());
	}
};

#endif // QV_TEST_SERVER_FIXTURE_H
