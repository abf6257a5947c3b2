// Iteration over values and the blend of two values.

#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_util.h"
#include "core/object/class_db.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// The items of a for loop over p_v, as text; "!" when not iterable.
std::string walk(const Variant &p_v) {
	Variant it;
	bool valid;
	std::string out;
	bool more = p_v.iter_init(it, valid);
	if (!valid) {
		return "!";
	}
	// The cap of 100 items keeps an iteration that never ends from hanging the test. The walk then
	// returns a long text that fails the comparison.
	int guard = 0;
	while (more && guard++ < 100) {
		Variant item = p_v.iter_get(it, valid);
		// A failure in the middle keeps the items read so far, so "0;!" can be told from the bare
		// "!" of a value that was refused at the start.
		if (!valid) {
			return out + "!";
		}
		out += T(item) + ";";
		more = p_v.iter_next(it, valid);
	}
	return out;
}

// Blends a and b by c and gives "type:text" of the result. The result starts as a String, so a
// pair for which interpolate writes nothing shows up as "String:untouched".
std::string lerp(const Variant &a, const Variant &b, float c) {
	Variant r = "untouched";
	Variant::interpolate(a, b, c, r);
	return S(Variant::get_type_name(r.get_type())) + ":" + T(r);
}

} // namespace

TEST(VariantIterate, RangesCharactersElementsAndKeys) {
	EXPECT_EQ(walk(3), "0;1;2;");
	EXPECT_EQ(walk(0), "");
	EXPECT_EQ(walk(-2), "");
	// The fraction of a float end counts: 2 is still below 2.5, so it is the last item.
	EXPECT_EQ(walk(2.5), "0;1;2;");
	EXPECT_EQ(walk(0.0), "");
	// Both ends of a vector range lose their fraction first: 2.9 starts at 2, and 5.1 ends at 5,
	// which is left out.
	EXPECT_EQ(walk(Vector2(2.9, 5.1)), "2;3;4;");
	EXPECT_EQ(walk(Vector2(5, 2)), "");
	EXPECT_EQ(walk(Vector3(10, 0, -3)), "10;7;4;1;");
	EXPECT_EQ(walk(Vector3(5, 0, -1)), "5;4;3;2;1;"); // lands exactly on its end, which is left out
	EXPECT_EQ(walk(Vector3(0, 6, 2)), "0;2;4;");
	EXPECT_EQ(walk(Vector3(0, 10, -1)), "");
	// A zero step gives an empty range, since stepping by it would never reach the end.
	EXPECT_EQ(walk(Vector3(0, 10, 0)), "");
	// Range ends that no integer holds (NaN, infinities, floats past 2^63)
	// are taken as the float-to-int conversion of values takes them: NaN as
	// 0, the rest as the nearest 64-bit limit.
	EXPECT_EQ(walk(Vector2(NAN, 3)), "0;1;2;");
	EXPECT_EQ(walk(Vector2(-3, NAN)), "-3;-2;-1;");
	EXPECT_EQ(walk(Vector3(NAN, 3, 1)), "0;1;2;");
	// The NaN step is taken as 0 and so falls under the zero step rule.
	EXPECT_EQ(walk(Vector3(0, 3, NAN)), "");
	EXPECT_EQ(walk(Vector2(INFINITY, 3)), "");
	// The start becomes 2^63 - 1 and the step -2^63. Their sum is -1, already past the end 0, so
	// there is just one item.
	EXPECT_EQ(walk(Vector3(1e30, 0, -1e30)), "9223372036854775807;");
	EXPECT_EQ(walk("hey"), "h;e;y;");
	EXPECT_EQ(walk(""), "");
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	// Keys come in the order of insertion, not sorted.
	EXPECT_EQ(walk(d), "b;a;");
	Array a;
	a.push_back(7);
	a.push_back(8);
	EXPECT_EQ(walk(a), "7;8;");
	PoolByteArray bytes;
	bytes.push_back(255);
	EXPECT_EQ(walk(bytes), "255;");
	EXPECT_EQ(walk(Color()), "!");
	EXPECT_EQ(walk(Rect2()), "!");
	EXPECT_EQ(walk(Variant((Object *)nullptr)), "!");

	// A loop body that appends runs over the new elements too.
	Array grow;
	grow.push_back(0);
	Variant gv = grow;
	Variant it;
	bool valid;
	int count = 0;
	// gv and grow share one array. The first two rounds append one element each, so 1 + 2 = 3
	// rounds run; the limit of 10 only stops a loop that would not end.
	for (bool more = gv.iter_init(it, valid); more && count < 10; more = gv.iter_next(it, valid)) {
		if (count++ < 2) {
			grow.push_back(count);
		}
	}
	EXPECT_EQ(count, 3);

	// A made-up iterator is refused rather than read out of bounds.
	Variant bad = 5;
	a.clear();
	Variant av = a;
	av.iter_get(bad, valid);
	EXPECT_FALSE(valid);
}

