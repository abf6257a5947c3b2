// Releasing values nested far deeper than a stack of nested frees could
// follow (arrays, dictionaries, and the two in turn, built in a loop as a
// script builds them), and chains of objects each holding the next: no
// crash, and what they held is freed by the time the release returns.
// Shallow nesting still frees depth first, each record's elements in order.

#include "core/object/reference.h"
#include "core/variant/array.h"
#include "core/variant/container_release.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<int> freed; // ids in the order their objects went

class LoggedRef : public Reference {
public:
	const int id;
	explicit LoggedRef(int p_id) :
			id(p_id) {}
	String get_class() const override { return "LoggedRef"; }
	~LoggedRef() override { freed.push_back(id); }
};

Variant logged(int p_id) {
	return Ref<LoggedRef>(memnew(LoggedRef(p_id)));
}

enum Shape {
	ARRAYS,
	DICTIONARIES,
	ALTERNATING,
};

// p_levels containers, each holding the next (under "next" in a
// dictionary), the innermost holding p_leaf.
Variant nested(Shape p_shape, int p_levels, const Variant &p_leaf) {
	Variant v = p_leaf;
	for (int i = 0; i < p_levels; i++) {
		if (p_shape == ARRAYS || (p_shape == ALTERNATING && i % 2 == 0)) {
			Array a;
			a.push_back(v);
			v = a;
		} else {
			Dictionary d;
			d["next"] = v;
			v = d;
		}
	}
	return v;
}

// p_levels arrays; level i holds the object i and the next level, in the
// order p_object_first says.
Variant levels_with_objects(int p_levels, bool p_object_first) {
	Variant v;
	for (int i = p_levels - 1; i >= 0; i--) {
		Array a;
		if (p_object_first) {
			a.push_back(logged(i));
			a.push_back(v);
		} else {
			a.push_back(v);
			a.push_back(logged(i));
		}
		v = a;
	}
	return v;
}

} // namespace

TEST(NestedRelease, ValuesNestedFarDeeperThanTheStackAreFreedWhole) {
	struct Case {
		Shape shape;
		int levels;
	};
	const Case cases[] = { { ARRAYS, 200000 }, { DICTIONARIES, 100000 }, { ALTERNATING, 150000 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.shape);
		freed.clear();
		Variant v = nested(c.shape, c.levels, logged(1));
		v = Variant(); // the last handle of the outermost record
		EXPECT_EQ(freed, std::vector<int>{ 1 });
	}
	freed.clear();
}

TEST(NestedRelease, ShallowNestingFreesDepthFirstAndDeepNestingFreesEverything) {
	const int shallow = ContainerRelease::MAX_DEPTH;
	std::vector<int> ascending(shallow);
	for (int i = 0; i < shallow; i++) {
		ascending[i] = i;
	}
	// Each level's object goes where its element stands: before the levels
	// under it, or after them.
	freed.clear();
	Variant v = levels_with_objects(shallow, true);
	v = Variant();
	EXPECT_EQ(freed, ascending);
	freed.clear();
	v = levels_with_objects(shallow, false);
	v = Variant();
	EXPECT_EQ(freed, std::vector<int>(ascending.rbegin(), ascending.rend()));

	// Deeper, every object goes exactly once, all before the release returns.
	const int deep = 20 * ContainerRelease::MAX_DEPTH + 7;
	for (bool object_first : { true, false }) {
		freed.clear();
		v = levels_with_objects(deep, object_first);
		v = Variant();
		std::sort(freed.begin(), freed.end());
		ASSERT_EQ(freed.size(), size_t(deep));
		for (int i = 0; i < deep; i++) {
			ASSERT_EQ(freed[i], i);
		}
	}
	freed.clear();
}

TEST(NestedRelease, AContainerFreedByAnObjectDuringAReleaseIsFreedToo) {
	// An object whose destructor drops the last handle of a deep nesting,
	// itself held deep inside another one.
	struct Holder : public Reference {
		Variant held;
		String get_class() const override { return "Holder"; }
	};
	freed.clear();
	Ref<Holder> h = Ref<Holder>(memnew(Holder));
	h->held = nested(ALTERNATING, 100000, logged(2));
	Variant v = nested(ARRAYS, 100000, Variant(h));
	h = Ref<Holder>();
	v = Variant();
	EXPECT_EQ(freed, std::vector<int>{ 2 });
	freed.clear();
}

// An object holding the next link of a chain: in a Ref (the engine's own
// members), in a Variant (a script's members), or in an array in a Variant.
class ChainLink : public Reference {
public:
	const int id;
	Ref<ChainLink> next_ref;
	Variant next_value;
	explicit ChainLink(int p_id) :
			id(p_id) {}
	String get_class() const override { return "ChainLink"; }
	~ChainLink() override { freed.push_back(id); }
};

enum ChainHold {
	BY_REF,
	BY_VARIANT,
	BY_ARRAY,
};

// p_length links, 0 first; the head's only count is the one returned.
Ref<ChainLink> chain(ChainHold p_hold, int p_length) {
	Ref<ChainLink> next;
	for (int i = p_length - 1; i >= 0; i--) {
		Ref<ChainLink> link = Ref<ChainLink>(memnew(ChainLink(i)));
		if (p_hold == BY_REF) {
			link->next_ref = next;
		} else if (p_hold == BY_VARIANT) {
			link->next_value = next;
		} else {
			Array a;
			a.push_back(next);
			link->next_value = a;
		}
		next = link;
	}
	return next;
}

std::vector<int> ascending(int p_count) {
	std::vector<int> ids(p_count);
	for (int i = 0; i < p_count; i++) {
		ids[i] = i;
	}
	return ids;
}

TEST(NestedRelease, ObjectsEachHoldingTheNextAreFreedWholeInChainOrder) {
	// Each link's destructor runs before its members let go of the next, so
	// the links go head first, and the deep ones still follow in order.
	const int lengths[] = { Reference::MAX_NESTED_DELETES, 200000 };
	for (ChainHold hold : { BY_REF, BY_VARIANT, BY_ARRAY }) {
		for (int length : lengths) {
			SCOPED_TRACE(testing::Message() << "hold " << hold << ", length " << length);
			Ref<ChainLink> head = chain(hold, length);
			freed.clear();
			head = Ref<ChainLink>(); // the last count of the head
			ASSERT_EQ(freed, ascending(length));
		}
	}
	// The last count dropped through a Variant, as a script's local goes.
	Variant v = chain(BY_VARIANT, 200000);
	freed.clear();
	v = Variant();
	EXPECT_EQ(freed, ascending(200000));
	freed.clear();
}

TEST(NestedRelease, AChainReleasedOnAnotherThreadIsFreedThere) {
	// The waiting links belong to the thread that dropped the head; a thread
	// starts with nothing waiting and ends with nothing left.
	Ref<ChainLink> head = chain(BY_VARIANT, 100000);
	freed.clear();
	std::thread t([&head]() { head = Ref<ChainLink>(); });
	t.join();
	EXPECT_EQ(freed, ascending(100000));
	freed.clear();
}

} // namespace QV_TEST_UNIT
