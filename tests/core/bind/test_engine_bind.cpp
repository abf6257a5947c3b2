// The "Engine" singleton: settings stored through Engine with its clamps,
// the frame counters as scripts see them, the named singletons, the
// information tables, and freeing a named singleton, which is refused.

#include "core/bind/engine_bind.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(EngineBind, SettingsThroughEngine) {
	Engine engine;
	_Engine e;
	ErrorCapture errors;
	const struct {
		const char *property;
		Variant set;
		Variant got;
	} cases[] = {
		{ "target_fps", -5, 0 },
		{ "target_fps", 30, 30 },
		{ "physics_jitter_fix", -1.0, 0.0 },
		{ "time_scale", -2.0, -2.0 }, // stored unchanged
		{ "iterations_per_second", 120, 120 },
		{ "iterations_per_second", 0, 120 }, // refused, the old value stays
		{ "editor_hint", true, false },
	};
	for (const auto &c : cases) {
		EXPECT_TRUE(ClassDB::set_property(&e, c.property, c.set)) << c.property;
		Variant got;
		EXPECT_TRUE(ClassDB::get_property(&e, c.property, got)) << c.property;
		EXPECT_EQ(got, c.got) << c.property;
	}
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"p_ips <= 0\" is true.");
}

TEST(EngineBind, FrameCounters) {
	Engine engine;
	_Engine e;
	for (int i = 0; i < 3; i++) {
		engine._add_idle_frame();
	}
	engine._add_physics_frame();
	EXPECT_EQ(e.get_idle_frames(), 3u);
	EXPECT_EQ(e.get_physics_frames(), 1u);
	// Frames drawn reach scripts as a wrapping 32-bit number.
	for (int i = 0; i < 3; i++) {
		engine._add_frame_drawn();
	}
	EXPECT_EQ(int64_t(e.call("get_frames_drawn")), 3);
	EXPECT_EQ(e.get_frames_per_second(), 1.0f);
	EXPECT_FALSE(e.is_in_physics_frame());
	EXPECT_EQ(e.get_main_loop(), nullptr);
}

TEST(EngineBind, SingletonsAndInformation) {
	Engine engine;
	_Engine e;
	engine.add_singleton(Engine::Singleton("Engine", &e));
	EXPECT_TRUE(e.has_singleton("Engine"));
	EXPECT_EQ(Object::cast_to<Object>(e.callv("get_singleton", Array(Variant(varray("Engine"))))), &e);
	{
		ErrorCapture errors;
		EXPECT_EQ(e.get_singleton_object("Nobody"), nullptr);
		EXPECT_EQ(errors.last(), "Condition \"!E\" is true. Returned: __null");
		EXPECT_FALSE(e.has_singleton("Nobody"));
	}

	const Dictionary version = e.get_version_info();
	EXPECT_EQ(int(version["hex"]), 197124);
	EXPECT_EQ(text(version["string"]), "3.2.4-beta1 (official)");
	// The credits are the engine's own tables, in their order and shape.
	const Dictionary authors = e.get_author_info();
	EXPECT_EQ(text(String(Variant(authors.keys()))), "[lead_developers, project_managers, founders, developers]");
	EXPECT_EQ(Dictionary(e.get_donor_info()).size(), 8);
	EXPECT_EQ(Array(Dictionary(e.get_donor_info())["bronze_donors"]).size(), 0);
	const Array copyright = e.get_copyright_info();
	ASSERT_GT(copyright.size(), 0);
	EXPECT_EQ(text(String(Variant(Dictionary(Array(Dictionary(copyright[0])["parts"])[0]).keys()))), "[files, copyright, license]");
	EXPECT_EQ(Dictionary(e.get_license_info()).size(), engine.get_license_info().size());
	// A fresh container each call.
	Dictionary changed = e.get_version_info();
	changed["major"] = 9;
	EXPECT_EQ(int(Dictionary(e.get_version_info())["major"]), 3);
}

TEST(EngineBind, FreeingANamedSingletonIsRefused) {
	Engine engine;
	Object *service = memnew(Object);
	engine.add_singleton(Engine::Singleton("Service", service));
	ErrorCapture errors;
	Variant::CallError ce;
	service->call("free", nullptr, 0, ce);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].message, "Can't free the engine singleton \"Service\".");
	EXPECT_EQ(service->get_class(), "Object"); // still alive
	memdelete(service);

	// Any other plain object is freed as before.
	Object *plain = memnew(Object);
	const ObjectID id = plain->get_instance_id();
	plain->call("free", nullptr, 0, ce);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

} // namespace QV_TEST_UNIT
