// The colour, server handle and node path entries.

#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

class ColorRidNodePathEntriesTest : public NativeFixture {
protected:
	const quoven_core_api_struct &api = qvnative_api_struct;
	const quoven_core_api_struct_1_1 &api_1_1 = qvnative_api_1_1;
	static const quoven_color *c(const Color &p_color) { return reinterpret_cast<const quoven_color *>(&p_color); }
	static String text(quoven_string p_image) {
		String *s = reinterpret_cast<String *>(&p_image);
		String out = *s;
		s->~String();
		return out;
	}
};

TEST_F(ColorRidNodePathEntriesTest, PackersRoundHalfAwayAndWrap) {
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	auto rgba32 = symbol<quoven_int(quoven_real, quoven_real, quoven_real, quoven_real)>(values, "values_rgba32");
	EXPECT_EQ(rgba32(1, 0.5f, 0, 1), -8388353);
	EXPECT_EQ((uint32_t)rgba32(0.2f, 0.4f, 0.6f, 0.8f), 0x336699CCu);
	EXPECT_EQ((uint32_t)rgba32(2, 0, 0, 0), 0xFE000000u);
	EXPECT_EQ((uint32_t)rgba32(-1, 0, 0, 0), 0x01000000u);
	const Color half(1, 0.5f, 0, 1);
	const quoven_color inverted = symbol<quoven_color(const quoven_color *)>(values, "values_inverted")(c(half));
	EXPECT_EQ(*reinterpret_cast<const Color *>(&inverted), Color(0, 0.5f, 1, 1));
	EXPECT_TRUE(values->terminate());

	EXPECT_EQ((uint32_t)api.quoven_color_to_argb32(c(half)), 0xFFFF8000u);
	EXPECT_EQ((uint32_t)api_1_1.quoven_color_to_abgr32(c(half)), 0xFF0080FFu);
	EXPECT_EQ((uint64_t)api_1_1.quoven_color_to_rgba64(c(half)), 0xFFFF80000000FFFFull);
	EXPECT_EQ(text(api.quoven_color_to_html(c(half), false)), "ff8000");
	EXPECT_EQ(text(api.quoven_color_to_html(c(half), true)), "ffff8000");
	EXPECT_EQ(text(api.quoven_color_to_html(c(Color(2, -1, 0, 1)), false)), "ff0000");
}

TEST_F(ColorRidNodePathEntriesTest, HueBlendAndOrder) {
	EXPECT_NEAR(api.quoven_color_get_h(c(Color(1, 0, 1))), 5.0f / 6.0f, 1e-6);
	EXPECT_NEAR(api.quoven_color_get_h(c(Color(0, 0, 1))), 2.0f / 3.0f, 1e-6);
	EXPECT_EQ(api.quoven_color_get_s(c(Color(0, 0, 0))), 0.0f);
	const Color any(0.3f, 0.3f, 0.3f);
	quoven_color hsv = api_1_1.quoven_color_from_hsv(c(any), -0.25f, 1, 1, 1);
	EXPECT_TRUE(reinterpret_cast<Color *>(&hsv)->is_equal_approx(Color(0.5f, 0, 1)));
	quoven_color blended = api.quoven_color_blend(c(Color(0, 0, 0, 0)), c(Color(1, 1, 1, 0)));
	EXPECT_EQ(*reinterpret_cast<Color *>(&blended), Color(0, 0, 0, 0));
	quoven_color contrasted = api.quoven_color_contrasted(c(Color(0.75f, 0.25f, 0.5f, 0.3f)));
	EXPECT_EQ(*reinterpret_cast<Color *>(&contrasted), Color(0.25f, 0.75f, 0, 0.3f));
	EXPECT_TRUE(api.quoven_color_operator_less(c(Color(1, 0, 0, 0)), c(Color(1, 0, 0, 1))));
	const Color same(0.5f, 0.5f, 0.5f);
	EXPECT_FALSE(api.quoven_color_operator_less(c(same), c(same)));
}

TEST_F(ColorRidNodePathEntriesTest, HandlesOfResources) {
	quoven_rid invalid, from;
	api.quoven_rid_new(&invalid);
	EXPECT_EQ(api.quoven_rid_get_id(&invalid), 0);
	Ref<Resource> plain_resource;
	plain_resource.instance();
	Object *plain = memnew(Object);
	for (const quoven_object *o : { (const quoven_object *)nullptr, (const quoven_object *)plain, (const quoven_object *)plain_resource.ptr() }) {
		api.quoven_rid_new_with_resource(&from, o);
		EXPECT_TRUE(api.quoven_rid_operator_equal(&from, &invalid));
		EXPECT_FALSE(api.quoven_rid_operator_less(&from, &invalid));
	}
	memdelete(plain);
}

