// Member access: v[key] and v.member on values of every kind.

#include "core/string/core_string_names.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_util.h"

#include <gtest/gtest.h>

namespace {

Variant get(const Variant &p_v, const Variant &p_key, bool &r_valid) {
	r_valid = true;
	return p_v.get(p_key, &r_valid);
}

} // namespace

TEST(VariantAccess, IndexedReads) {
	bool valid;
	EXPECT_EQ(T(get("abc", -1, valid)), "c");
	EXPECT_TRUE(valid);
	get("abc", 3, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(get("", 0, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);

	EXPECT_EQ((double)get(Vector2(1, 2), 1.9, valid), 2.0);
	EXPECT_TRUE(valid);
	EXPECT_EQ((double)get(Vector2(1, 2), -1, valid), 2.0);
	get(Vector2(1, 2), 2, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ((double)get(Vector2(1, 2), "y", valid), 2.0);
	get(Vector2(1, 2), "z", valid);
	EXPECT_FALSE(valid);

	Color c(0.2, 0.4, 0.6, 1);
	EXPECT_FLOAT_EQ((float)get(c, 1, valid), 0.4f);
	get(c, 1.0, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ((int)get(Color(0.5, 0, 0), "r8", valid), 128);
	EXPECT_EQ((int)get(Color(0, 0, 0, 1), "a8", valid), 255);

	Transform t(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(7, 8, 9));
	EXPECT_EQ((Vector3)get(t, 3, valid), Vector3(7, 8, 9));
	EXPECT_EQ((Vector3)get(t, 0, valid), Vector3(1, 4, 7));
	get(t, "x", valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ((Basis)get(t, "basis", valid), t.basis);
	EXPECT_EQ((Vector3)get(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "y", valid), Vector3(2, 5, 8));
	EXPECT_EQ((Vector2)get(Rect2(1, 1, 2, 2), "end", valid), Vector2(3, 3));
	get(Plane(), 0, valid);
	EXPECT_FALSE(valid);

	Dictionary d;
	d[1] = "int";
	d[1.0] = "float";
	EXPECT_EQ(T(get(d, 1, valid)), "int");
	EXPECT_EQ(T(get(d, 1.0, valid)), "float");
	get(d, "absent", valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(d.size(), 2);

	PoolByteArray bytes;
	bytes.push_back(200);
	EXPECT_EQ((int)get(bytes, 0, valid), 200);
	get(5, 0, valid);
	EXPECT_FALSE(valid);
	get(Variant((Object *)nullptr), "x", valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, IndexedWrites) {
	bool valid;
	Variant s = "abc";
	s.set(1, 65, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(T(s), "aAc");
	s = "abc";
	s.set(1, "XY", &valid);
	EXPECT_EQ(T(s), "aXYc");
	s = "abc";
	s.set(1, Vector2(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(T(s), "abc");

	Variant r = Rect2(1, 1, 2, 2);
	r.set("end", Vector2(5, 5), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ((Rect2)r, Rect2(1, 1, 4, 4));

	Variant p = Plane();
	p.set("d", "1.5", &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(((Plane)p).d, 1.5f);
	p.set_named(CoreStringNames::get_singleton()->d, "2.5", &valid);
	EXPECT_FALSE(valid);
	EXPECT_FLOAT_EQ(((Plane)p).d, 1.5f);

	Variant dict = Dictionary();
	dict.set("new", 1, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(((Dictionary)dict).size(), 1);

	// Arrays are shared by their holders; pool arrays copy on write.
	Array arr;
	arr.push_back(0);
	Variant a1 = arr, a2 = arr;
	a1.set(0, 9, &valid);
	EXPECT_EQ(T(a2), "[9]");
	PoolIntArray ints;
	ints.push_back(0);
	Variant p1 = ints, p2 = ints;
	p1.set(0, 9, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(T(p1), "[9]");
	EXPECT_EQ(T(p2), "[0]");

	Variant strs = PoolStringArray();
	((PoolStringArray)strs).size();
	PoolStringArray one;
	one.push_back("x");
	strs = one;
	strs.set(0, 5, &valid);
	EXPECT_FALSE(valid);
	PoolByteArray b;
	b.push_back(0);
	Variant bv = b;
	bv.set(0, 300, &valid);
	EXPECT_EQ((int)bv.get(0), 44);

	Variant xf = Transform();
	xf.set(3, Vector3(1, 2, 3), &valid);
	EXPECT_EQ(((Transform)xf).origin, Vector3(1, 2, 3));
	Variant col = Color();
	col.set(0, 1, &valid);
	EXPECT_TRUE(valid);
	col.set(0.0, 1, &valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, NamedMembers) {
	const CoreStringNames *n = CoreStringNames::get_singleton();
	bool valid;
	Variant v2 = Vector2(1, 2);
	EXPECT_EQ((double)v2.get_named(n->y, &valid), 2.0);
	EXPECT_TRUE(valid);
	v2.get_named(n->z, &valid);
	EXPECT_FALSE(valid);
	// A name that is not interned as the member is not the member.
	v2.get_named(StringName("position"), &valid);
	EXPECT_FALSE(valid);

	Dictionary d;
	d["name"] = 1;
	EXPECT_EQ((int)Variant(d).get_named(StringName("name"), &valid), 1);
	EXPECT_TRUE(valid);

	Variant c = Color(1, 0, 0, 0.5);
	float h = ((Color)c).get_h(), s = ((Color)c).get_s();
	c.set_named(n->v, 0.5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(((Color)c).get_v(), 0.5f);
	EXPECT_FLOAT_EQ(((Color)c).get_h(), h);
	EXPECT_FLOAT_EQ(((Color)c).get_s(), s);
	EXPECT_FLOAT_EQ(((Color)c).a, 0.5f);
	c.set_named(n->g8, 255, &valid);
	EXPECT_FLOAT_EQ(((Color)c).g, 1.0f);
	c.set_named(n->r, "1", &valid);
	EXPECT_FALSE(valid);

	Variant q = Quat();
	q.set_named(n->w, 2, &valid);
	EXPECT_EQ(((Quat)q).w, 2);
	Variant ab = AABB();
	ab.set_named(n->end, Vector3(1, 2, 3), &valid);
	EXPECT_EQ(((AABB)ab).size, Vector3(1, 2, 3));
	Variant arr = Array();
	arr.set_named(n->x, 1, &valid);
	EXPECT_FALSE(valid);

	// A freed object held by a raw pointer is not touched.
	Object *obj = memnew(Object);
	Variant o = obj;
	memdelete(obj);
	o.get_named(n->x, &valid);
	EXPECT_FALSE(valid);
	o.set("x", 1, &valid);
	EXPECT_FALSE(valid);
}

#include "core/object/property_info.h"

TEST(VariantAccess, PropertyLists) {
	auto names = [](const Variant &p_v) {
		List<PropertyInfo> list;
		list.push_back(PropertyInfo(Variant::NIL, "kept"));
		p_v.get_property_list(&list);
		std::string out;
		for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			out += S(E->get().name) + ":" + S(Variant::get_type_name(E->get().type)) + " ";
		}
		return out;
	};
	EXPECT_EQ(names(Vector2()), "kept:Nil x:float y:float ");
	EXPECT_EQ(names(Plane()), "kept:Nil normal:Vector3 x:float y:float z:float d:float ");
	EXPECT_EQ(names(Color()), "kept:Nil r:float g:float b:float a:float h:float s:float v:float r8:int g8:int b8:int a8:int ");
	Dictionary d;
	d["a"] = 1;
	d[2] = 3;
	EXPECT_EQ(names(d), "kept:Nil a:String ");
	EXPECT_EQ(names(5), "kept:Nil ");
	EXPECT_EQ(names(Variant((Object *)nullptr)), "kept:Nil ");
}
