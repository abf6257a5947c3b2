#ifndef QV_TEST_TEXT_FIXTURE_H
#define QV_TEST_TEXT_FIXTURE_H

// TextSceneFixture: the scene fixture with "res://" rooted in a fresh
// temporary folder, for tests that load and save text scenes and resources
// by their project paths. The folder of hand-written files is
// QV_TEXT_GOLDEN (tests/scene/resources/text).

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/variant/variant_writer.h"
#include "scene/resources/packed_scene.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>

// Whether a report's error text or its message is p_text.
inline bool reported(const ErrorCapture &p_errors, const std::string &p_text) {
	for (const CapturedError &e : p_errors.errors) {
		if (e.error == p_text || e.message == p_text) {
			return true;
		}
	}
	return false;
}

// The value's text: compares containers by content.
inline std::string value_text(const Variant &p_value) {
	String out;
	VariantWriter::write_to_string(p_value, out);
	return out.utf8().get_data();
}

// A chain of p_levels scenes, each a Node root holding the next one; the
// innermost holds only its root.
inline Ref<PackedScene> nested_scene_chain(int p_levels) {
	Ref<PackedScene> inner = memnew(PackedScene);
	inner->get_state()->add_name("Node");
	inner->get_state()->add_node(-1, -1, 0, 0, -1, -1);
	for (int i = 0; i < p_levels; i++) {
		Ref<PackedScene> outer = memnew(PackedScene);
		Ref<SceneState> st = outer->get_state();
		st->add_name("Node");
		st->add_node(-1, -1, 0, 0, -1, -1);
		st->add_node(0, 0, SceneState::TYPE_FROM_INSTANCE, 0, st->add_value(inner), -1);
		inner = outer;
	}
	return inner;
}

class TextSceneFixture : public SceneFixture {
	// Reaches the settings' protected root through a member pointer, which
	// a derived class may name.
	struct RootAccess : public ProjectSettings {
		static String ProjectSettings::*root() { return &RootAccess::resource_dir; }
	};
	String saved_root;

protected:
	TempDir dir;

	void SetUp() override {
		SceneFixture::SetUp();
		ProjectSettings *ps = ProjectSettings::get_singleton();
		saved_root = ps->*RootAccess::root();
		ps->*RootAccess::root() = dir.str();
	}
	void TearDown() override {
		ProjectSettings::get_singleton()->*RootAccess::root() = saved_root;
		SceneFixture::TearDown();
	}

	// A hand-written file of the test folder.
	static std::string golden(const std::string &p_name);
	// Copies a hand-written file into the project as p_res (relative).
	void install(const std::string &p_golden, const std::string &p_res) const { dir.write(p_res, golden(p_golden)); }
};

#endif // QV_TEST_TEXT_FIXTURE_H
