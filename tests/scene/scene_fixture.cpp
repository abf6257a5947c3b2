/*
 * Logs what happens to test nodes and builds the world they live in. LogNode turns notifications,
 * input callbacks, touches and signals into entries of the one list behind scene_log(), and its
 * hooks run after the entry is in. The scene classes are registered once per program by a global
 * test environment, while SceneFixture makes a server, theme and tree for each test and takes them
 * down in reverse order. The log, the singletons and the rasterizer creation function are global,
 * so two fixtures cannot be set up at once.
 */
#include "tests/scene/scene_fixture.h"

#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "drivers/png/image_loader_png.h"
#include "scene/register_scene_types.h"
#include "scene/resources/default_theme.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

std::vector<std::string> &scene_log() {
	static std::vector<std::string> log;
	return log;
}

std::vector<std::string> scene_log_with(const std::string &p_filter) {
	std::vector<std::string> out;
	for (const std::string &s : scene_log()) {
		if (s.find(p_filter) != std::string::npos) {
			out.push_back(s);
		}
	}
	return out;
}

// Returns null for a notification without a short name, which LogNode takes as "do not log"; the
// hook still gets it.
static const char *_notification_name(int p_what) {
	switch (p_what) {
		case Node::NOTIFICATION_ENTER_TREE:
			return "ENTER";
		case Node::NOTIFICATION_EXIT_TREE:
			return "EXIT";
		case Node::NOTIFICATION_MOVED_IN_PARENT:
			return "MOVED";
		case Node::NOTIFICATION_READY:
			return "READY";
		case Node::NOTIFICATION_PAUSED:
			return "PAUSED";
		case Node::NOTIFICATION_UNPAUSED:
			return "UNPAUSED";
		case Node::NOTIFICATION_PHYSICS_PROCESS:
			return "PHYSICS";
		case Node::NOTIFICATION_PROCESS:
			return "PROCESS";
		case Node::NOTIFICATION_PARENTED:
			return "PARENTED";
		case Node::NOTIFICATION_UNPARENTED:
			return "UNPARENTED";
		case Node::NOTIFICATION_PATH_CHANGED:
			return "PATH";
		case Node::NOTIFICATION_INTERNAL_PROCESS:
			return "IPROCESS";
		case Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			return "IPHYSICS";
		case Node::NOTIFICATION_POST_ENTER_TREE:
			return "POST_ENTER";
		case Node::NOTIFICATION_WM_QUIT_REQUEST:
			return "QUIT_REQUEST";
		default:
			return nullptr;
	}
}

LogNode::LogNode(const String &p_name) {
	if (p_name != "") {
		set_name(p_name);
	}
}

void LogNode::_record(const String &p_what) {
	scene_log().push_back((String(get_name()) + ":" + p_what).utf8().get_data());
}

void LogNode::_notification(int p_what) {
	const char *name = _notification_name(p_what);
	// With log_process off these four are left out of the log, but on_notification is still called
	// for them.
	const bool per_frame = p_what == NOTIFICATION_PROCESS || p_what == NOTIFICATION_PHYSICS_PROCESS || p_what == NOTIFICATION_INTERNAL_PROCESS || p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS;
	if (name && (log_process || !per_frame)) {
		_record(name);
	}
	// The hook is held back at deletion, when the node is already on its way out.
	if (on_notification && p_what != NOTIFICATION_PREDELETE) {
		on_notification(this, p_what);
	}
}

void LogNode::_on_signal(const String &p_signal) {
	_record("\"" + p_signal + "\"");
}

void LogNode::_input(const Ref<InputEvent> &p_event) {
	_record("_input");
	if (on_input) {
		on_input(this, "_input");
	}
}

void LogNode::_unhandled_input(const Ref<InputEvent> &p_event) {
	_record("_unhandled_input");
	if (on_input) {
		on_input(this, "_unhandled_input");
	}
}

