#ifndef QV_TEST_SCENE_FIXTURE_H
#define QV_TEST_SCENE_FIXTURE_H

// SceneFixture: a scene tree over the working rendering server (recording
// driver), the message queue and the scene classes, with frames driven by
// hand (iteration/idle) so every order is deterministic. LogNode records
// every notification, signal and callback it gets into one shared log, as
// "name:what" entries.

#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "core/os/input_event.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class RedoruRezize;

// The shared log; cleared by each fixture.
std::vector<std::string> &scene_log();
// The entries of the log that contain p_filter, in order.
std::vector<std::string> scene_log_with(const std::string &p_filter);

class LogNode : public Node {
	QVCLASS(LogNode, Node);

	void _record(const String &p_what);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Called with each notification after it is logged (tests hook it).
	std::function<void(LogNode *, int)> on_notification;
	// Called from "_input"/"_unhandled_input"/"_unhandled_key_input".
	std::function<void(LogNode *, const char *)> on_input;
	// Called from touch, after it is logged.
	std::function<void(LogNode *, int)> on_touch;
	bool log_process = true; // log the per-frame notifications

	void _on_signal(const String &p_signal);
	void _input(const Ref<InputEvent> &p_event);
	void _unhandled_input(const Ref<InputEvent> &p_event);
	void _unhandled_key_input(const Ref<InputEvent> &p_event);
	void touch(int p_value); // a method group calls reach
	void touch2(int p_a, int p_b);

	// Connects the node's own signals to its log.
	void log_signals();
	explicit LogNode(const String &p_name = "");
};

class SceneFixture : public testing::Test {
protected:
	RedoruRezize *server = nullptr;
	SceneTree *tree = nullptr;
	MessageQueue *queue = nullptr; // owned when made here
	ErrorCapture errors{ true };

	void SetUp() override;
	void TearDown() override;

	Viewport *root() const { return tree->get_root(); }
	LogNode *add(Node *p_parent, const String &p_name);
	void frame(float p_step = 0.016f) {
		tree->iteration(p_step);
		tree->idle(p_step);
	}
};

#endif // QV_TEST_SCENE_FIXTURE_H