TEST_F(ColorRidNodePathEntriesTest, NodePathsParseShareAndTurnIntoPropertyPaths) {
	struct Case {
		const char *text;
		bool absolute;
		int names;
		int subnames;
		const char *as_string;
		const char *property_path;
	} cases[] = {
		{ "", false, 0, 0, "", "" },
		{ "/", true, 0, 0, "/", "/" },
		{ "a//b/", false, 2, 0, "a/b", ":a/b" },
		{ "a:b:c", false, 1, 2, "a:b:c", ":a:b:c" },
		{ "/root/x", true, 2, 0, "/root/x", ":root/x" },
	};
	for (const Case &k : cases) {
		String source = k.text;
		quoven_node_path path, copy;
		api.quoven_node_path_new(&path, reinterpret_cast<const quoven_string *>(&source));
		EXPECT_EQ((bool)api.quoven_node_path_is_absolute(&path), k.absolute) << k.text;
		EXPECT_EQ(api.quoven_node_path_get_name_count(&path), k.names) << k.text;
		EXPECT_EQ(api.quoven_node_path_get_subname_count(&path), k.subnames) << k.text;
		EXPECT_EQ(text(api.quoven_node_path_as_string(&path)), k.as_string) << k.text;
		quoven_node_path property = api_1_1.quoven_node_path_get_as_property_path(&path);
		EXPECT_EQ(text(api.quoven_node_path_as_string(&property)), k.property_path) << k.text;
		api.quoven_node_path_destroy(&property);
		api.quoven_node_path_new_copy(&copy, &path);
		api.quoven_node_path_destroy(&path);
		EXPECT_EQ(text(api.quoven_node_path_as_string(&copy)), k.as_string) << k.text;
		api.quoven_node_path_destroy(&copy);
	}

	String source = "a:b:c";
	quoven_node_path path;
	api.quoven_node_path_new(&path, reinterpret_cast<const quoven_string *>(&source));
	EXPECT_EQ(text(api.quoven_node_path_get_concatenated_subnames(&path)), "b:c");
	ErrorCapture errors;
	for (int bad : { -1, 1 }) {
		EXPECT_TRUE(text(api.quoven_node_path_get_name(&path, bad)).empty());
	}
	EXPECT_EQ(errors.count(), 2u);
	api.quoven_node_path_destroy(&path);
}

// Packers wrap out-of-range channels where the html text clamps them; the
// grayscale warning comes once; path reports name their own function.
TEST_F(ColorRidNodePathEntriesTest, WrappingPackersWarningsAndPathReports) {
	const Color over(2, 0, 0, 0), under(-1, 0, 0, 0);
	EXPECT_EQ((uint32_t)api.quoven_color_to_rgba32(reinterpret_cast<const quoven_color *>(&over)), 0xFE000000u);
	EXPECT_EQ((uint32_t)api.quoven_color_to_rgba32(reinterpret_cast<const quoven_color *>(&under)), 0x01000000u);
	const Color mixed(2, -1, 0, 1);
	quoven_string html = api.quoven_color_to_html(reinterpret_cast<const quoven_color *>(&mixed), false);
	EXPECT_EQ(std::string(reinterpret_cast<String *>(&html)->utf8().get_data()), "ff0000");
	reinterpret_cast<String *>(&html)->~String();

	ErrorCapture errors;
	const Color grey(0.3f, 0.6f, 0.9f);
	for (int i = 0; i < 2; i++) {
		EXPECT_FLOAT_EQ(api.quoven_color_gray(reinterpret_cast<const quoven_color *>(&grey)), 0.6f);
	}
	EXPECT_LE(errors.count(), 1u);

	quoven_node_path empty, doubled, single;
	const String nothing, two = "a//b/", one = "a/b";
	api.quoven_node_path_new(&empty, reinterpret_cast<const quoven_string *>(&nothing));
	api.quoven_node_path_new(&doubled, reinterpret_cast<const quoven_string *>(&two));
	api.quoven_node_path_new(&single, reinterpret_cast<const quoven_string *>(&one));
	EXPECT_TRUE(api.quoven_node_path_operator_equal(&doubled, &single));
	EXPECT_FALSE(api.quoven_node_path_operator_equal(&doubled, &empty));
	struct Case {
		const char *name;
		std::function<quoven_string()> call;
		const char *report;
	} cases[] = {
		{ "name of empty", [&] { return api.quoven_node_path_get_name(&empty, 0); }, "Condition \"!data\" is true. Returned: StringName()" },
		{ "subname past end", [&] { return api.quoven_node_path_get_subname(&single, 0); }, "Index p_idx = 0 is out of bounds (data->subpath.size() = 0)." },
		{ "name below 0", [&] { return api.quoven_node_path_get_name(&single, -1); }, "Index p_idx = -1 is out of bounds (data->path.size() = 2)." },
		{ "concatenation of empty", [&] { return api.quoven_node_path_get_concatenated_subnames(&empty); }, "Condition \"!data\" is true. Returned: StringName()" },
	};
	for (const Case &c : cases) {
		errors.clear();
		quoven_string got = c.call();
		EXPECT_TRUE(reinterpret_cast<String *>(&got)->empty()) << c.name;
		EXPECT_EQ(errors.last(), c.report) << c.name;
		reinterpret_cast<String *>(&got)->~String();
	}
	for (quoven_node_path *p : { &empty, &doubled, &single }) {
		api.quoven_node_path_destroy(p);
	}
}

} // namespace QV_TEST_UNIT