TEST(VariantInterpolate, Blends) {
	EXPECT_EQ(lerp(0, 10, 0.55f), "int:5");
	// The blend is -4.5 and gives -4, so ints are cut toward zero, not rounded down.
	EXPECT_EQ(lerp(-10, 0, 0.55f), "int:-4");
	EXPECT_EQ(lerp(0, 10, 1.5f), "int:15");
	EXPECT_EQ(lerp(1, 2.0, 0.5f), "float:1.5");
	// A number and a text do not blend: the first operand comes back unchanged.
	EXPECT_EQ(lerp(1, "2", 0.5f), "int:1");
	Variant r;
	Variant::interpolate(0.1, 0.2, 0.5f, r);
	// Reals are blended in 32 bits, so the result is 0.15f widened to double and not the nearest
	// double to 0.15.
	EXPECT_EQ((double)r, (double)0.15f);
	EXPECT_NE((double)r, 0.15);

	// With equal lengths the weight makes no difference: 0.1 and 0.9 give the same mix of the two
	// texts.
	EXPECT_EQ(lerp("abc", "xyz", 0.1f), "String:ayz");
	EXPECT_EQ(lerp("abc", "xyz", 0.9f), "String:ayz");
	EXPECT_EQ(lerp("", "abcd", 0.5f), "String:ab");
	// The weight sets the length: 2 + (4 - 2) * 1.5 = 5, one more than the longer text has, and
	// the missing character is a space. In the next case the length would be 4 - 8 = -4, which
	// gives an empty text.
	EXPECT_EQ(lerp("ab", "abcd", 1.5f), "String:abcd ");
	EXPECT_EQ(lerp("abcd", "", 2.0f), "String:");

	// Types without a blend give back the first operand, even at 0.9. Dictionaries are the
	// exception below: their result is not written at all.
	EXPECT_EQ(lerp(true, false, 0.9f), "bool:True");
	EXPECT_EQ(lerp(Plane(1, 2, 3, 4), Plane(), 0.5f), "Plane:1, 2, 3, 4");
	Array a1, a2;
	a1.push_back(1);
	EXPECT_EQ(lerp(a1, a2, 0.5f), "Array:[1]");
	EXPECT_EQ(lerp(Dictionary(), Dictionary(), 0.5f), "String:untouched");

	PoolIntArray p1, p2, p3;
	p1.push_back(0);
	p1.push_back(10);
	p2.push_back(10);
	p2.push_back(20);
	p3.push_back(10);
	EXPECT_EQ(lerp(p1, p2, 0.5f), "PoolIntArray:[5, 15]");
	// Pool arrays of different sizes are not blended element by element; the first one is
	// returned.
	EXPECT_EQ(lerp(p1, p3, 0.5f), "PoolIntArray:[0, 10]");
	EXPECT_EQ(lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.25f), "Color:0.25,0.25,0.25,0.25");
	EXPECT_EQ(lerp(Vector2(0, 0), Vector2(2, 4), 0.5f), "Vector2:(1, 2)");
	EXPECT_EQ(lerp(Rect2(0, 0, 2, 2), Rect2(2, 2, 4, 4), 0.5f), "Rect2:(1, 1, 3, 3)");
	PoolVector2Array v1, v2;
	v1.push_back(Vector2(0, 0));
	v2.push_back(Vector2(2, 2));
	EXPECT_EQ(lerp(v1, v2, 0.5f), "PoolVector2Array:[(1, 1)]");
	Quat q = Variant(Quat());
	Variant::interpolate(Quat(), Quat(), 0.5f, r);
	EXPECT_EQ((Quat)r, q);
}


namespace {

// Iterates 0, 1, 2 and yields each position times ten.
class TCounter : public Object {
	QVCLASS(TCounter, Object);

public:
	bool iter_init_cb(Array p_state) {
		// The position lives in element 0 of the array. Arrays are shared, not copied, so the
		// write reaches whoever passed p_state.
		p_state[0] = 0;
		return true;
	}
	bool iter_next_cb(Array p_state) {
		p_state[0] = (int)p_state[0] + 1;
		// Returns whether the new position can still be read: after 2 it becomes 3 and the walk
		// ends.
		return (int)p_state[0] < 3;
	}
	int iter_get_cb(int p_pos) { return p_pos * 10; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_iter_init", &TCounter::iter_init_cb);
		ClassDB::bind_method("_iter_next", &TCounter::iter_next_cb);
		ClassDB::bind_method("_iter_get", &TCounter::iter_get_cb);
	}
};

} // namespace

TEST(VariantIterate, ObjectsThroughTheirCallbacks) {
	ClassDB::register_class<TCounter>();
	TCounter *counter = memnew(TCounter);
	EXPECT_EQ(walk(counter), "0;10;20;");
	// A plain Object has none of the three callbacks bound, so it is refused at the start.
	Object *plain = memnew(Object);
	EXPECT_EQ(walk(plain), "!");
	memdelete(plain);
	memdelete(counter);
}

} // namespace QV_TEST_UNIT
