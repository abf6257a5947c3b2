#ifndef QV_TEST_ENVIRONMENT_FIXTURE_H
#define QV_TEST_ENVIRONMENT_FIXTURE_H

// EnvironmentFixture: the text scene fixture (a scene tree over the working
// server and the recording driver, "res://" in a temporary folder) with
// the driver's records at hand: the environment groups and skies it keeps
// and the names of the calls it logs (the log starts off).

#include "core/object/class_db.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_scene.h"
#include "tests/scene/resources/text_fixture.h"

#include <string>
#include <vector>

// An object's property list (with its own rules applied), or a class's
// own registered one (p_object null).
inline std::vector<PropertyInfo> property_list(const Object *p_object, const char *p_class = nullptr) {
	List<PropertyInfo> list;
	if (p_object) {
		p_object->get_property_list(&list);
	} else {
		ClassDB::get_property_list(p_class, &list, true);
	}
	std::vector<PropertyInfo> out;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

// The stored properties a resource's file holds of its own (not those of
// every resource or object).
inline std::vector<String> stored_properties(const Object *p_object) {
	std::vector<String> out;
	for (const PropertyInfo &pi : property_list(p_object)) {
		if ((pi.usage & PROPERTY_USAGE_STORAGE) && !pi.name.begins_with("resource_") && pi.name != "script") {
			out.push_back(pi.name);
		}
	}
	return out;
}

class EnvironmentFixture : public TextSceneFixture {
protected:
	RasterizerRecording *driver() const { return RasterizerRecording::last_created; }
	// The group operation p_operation last sent for environment p_env.
	Array group(RID p_env, const char *p_operation) const { return driver()->scene.environment_get_group(p_env, p_operation); }
	// The driver's record of a sky or texture.
	const RasterizerStorageRecording::Sky *sky_record(RID p_rid) const { return driver()->storage.sky_owner.get_or_null(p_rid); }
	const RasterizerStorageRecording::Texture *texture_record(RID p_rid) const { return driver()->storage.texture_owner.get_or_null(p_rid); }
	const RedoruRezizeScene::Scenario *scenario(RID p_rid) const { return RedoruRezizeGlobals::scene->scenario_owner.get_or_null(p_rid); }

	// Starts logging the driver's calls afresh.
	void start_log() {
		driver()->log.enabled = true;
		driver()->log.calls.resize(0);
	}
	// The calls logged since start_log (or the last take), then forgets them.
	std::vector<std::string> take_log() {
		std::vector<std::string> out;
		for (int i = 0; i < driver()->log.calls.size(); i++) {
			out.push_back(driver()->log.calls[i].utf8().get_data());
		}
		driver()->log.calls.resize(0);
		return out;
	}
	// The logged calls named p_name.
	int logged(const std::string &p_name) {
		int n = 0;
		for (int i = 0; i < driver()->log.calls.size(); i++) {
			n += driver()->log.calls[i] == String(p_name.c_str());
		}
		return n;
	}
	void TearDown() override {
		if (driver()) {
			driver()->log.enabled = false;
		}
		TextSceneFixture::TearDown();
	}
};

#endif // QV_TEST_ENVIRONMENT_FIXTURE_H
