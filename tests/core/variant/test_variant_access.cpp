// Member access: v[key] and v.member on values of every kind.

#include "core/string/core_string_names.h"
#include "core/variant/variant.h"
#include "core/variant/variant_types.h"
#include "tests/core/variant/variant_test_util.h"
#include "core/object/property_info.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// The flag is preset to true, so a false afterwards can only have been written by Variant::get;
// the value returned by an earlier call cannot leak into the next check.
Variant get(const Variant &p_v, const Variant &p_key, bool &r_valid) {
	r_valid = true;
	return p_v.get(p_key, &r_valid);
}

} // namespace

TEST(VariantAccess, IndexedReads) {
	bool valid;
	// A negative index counts from the end: -1 on three characters is index 2, "c". Index 3 is one
	// past the end and is refused, not wrapped.
	EXPECT_EQ(T(get("abc", -1, valid)), "c");
	EXPECT_TRUE(valid);
	get("abc", 3, valid);
	EXPECT_FALSE(valid);
	// Empty text has no character 0, so the read is refused and gives Nil, not an empty String.
	EXPECT_EQ(get("", 0, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);

	// A float index is truncated, not rounded to nearest: 1.9 and 1.2 would both pick component 1,
	// which is y = 2.
	EXPECT_EQ((double)get(Vector2(1, 2), 1.9, valid), 2.0);
	EXPECT_TRUE(valid);
	// Negative indices wrap here too: -1 means component 1 of the two.
	EXPECT_EQ((double)get(Vector2(1, 2), -1, valid), 2.0);
	get(Vector2(1, 2), 2, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ((double)get(Vector2(1, 2), "y", valid), 2.0);
	get(Vector2(1, 2), "z", valid);
	EXPECT_FALSE(valid);

	Color c(0.2, 0.4, 0.6, 1);
	// Color accepts an int index but refuses a float one, even the whole number 1.0, unlike
	// Vector2 above.
	EXPECT_FLOAT_EQ((float)get(c, 1, valid), 0.4f);
	get(c, 1.0, valid);
	EXPECT_FALSE(valid);
	// 0.5 * 255 is 127.5, which rounds up to 128; truncation would give 127.
	EXPECT_EQ((int)get(Color(0.5, 0, 0), "r8", valid), 128);
	EXPECT_EQ((int)get(Color(0, 0, 0, 1), "a8", valid), 255);
	// Channels no int holds times 255 give the nearest int limit, NaN gives 0.
	const Color wide(1e10, -1e10, NAN, 1);
	// Read as int64_t so that a result outside the 32-bit range would show up here instead of
	// being narrowed by the test's own cast.
	EXPECT_EQ((int64_t)get(wide, "r8", valid), (int64_t)INT32_MAX);
	EXPECT_EQ((int64_t)get(wide, "g8", valid), (int64_t)INT32_MIN);
	EXPECT_EQ((int64_t)get(wide, "b8", valid), 0);

	Transform t(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(7, 8, 9));
	// Index 3 is the origin, while 0 to 2 are columns of the basis. The nine numbers fill it row
	// by row, so column 0 is (1, 4, 7).
	EXPECT_EQ((Vector3)get(t, 3, valid), Vector3(7, 8, 9));
	EXPECT_EQ((Vector3)get(t, 0, valid), Vector3(1, 4, 7));
	get(t, "x", valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ((Basis)get(t, "basis", valid), t.basis);
	EXPECT_EQ((Vector3)get(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "y", valid), Vector3(2, 5, 8));
	// The end is derived, not stored: position (1, 1) plus size (2, 2) is (3, 3).
	EXPECT_EQ((Vector2)get(Rect2(1, 1, 2, 2), "end", valid), Vector2(3, 3));
	get(Plane(), 0, valid);
	EXPECT_FALSE(valid);

	Dictionary d;
	// The int 1 and the float 1.0 are separate keys, so the second write does not replace the
	// first.
	d[1] = "int";
	d[1.0] = "float";
	EXPECT_EQ(T(get(d, 1, valid)), "int");
	EXPECT_EQ(T(get(d, 1.0, valid)), "float");
	get(d, "absent", valid);
	EXPECT_FALSE(valid);
	// The size is still 2: reading an absent key is refused and must not insert it.
	EXPECT_EQ(d.size(), 2);

	PoolByteArray bytes;
	bytes.push_back(200);
	// Bytes read back unsigned; as a signed byte 200 would come out as -56.
	EXPECT_EQ((int)get(bytes, 0, valid), 200);
	get(5, 0, valid);
	EXPECT_FALSE(valid);
	get(Variant((Object *)nullptr), "x", valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, IndexedWrites) {
	bool valid;
	Variant s = "abc";
	// A number written into text is taken as a character code, so 65 becomes "A".
	s.set(1, 65, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(T(s), "aAc");
	s = "abc";
	// Text written at an index replaces that one character with all of its own, so the length
	// grows from 3 to 4.
	s.set(1, "XY", &valid);
	EXPECT_EQ(T(s), "aXYc");
	s = "abc";
	s.set(1, Vector2(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(T(s), "abc");

	Variant r = Rect2(1, 1, 2, 2);
	// Writing the end keeps the position and changes the size: 5 - 1 = 4 on each axis.
	r.set("end", Vector2(5, 5), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ((Rect2)r, Rect2(1, 1, 4, 4));

	Variant p = Plane();
	// The two write forms differ for this member: the keyed one converts the text "1.5" to a
	// number, the named one below refuses "2.5" and leaves d at 1.5.
	p.set("d", "1.5", &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(((Plane)p).d, 1.5f);
	p.set_named(CoreStringNames::get_singleton()->d, "2.5", &valid);
	EXPECT_FALSE(valid);
	EXPECT_FLOAT_EQ(((Plane)p).d, 1.5f);

	Variant dict = Dictionary();
	// Writing an absent key inserts it, whereas reading one is refused.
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
	// The number is refused, not turned into the text "5".
	strs.set(0, 5, &valid);
	EXPECT_FALSE(valid);
	PoolByteArray b;
	b.push_back(0);
	Variant bv = b;
	// An int too large for a byte keeps its low eight bits: 300 - 256 = 44. The write is not
	// clamped to 255.
	bv.set(0, 300, &valid);
	EXPECT_EQ((int)bv.get(0), 44);

	Variant xf = Transform();
	xf.set(3, Vector3(1, 2, 3), &valid);
	EXPECT_EQ(((Transform)xf).origin, Vector3(1, 2, 3));
	Variant col = Color();
	// As with reads, index 0 is accepted and 0.0 is refused.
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
	// The key was stored as a String, yet a StringName with the same text finds it.
	EXPECT_EQ((int)Variant(d).get_named(StringName("name"), &valid), 1);
	EXPECT_TRUE(valid);

	Variant c = Color(1, 0, 0, 0.5);
	// Hue and saturation are taken before the write because changing v must rebuild r, g and b
	// while leaving hue, saturation and alpha alone.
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
	// The position is zero, so the new size equals the end that was written.
	ab.set_named(n->end, Vector3(1, 2, 3), &valid);
	EXPECT_EQ(((AABB)ab).size, Vector3(1, 2, 3));
	Variant arr = Array();
	arr.set_named(n->x, 1, &valid);
	EXPECT_FALSE(valid);

	// A freed object held by a raw pointer is not touched.
	Object *obj = memnew(Object);
	// The value holds a bare pointer and does not keep the object alive, so after memdelete both
	// access forms must notice that it is gone.
	Variant o = obj;
	memdelete(obj);
	o.get_named(n->x, &valid);
	EXPECT_FALSE(valid);
	o.set("x", 1, &valid);
	EXPECT_FALSE(valid);
}

// Every member of every type with members, read by text and by interned
// name: both forms give the same value, and a name the type lacks is refused.
TEST(VariantAccess, MemberTable) {
	// Nil in expected doubles as the mark for a refusal, so a row cannot describe a known member
	// whose value is Nil.
	struct Row {
		Variant value;
		const char *member;
		Variant expected; // Nil: refused
	};
	// The six numbers are three pairs: the x axis (1, 2), the y axis (3, 4) and the origin (5, 6).
	const Transform2D xf2(1, 2, 3, 4, 5, 6);
	const Basis basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
	const Row rows[] = {
		{ Vector2(1, 2), "x", 1.0 },
		{ Vector2(1, 2), "z", Variant() },
		{ Rect2(1, 2, 3, 4), "position", Vector2(1, 2) },
		{ Rect2(1, 2, 3, 4), "size", Vector2(3, 4) },
		{ Rect2(1, 2, 3, 4), "end", Vector2(4, 6) },
		{ Rect2(1, 2, 3, 4), "x", Variant() },
		{ Vector3(1, 2, 3), "z", 3.0 },
		{ Vector3(1, 2, 3), "w", Variant() },
		{ xf2, "x", Vector2(1, 2) },
		{ xf2, "y", Vector2(3, 4) },
		{ xf2, "origin", Vector2(5, 6) },
		{ xf2, "z", Variant() },
		{ Plane(1, 2, 3, 4), "normal", Vector3(1, 2, 3) },
		{ Plane(1, 2, 3, 4), "y", 2.0 },
		{ Plane(1, 2, 3, 4), "d", 4.0 },
		{ Plane(1, 2, 3, 4), "w", Variant() },
		{ Quat(1, 2, 3, 4), "w", 4.0 },
		{ Quat(1, 2, 3, 4), "d", Variant() },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "end", Vector3(5, 7, 9) },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "origin", Variant() },
		{ basis, "z", Vector3(3, 6, 9) },
		{ basis, "origin", Variant() },
		{ Transform(basis, Vector3(10, 11, 12)), "origin", Vector3(10, 11, 12) },
		{ Transform(basis, Vector3(10, 11, 12)), "x", Variant() },
		{ Color(0.25, 0.5, 0.75, 1), "b", 0.75 },
		{ Color(0.25, 0.5, 0.75, 1), "g8", 128 },
		{ Color(1, 0, 0, 1), "s", 1.0 },
		{ Color(0.25, 0.5, 0.75, 1), "x", Variant() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(T(row.value) + " ." + row.member);
		const bool known = row.expected.get_type() != Variant::NIL;
		// Preset to the opposite of what is expected, so the check fails unless the call writes
		// the flag itself, on success as well as on refusal.
		bool valid = !known;
		const Variant by_text = row.value.get(String(row.member), &valid);
		EXPECT_EQ(valid, known);
		// For a refused row this compares with Nil, so a refusal must also return Nil.
		EXPECT_TRUE(by_text == row.expected);
		valid = !known;
		const Variant by_name = row.value.get_named(StringName(row.member), &valid);
		EXPECT_EQ(valid, known);
		EXPECT_TRUE(by_name == row.expected);
	}
}

// Writes by member: the value kinds each member takes; a refused write
// leaves the value as it was.
TEST(VariantAccess, MemberWriteTable) {
	struct Row {
		Variant value;
		const char *member;
		Variant written;
		Variant expected; // Nil: refused
	};
	const Basis basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
	// Some results are derived: a8 = 51 gives alpha 51 / 255 = 0.2, and writing y of a basis
	// replaces its middle column, the second number of each row.
	const Row rows[] = {
		{ Vector2(1, 2), "y", 5, Vector2(1, 5) },
		{ Vector2(1, 2), "y", Vector2(), Variant() },
		{ Rect2(1, 2, 3, 4), "size", Vector2(5, 5), Rect2(1, 2, 5, 5) },
		{ Rect2(1, 2, 3, 4), "size", 5, Variant() },
		{ Vector3(1, 2, 3), "x", 0.5, Vector3(0.5, 2, 3) },
		{ Transform2D(), "origin", Vector2(7, 8), Transform2D(1, 0, 0, 1, 7, 8) },
		{ Transform2D(), "origin", Vector3(), Variant() },
		{ Plane(1, 2, 3, 4), "normal", Vector3(0, 1, 0), Plane(0, 1, 0, 4) },
		{ Plane(1, 2, 3, 4), "z", 9, Plane(1, 2, 9, 4) },
		{ Quat(1, 2, 3, 4), "x", 0, Quat(0, 2, 3, 4) },
		{ Quat(1, 2, 3, 4), "x", "0", Variant() },
		{ AABB(), "position", Vector3(1, 1, 1), AABB(Vector3(1, 1, 1), Vector3()) },
		{ basis, "y", Vector3(0, 0, 0), Basis(1, 0, 3, 4, 0, 6, 7, 0, 9) },
		{ basis, "y", Vector2(), Variant() },
		{ Transform(), "basis", basis, Transform(basis, Vector3()) },
		{ Transform(), "basis", Vector3(), Variant() },
		{ Color(0, 0, 0, 1), "a8", 51, Color(0, 0, 0, 0.2) },
		{ Color(0, 0, 0, 1), "h", Vector2(), Variant() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(T(row.value) + " ." + row.member + " = " + T(row.written));
		const bool accepted = row.expected.get_type() != Variant::NIL;
		// Pass 0 writes by text and pass 1 by interned name. Each starts from a new copy of the
		// row's value, so the first write cannot hide a failure of the second.
		for (int named = 0; named < 2; named++) {
			Variant v = row.value;
			bool valid = !accepted;
			if (named) {
				v.set_named(StringName(row.member), row.written, &valid);
			} else {
				v.set(String(row.member), row.written, &valid);
			}
			EXPECT_EQ(valid, accepted);
			EXPECT_TRUE(v == (accepted ? row.expected : row.value)) << T(v);
		}
	}
}


TEST(VariantAccess, PropertyLists) {
	auto names = [](const Variant &p_v) {
		List<PropertyInfo> list;
		// An entry placed beforehand shows that get_property_list appends to the caller's list and
		// does not clear it.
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
	// Only the String key is listed; the int key 2 is skipped. The reported type is String
	// although the value stored under "a" is an int.
	EXPECT_EQ(names(d), "kept:Nil a:String ");
	// The key list is walked as stored: a key grown after it went in (found
	// by no lookup any more) does not end the listing.
	Array grown;
	grown.push_back(1);
	Dictionary g;
	g[grown] = 1;
	g["b"] = 2;
	// The dictionary's key shares its contents with this handle, so the push changes the key in
	// place after it was stored.
	grown.push_back(2);
	EXPECT_EQ(names(g), "kept:Nil b:String ");
	// Values without members, and a null object, add nothing to the list.
	EXPECT_EQ(names(5), "kept:Nil ");
	EXPECT_EQ(names(Variant((Object *)nullptr)), "kept:Nil ");
}

} // namespace QV_TEST_UNIT
