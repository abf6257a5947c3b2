// Rich text effects: a transform's starting state and its shared
// environment, what running an effect's script answers, and the tag word
// an effect is known by.

#include "scene/resources/rich_text_effect.h"
#include "tests/support/bare_script_instance.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Answers "_process_custom_fx" with a fixed value (nil: no such method)
// and moves the transform it is given, as a script would.
class FixedEffectScript : public BareScriptInstance {
	Variant answer;

public:
	int calls = 0;
	int last_argcount = -1;
	Variant bbcode_member; // nil: no such member

	explicit FixedEffectScript(const Variant &p_answer) :
			answer(p_answer) {}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == StringName("bbcode") && bbcode_member.get_type() != Variant::NIL) {
			r_ret = bbcode_member;
			return true;
		}
		return false;
	}
	bool has_method(const StringName &p_method) const override { return answer.get_type() != Variant::NIL; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		calls++;
		last_argcount = p_argcount;
		if (answer.get_type() == Variant::NIL || p_method != StringName("_process_custom_fx")) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		CharFXTransform *t = Object::cast_to<CharFXTransform>(p_args[0]->operator Object *());
		t->set_offset(Point2(1, 0));
		return answer;
	}
};

TEST(RichTextEffectTest, AFreshTransformAndItsSharedEnvironment) {
	Ref<CharFXTransform> t;
	t.instance();
	EXPECT_EQ(t->get_relative_index(), 0u);
	EXPECT_EQ(t->get_absolute_index(), 0u);
	EXPECT_TRUE(t->is_visible());
	EXPECT_EQ(t->get_offset(), Point2());
	EXPECT_EQ(t->get_color(), Color(0, 0, 0, 1));
	EXPECT_EQ(t->get_character(), 0);
	EXPECT_EQ(t->get_elapsed_time(), 0.0f);
	EXPECT_TRUE(t->get_environment().empty());

	Dictionary d;
	t->set_environment(d);
	d["seen"] = 1;
	EXPECT_TRUE(t->get_environment().has("seen"));
	t->get_environment()["back"] = 2;
	EXPECT_TRUE(d.has("back"));
}

TEST(RichTextEffectTest, OnlyABoolTrueAnswerLetsEffectsGoOn) {
	struct Case {
		Variant answer;
		bool result;
	};
	const Case cases[] = { { true, true }, { false, false }, { 1, false }, { Variant(), false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.answer.get_type()).utf8().get_data());
		Ref<RichTextEffect> e;
		e.instance();
		FixedEffectScript *script = memnew(FixedEffectScript(c.answer));
		e->set_script_instance(script);
		Ref<CharFXTransform> t;
		t.instance();
		EXPECT_EQ(e->_process_effect_impl(t), c.result);
		EXPECT_EQ(script->calls, 1);
		EXPECT_EQ(script->last_argcount, 1);
	}
	// Without a script nothing is called and the answer is false.
	Ref<RichTextEffect> bare;
	bare.instance();
	Ref<CharFXTransform> t;
	t.instance();
	EXPECT_FALSE(bare->_process_effect_impl(t));
}

TEST(RichTextEffectTest, TheIdentifierComesFromTheScript) {
	Ref<RichTextEffect> e;
	e.instance();
	EXPECT_EQ(e->get_identifier().get_type(), Variant::NIL);
	FixedEffectScript *script = memnew(FixedEffectScript(true));
	script->bbcode_member = "ghost";
	e->set_script_instance(script);
	EXPECT_EQ(e->get_identifier(), Variant("ghost"));
	script->bbcode_member = 7; // any type is kept; only strings match tags
	EXPECT_EQ(e->get_identifier(), Variant(7));
	EXPECT_EQ(e->get_save_class(), "RichTextEffect");
}

} // namespace

} // namespace QV_TEST_UNIT