void LogNode::_unhandled_key_input(const Ref<InputEvent> &p_event) {
	_record("_unhandled_key_input");
	if (on_input) {
		on_input(this, "_unhandled_key_input");
	}
}

void LogNode::touch(int p_value) {
	_record("touch " + itos(p_value));
	if (on_touch) {
		on_touch(this, p_value);
	}
}

void LogNode::touch2(int p_a, int p_b) {
	_record("touch2 " + itos(p_a) + " " + itos(p_b));
}

void LogNode::log_signals() {
	static const char *const signals[] = { "tree_entered", "tree_exiting", "tree_exited", "ready", "renamed" };
	for (const char *s : signals) {
		Vector<Variant> binds;
		// The signal's name is bound as the argument of _on_signal, so one method serves them all:
		// "ready" on node A is logged as A:"ready", quotes included, which tells it apart from the
		// READY notification.
		binds.push_back(String(s));
		connect(s, this, "_on_signal", binds);
	}
}

void LogNode::_bind_methods() {
	ClassDB::bind_method("_on_signal", &LogNode::_on_signal);
	ClassDB::bind_method("_input", &LogNode::_input);
	ClassDB::bind_method("_unhandled_input", &LogNode::_unhandled_input);
	ClassDB::bind_method("_unhandled_key_input", &LogNode::_unhandled_key_input);
	ClassDB::bind_method("touch", &LogNode::touch);
	ClassDB::bind_method("touch2", &LogNode::touch2);
}

namespace {

// The scene classes are registered once for the whole test program.
class SceneEnvironment : public testing::Environment {
public:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	ImageLoaderPNG *png = nullptr;

	void SetUp() override {
		// A singleton that already exists is used as it is; the member then stays null and
		// TearDown leaves that singleton alone.
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		// Declared at start-up, read by the controls at every tooltip.
		GLOBAL_DEF("display/mouse_cursor/tooltip_position_offset", Point2(10, 10));
		// As start-up does: the PNG decoder before the scene types, whose
		// default theme decodes its images; the theme's textures live in the
		// server they were made in, so that one is only the registration's
		// and each fixture builds the theme anew in its own server.
		png = memnew(ImageLoaderPNG);
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		RedoruRezize *registration_server = memnew(RedoruRezizeRaster);
		registration_server->init();
		register_scene_types();
		clear_default_theme();
		registration_server->finish();
		memdelete(registration_server);
		ClassDB::register_class<LogNode>();
	}
	void TearDown() override {
		unregister_scene_types();
		memdelete(png);
		if (settings) {
			memdelete(settings);
		}
		if (engine) {
			memdelete(engine);
		}
	}
};

// Runs during static initialisation, before the tests start; GoogleTest takes ownership of the
// environment and deletes it.
testing::Environment *const scene_env = testing::AddGlobalTestEnvironment(new SceneEnvironment);

} // namespace

void SceneFixture::SetUp() {
	scene_log().clear();
	if (!MessageQueue::get_singleton()) {
		queue = memnew(MessageQueue);
	}
	Rasterizer::set_create_func(RasterizerRecording::create_current);
	server = memnew(RedoruRezizeRaster);
	server->init();
	// The theme's textures are made in the current server, so this comes after init() and before
	// the tree that uses the theme.
	make_default_theme(false, Ref<Font>());
	tree = memnew(SceneTree);
	tree->init();
}

void SceneFixture::TearDown() {
	if (tree) {
		tree->finish();
		memdelete(tree);
	}
	// Calls still queued are run once the tree is gone but while the theme and server still exist.
	MessageQueue::get_singleton()->flush();
	// Must come before finish(), since the theme's textures belong to this server.
	clear_default_theme();
	server->finish();
	memdelete(server);
	if (queue) {
		memdelete(queue);
	}
}

// The parent owns the new node, so tests do not delete it themselves.
LogNode *SceneFixture::add(Node *p_parent, const String &p_name) {
	LogNode *n = memnew(LogNode(p_name));
	p_parent->add_child(n);
	return n;
}
