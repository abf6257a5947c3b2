// What a control asks of its script by name: the minimum size, hit test,
// input clipping, drag and drop and custom tooltips. A method the script
// lacks, or one that fails, counts as no answer and the control's own
// behaviour applies.

#include "core/object/script_language.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/support/bare_script_instance.h"

#include <map>

namespace QV_TEST_UNIT {

namespace {

// A script stand-in answering the methods it is given, recording the
// arguments of each call.
class AnswerScript : public BareScriptInstance {
public:
	std::map<std::string, Variant> answers;
	std::map<std::string, std::vector<Variant>> received;

	bool has_method(const StringName &p_method) const override { return answers.count(String(p_method).utf8().get_data()) > 0; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		const std::string name = String(p_method).utf8().get_data();
		const auto it = answers.find(name);
		if (it == answers.end()) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		std::vector<Variant> &args = received[name];
		for (int i = 0; i < p_argcount; i++) {
			args.push_back(*p_args[i]);
		}
		r_error.error = Variant::CallError::CALL_OK;
		return it->second;
	}
};

class ScriptAnswersTest : public GuiFixture {
protected:
	Control *scripted(AnswerScript *&r_script, const Rect2 &p_rect = Rect2(0, 0, 10, 10)) {
		Control *c = placed(root(), p_rect);
		r_script = memnew(AnswerScript);
		c->set_script_instance(r_script);
		return c;
	}
};

} // namespace

TEST_F(ScriptAnswersTest, HitTestsAndClippingFollowTheScriptsAnswers) {
	AnswerScript *script;
	Control *c = scripted(script);
	EXPECT_TRUE(c->has_point(Point2(1, 1))); // no method: the rect
	EXPECT_FALSE(c->clips_input());
	script->answers["has_point"] = 0;
	script->answers["_clips_input"] = true;
	EXPECT_FALSE(c->has_point(Point2(1, 1)));
	EXPECT_TRUE(c->clips_input());
	script->answers["has_point"] = "yes";
	EXPECT_TRUE(c->has_point(Point2(500, 500)));
	EXPECT_EQ(script->received["has_point"].back(), Variant(Point2(500, 500)));
	// The viewport's search honours both: the clip hides a child outside.
	Control *outside = placed(c, Rect2(20, 0, 5, 5));
	script->answers["has_point"] = false;
	EXPECT_EQ(gui()->_gui_find_control(Vector2(22, 2)), nullptr);
	script->answers.erase("_clips_input");
	EXPECT_EQ(gui()->_gui_find_control(Vector2(22, 2)), outside);
}

TEST_F(ScriptAnswersTest, TheMinimumSizeIsTheScriptsWhenItAnswers) {
	AnswerScript *script;
	Control *c = scripted(script);
	script->answers["_get_minimum_size"] = Vector2(40, 30);
	c->minimum_size_changed();
	flush();
	EXPECT_EQ(c->get_size(), Size2(40, 30));
	script->answers["_get_minimum_size"] = "not a size";
	EXPECT_EQ(c->get_minimum_size(), Size2());
}

TEST_F(ScriptAnswersTest, DragAndDropAskTheScriptWithoutAForwardingTarget) {
	AnswerScript *script;
	Control *c = scripted(script);
	EXPECT_EQ(c->get_drag_data(Point2(1, 2)), Variant());
	EXPECT_FALSE(c->can_drop_data(Point2(), 1));
	script->answers["get_drag_data"] = "data";
	script->answers["can_drop_data"] = 1;
	script->answers["drop_data"] = Variant();
	EXPECT_EQ(c->get_drag_data(Point2(1, 2)), Variant("data"));
	EXPECT_TRUE(c->can_drop_data(Point2(3, 4), "x"));
	c->drop_data(Point2(5, 6), "y");
	EXPECT_EQ(script->received["drop_data"], (std::vector<Variant>{ Point2(5, 6), "y" }));
	EXPECT_EQ(script->received["can_drop_data"], (std::vector<Variant>{ Point2(3, 4), "x" }));
}

TEST_F(ScriptAnswersTest, ACustomTooltipMustBeAControl) {
	AnswerScript *script;
	Control *c = scripted(script);
	EXPECT_EQ(c->make_custom_tooltip("t"), nullptr);
	Node *plain = add<Node>(root());
	script->answers["_make_custom_tooltip"] = plain;
	EXPECT_EQ(c->make_custom_tooltip("t"), nullptr);
	Control *tip = add<Control>(root());
	script->answers["_make_custom_tooltip"] = tip;
	EXPECT_EQ(c->make_custom_tooltip("t"), tip);
	EXPECT_EQ(script->received["_make_custom_tooltip"].back(), Variant("t"));
}

} // namespace QV_TEST_UNIT
