// The BBCode reader: the tree each tag builds, markup shown as text when no
// rule takes it, the per-call tag stack, colours, effect parameters, the
// processing switch, custom effects and their parameter dictionaries, and
// resource paths from markup kept inside the game's folders.

#include "core/string/node_path.h"
#include "core/variant/array.h"
#include <initializer_list>
#include "tests/scene/gui/rich_text_fixture.h"
#include "tests/support/bare_script_instance.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

using RTL = RichTextLabel;

// An effect script that names its tag through the "bbcode" member.
class NamedEffectScript : public BareScriptInstance {
	String name;

public:
	explicit NamedEffectScript(const String &p_name) :
			name(p_name) {}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == StringName("bbcode")) {
			r_ret = name;
			return true;
		}
		return false;
	}
	bool has_method(const StringName &) const override { return false; }
	Variant call(const StringName &, const Variant **, int, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
};

Vector<String> words(std::initializer_list<const char *> p_words) {
	Vector<String> v;
	for (const char *w : p_words) {
		v.push_back(w);
	}
	return v;
}

class RichTextBBCodeTest : public RichTextFixture {
protected:
	std::string parsed(const String &p_markup) {
		label->parse_bbcode(p_markup);
		return tree();
	}
	static Ref<RichTextEffect> effect_named(const String &p_name) {
		Ref<RichTextEffect> e;
		e.instance();
		e->set_script_instance(memnew(NamedEffectScript(p_name)));
		return e;
	}
	template <class T>
	T *first_item() { return static_cast<T *>(label->main->child_items.front()->get()); }
};

TEST_F(RichTextBBCodeTest, TagsBuildTheirScopes) {
	struct Case {
		const char *markup;
		std::string tree;
	};
	const Case cases[] = {
		{ "", "" },
		{ "plain\ntext", "'plain' / 'text'" },
		{ "[b]x[/b]y", "bold['x'] 'y'" },
		{ "[i][b]x[/b][/i]", "italics[bold_italics['x']]" },
		{ "[b][i]x[/i][/b]", "bold[bold_italics['x']]" },
		{ "[code][b]x[/b][/code]", "mono[bold['x']]" },
		{ "[u][s]x[/s][/u]", "u[s['x']]" },
		{ "[center]c[/center][fill]f[/fill][right]r[/right]", "align1['c'] align3['f'] align2['r']" },
		{ "[ul]a[/ul][ol]b[/ol]", "list2['a'] list0['b']" },
		{ "[indent][indent]x[/indent][/indent][indent]y", "indent1[indent2['x']] indent1['y']" },
		{ "[table=2][cell]a[/cell][cell]b[/cell][/table]c", "table2[cell['a'] cell['b']] 'c'" },
		{ "[table=0]", "table1" },
		{ "[table=x]", "table1" },
		{ "[url]target[/url]", "@target['target']" },
		{ "[url=where]words[/url]", "@where['words']" },
		{ "[color=#80ff0000]x", "#80ff0000['x']" },
		{ "[color=teal]x", "#ff008080['x']" },
		{ "[color=orange]x", "#ffffffff['x']" }, // the theme's default colour
		{ "[color=Red]x", "#ffffffff['x']" },
		{ "[font=res://no_such_font.tres]x[/font]", "normal['x']" },
		{ "[fade]a[/fade][shake]b[/shake][wave]c[/wave][tornado]d[/tornado][rainbow]e[/rainbow]",
				"fade['a'] shake['b'] wave['c'] tornado['d'] rainbow['e']" },
		{ "[ wave]x", "wave['x']" }, // effects compare the tag word only
		{ "[img]res://no_such.png[/img]after", "'after'" }, // the path is never shown
		// A scope refused inside a table is still closed by its tag, and
		// that pop leaves the table: what follows lands beside it.
		{ "[table=1][u]x[/u]y", "table1 'y'" },
		{ "[table=1][color=red]a[/color][cell]b[/cell][/table]c", "table1 'bc'" },
	};
	label->add_color_override("default_color", Color(1, 1, 1));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.markup);
		ErrorCapture quiet;
		EXPECT_EQ(parsed(c.markup), c.tree);
	}
}

TEST_F(RichTextBBCodeTest, MarkupNoRuleTakesIsShownAsText) {
	struct Case {
		const char *markup;
		std::string tree;
	};
	const Case cases[] = {
		{ "[b][size=12]asdasd[/size][/b]", "bold['[size=12]asdasd[/size]']" },
		{ "a[b", "'a[b'" },
		{ "x[b]y[unclosed", "'x' bold['y[unclosed']" },
		{ "[]x[ ]", "'[]x[ ]'" },
		{ "[/b]x", "'[/b]x'" },
		{ "[B]x[Center]", "'[B]x[Center]'" },
		{ "[ b]x", "'[ b]x'" },
		{ "[ghost]x[/ghost]", "'[ghost]x[/ghost]'" },
		// Mis-nesting shows the closing tag and still clears the flag of the
		// newest tag, so the next [b] is plain bold.
		{ "[b][i]x[/b][b]y", "bold[bold_italics['x[/b]' bold['y']]]" },
		{ "[table=1]x[/table]", "table1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.markup);
		EXPECT_EQ(parsed(c.markup), c.tree);
	}
}

TEST_F(RichTextBBCodeTest, OpenTagsBelongToOneCall) {
	label->parse_bbcode("[b]x");
	label->append_bbcode("[/b]y");
	EXPECT_EQ(tree(), "bold['x[/b]y']");
}

TEST_F(RichTextBBCodeTest, ColourCodesAndBadCodes) {
	ErrorCapture errors;
	EXPECT_EQ(parsed("[color=#zz]x"), "#ff000000['x']");
	EXPECT_GE(errors.count(), 1u);
	EXPECT_EQ(parsed("[color=#f00]x"), "#ffff0000['x']");
}

TEST_F(RichTextBBCodeTest, EffectParametersAndDefaults) {
	parsed("[fade]x");
	EXPECT_EQ(first_item<RTL::ItemFade>()->fade_start, 0);
	EXPECT_EQ(first_item<RTL::ItemFade>()->length, 10);
	parsed("[fade start=3 length=-2]x");
	EXPECT_EQ(first_item<RTL::ItemFade>()->fade_start, 3);
	EXPECT_EQ(first_item<RTL::ItemFade>()->length, -2);
	parsed("[shake level=9 rate=2.5]x");
	EXPECT_EQ(first_item<RTL::ItemShake>()->strength, 9);
	EXPECT_FLOAT_EQ(first_item<RTL::ItemShake>()->rate, 2.5f);
	parsed("[shake]x");
	EXPECT_EQ(first_item<RTL::ItemShake>()->strength, 5);
	EXPECT_FLOAT_EQ(first_item<RTL::ItemShake>()->rate, 20.0f);
	parsed("[wave amp=50 freq=2 amp=10 speed=3]x");
	EXPECT_FLOAT_EQ(first_item<RTL::ItemWave>()->amplitude, 10.0f);
	EXPECT_FLOAT_EQ(first_item<RTL::ItemWave>()->frequency, 2.0f);
	parsed("[tornado]x");
	EXPECT_FLOAT_EQ(first_item<RTL::ItemTornado>()->radius, 10.0f);
	EXPECT_FLOAT_EQ(first_item<RTL::ItemTornado>()->frequency, 1.0f);
	parsed("[rainbow sat=0.5 freq=3]x");
	EXPECT_FLOAT_EQ(first_item<RTL::ItemRainbow>()->saturation, 0.5f);
	EXPECT_FLOAT_EQ(first_item<RTL::ItemRainbow>()->value, 0.8f);
	EXPECT_FLOAT_EQ(first_item<RTL::ItemRainbow>()->frequency, 3.0f);
}

TEST_F(RichTextBBCodeTest, CellRatioSetsTheColumnOfTheNextCell) {
	parsed("[table=2][cell]a[/cell][cell=3]b[/cell][/table]");
	const RTL::ItemTable *table = first_item<RTL::ItemTable>();
	EXPECT_FALSE(table->columns[0].expand);
	EXPECT_TRUE(table->columns[1].expand);
	EXPECT_EQ(table->columns[1].expand_ratio, 3);
	parsed("[table=1][cell=0]a");
	EXPECT_EQ(first_item<RTL::ItemTable>()->columns[0].expand_ratio, 1);
	// The widest table is built; a wider count from the text (it asked for
	// gigabytes) is refused, and its cell and closing tags open and close
	// nothing.
	parsed("[table=4096][cell]a[/cell][/table]");
	EXPECT_EQ(first_item<RTL::ItemTable>()->columns.size(), 4096);
	ErrorCapture errors;
	parsed("[u][table=2000000000][cell]a[/cell][/table]b[/u]c");
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has("Condition \"p_columns > MAX_TABLE_COLUMNS\" is true."));
	EXPECT_EQ(tree(), "u['ab'] 'c'");
	errors.clear();
	parsed("[cell=2]x");
	EXPECT_TRUE(errors.has("Condition \"current->type != ITEM_TABLE\" is true. Returned: -1"));
	EXPECT_EQ(tree(), "'x'");
}

TEST_F(RichTextBBCodeTest, AnimatedEffectsSwitchInternalProcessing) {
	struct Case {
		const char *first;
		const char *second; // appended after the first; null for none
		bool processing;
	};
	const Case cases[] = {
		{ "[fade]x[/fade]", nullptr, false },
		{ "[wave]x[/wave]", nullptr, true },
		{ "[b][wave]x[/wave][/b]", nullptr, true },
		{ "[b][wave]x[/wave][/b]", "plain", false },
		{ "[rainbow]x[/rainbow]", "plain", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.first);
		label->parse_bbcode(c.first);
		if (c.second) {
			label->append_bbcode(c.second);
		}
		EXPECT_EQ(label->is_processing_internal(), c.processing);
	}
}

TEST_F(RichTextBBCodeTest, CustomEffectsMatchTheirIdentifier) {
	label->install_effect(effect_named("ghost"));
	ASSERT_EQ(label->get_effects().size(), 1);
	EXPECT_EQ(parsed("[ghost freq=5 span=10]x[/ghost]y"), "fx['x'] 'y'");
	RTL::ItemCustomFX *fx = first_item<RTL::ItemCustomFX>();
	EXPECT_EQ(fx->effect_resource, label->custom_effects[0]);
	const Dictionary env = fx->char_state->get_environment();
	EXPECT_EQ(env.size(), 2);
	EXPECT_EQ(env["freq"], Variant(5.0));
	EXPECT_EQ(env["span"], Variant(10.0));
	EXPECT_TRUE(label->is_processing_internal());
	// Built-in names win over an effect of the same identifier.
	label->install_effect(effect_named("b"));
	EXPECT_EQ(parsed("[b]x[/b][b level=1]y[/b]"), "bold['x'] fx['y']");

	// Null entries are kept and skipped; values that are no effect count as null.
	Vector<Variant> effects;
	effects.push_back(Variant());
	effects.push_back(label->custom_effects[0]);
	label->set_effects(effects);
	EXPECT_EQ(label->get_effects().size(), 2);
	EXPECT_EQ(label->get_effects()[0].get_type(), Variant::OBJECT);
	EXPECT_EQ(parsed("[ghost]x"), "fx['x']");
	// An effect without a script matches nothing; a non-effect is ignored.
	Ref<RichTextEffect> bare;
	bare.instance();
	effects.resize(0);
	effects.push_back(bare);
	label->set_effects(effects);
	label->install_effect(Variant(5));
	EXPECT_EQ(label->get_effects().size(), 1);
	EXPECT_EQ(parsed("[ghost]x"), "'[ghost]x'");
}

TEST_F(RichTextBBCodeTest, EffectsReparseTheStoredMarkup) {
	label->set_use_bbcode(true);
	label->set_bbcode("[ghost]x[/ghost]");
	EXPECT_EQ(tree(), "'[ghost]x[/ghost]'");
	label->append_bbcode("[b]gone after the reparse[/b]");
	label->install_effect(effect_named("ghost"));
	EXPECT_EQ(tree(), "fx['x']");
	// Also with the switch off.
	label->set_use_bbcode(false);
	EXPECT_EQ(tree(), "'[ghost]x[/ghost]'");
	label->set_effects(label->get_effects());
	EXPECT_EQ(tree(), "fx['x']");
}

TEST_F(RichTextBBCodeTest, StoredMarkupIsParsedOnlyInsideTheTreeWithTheSwitchOn) {
	RTL *outside = make_label(false);
	std::swap(outside, label);
	label->set_use_bbcode(true);
	label->set_bbcode("[b]x[/b]");
	EXPECT_EQ(tree(), "'[b]x[/b]'");
	EXPECT_EQ(label->get_bbcode(), "[b]x[/b]");
	root()->add_child(label);
	EXPECT_EQ(tree(), "bold['x']");
	label->set_use_bbcode(true); // unchanged: nothing happens
	EXPECT_EQ(tree(), "bold['x']");
	label->set_use_bbcode(false);
	EXPECT_EQ(tree(), "'[b]x[/b]'");
	// Text set through "text" is never parsed.
	label->set_use_bbcode(true);
	label->set_text("[b]y[/b]");
	EXPECT_EQ(tree(), "'[b]y[/b]'");
	EXPECT_EQ(label->get_bbcode(), "[b]x[/b]");
	std::swap(outside, label);
}

TEST_F(RichTextBBCodeTest, ParameterWordsBecomeTypedValues) {
	const Dictionary d = label->parse_expressions_for_values(
			words({ "c=#ff0000", "p=$Player", "on=true", "off=false", "list=1,2,3", "s=hello", "n=-5", "v=1.5.2", "x=x12", "one=1,", "a=", "=5" }));
	EXPECT_EQ(d["c"], Variant(Color(1, 0, 0, 1)));
	EXPECT_EQ(d["p"], Variant(NodePath("Player")));
	EXPECT_EQ(d["on"], Variant(true));
	EXPECT_EQ(d["off"], Variant(false));
	Array list;
	list.push_back(1.0);
	list.push_back(2.0);
	list.push_back(3.0);
	EXPECT_EQ(d["list"], Variant(list));
	EXPECT_EQ(d["s"], Variant(String("hello")));
	EXPECT_EQ(d["n"], Variant(-5.0));
	EXPECT_EQ(d["v"], Variant(String("1.5.2")));
	EXPECT_EQ(d["x"].get_type(), Variant::REAL);
	EXPECT_EQ(d["one"], Variant(1.0));
	EXPECT_FALSE(d.has("a"));
	EXPECT_EQ(d[""], Variant(5.0));
	// Reading stops at the first word without exactly one "=".
	const Dictionary stopped = label->parse_expressions_for_values(words({ "a=1", "junk", "b=2" }));
	EXPECT_EQ(stopped.size(), 1);
	EXPECT_EQ(stopped["a"], Variant(1.0));
	EXPECT_EQ(label->parse_expressions_for_values(words({ "a=b=c", "d=1" })).size(), 0);
	// A boolean word ending in a line feed adds nothing and is left out.
	EXPECT_FALSE(label->parse_expressions_for_values(words({ "t=true\n" })).has("t"));
}

// Absolute paths and other schemes are refused by the tag; a ".." that
// climbs out of a game folder is refused by the file layer, which loads
// nothing from outside either way (the program
// rich_text_image_paths_stay_in_the_game shows a ".." that stays inside
// loading).
TEST_F(RichTextBBCodeTest, ResourcePathsFromMarkupStayInsideTheGameFolders) {
	const struct {
		const char *markup;
		bool refused_by_the_tag;
	} cases[] = {
		{ "[img]/etc/passwd[/img]", true },
		{ "[img]file:///etc/hosts[/img]", true },
		{ "[font=/usr/share/fonts/x.ttf]t[/font]", true },
		{ "[img]res://../secret.png[/img]", false },
		{ "[img]user://a/../../b.png[/img]", false },
		{ "[img=4x4]..\\up.png[/img]", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.markup);
		ErrorCapture errors;
		label->parse_bbcode(c.markup);
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].error.find("Refused the resource path") != std::string::npos, c.refused_by_the_tag);
		EXPECT_EQ(label->main->child_items.size(), String(c.markup).begins_with("[font") ? 1 : 0);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
