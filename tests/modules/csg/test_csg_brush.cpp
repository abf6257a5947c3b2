// Filling a brush from face arrays (material table by first use, fallbacks
// for short arrays, the vertex-count guard) and copying it through a
// transform.

#include "tests/modules/csg/csg_fixture.h"
#include "tests/support/allocation_cap.h"

namespace QV_TEST_UNIT {

// Most tests pass parallel arrays to build_from_faces, three corners to a face, then read the
// public faces and materials back. csg_triangles supplies corners where their shape is of no
// interest. Several tests fill or copy into the same brush again, so what a second call discards
// or keeps is checked too, and the order of those calls matters.
class CSGBrushTest : public CSGServerFixture {};

// Face i lies in the plane x = i, so no two faces share a corner and x tells which face a corner
// came from: the third corner of face 2 is (2, 0, 1).
PoolVector<Vector3> csg_triangles(int p_count) {
	PoolVector<Vector3> v;
	for (int i = 0; i < p_count; i++) {
		v.push_back(Vector3(i, 0, 0));
		v.push_back(Vector3(i, 1, 0));
		v.push_back(Vector3(i, 0, 1));
	}
	return v;
}

TEST_F(CSGBrushTest, MaterialTableFollowsFirstUseAndIdentity) {
	const Ref<Material> m1 = material();
	const Ref<Material> m2 = material(); // same settings, another object
	PoolVector<Ref<Material>> mats;
	for (const Ref<Material> &m : { m2, m1, m2, Ref<Material>(), m1 }) {
		mats.push_back(m);
	}
	CSGBrush brush;
	brush.build_from_faces(csg_triangles(5), PoolVector<Vector2>(), PoolVector<bool>(), mats, PoolVector<bool>());
	ASSERT_EQ(brush.faces.size(), 5);
	// m1 and m2 have equal settings, so a table built by comparing contents would hold one entry
	// here.
	ASSERT_EQ(brush.materials.size(), 2);
	EXPECT_EQ(brush.materials[0], m2);
	EXPECT_EQ(brush.materials[1], m1);
	// Traced: m2 takes 0, m1 takes 1, m2 is found again at 0, the null gets -1 without using up an
	// index, and m1 is found at 1.
	const int expected[5] = { 0, 1, 0, -1, 1 };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(brush.faces[i].material, expected[i]) << i;
	}

	// All null: no table, no index.
	PoolVector<Ref<Material>> nulls;
	nulls.resize(2);
	// The brush still holds two materials from the first fill, so an empty table also shows that a
	// refill starts over.
	brush.build_from_faces(csg_triangles(2), PoolVector<Vector2>(), PoolVector<bool>(), nulls, PoolVector<bool>());
	EXPECT_EQ(brush.materials.size(), 0);
	EXPECT_EQ(brush.faces[0].material, -1);
	EXPECT_EQ(brush.faces[1].material, -1);
}

TEST_F(CSGBrushTest, ShortPerFaceArraysFallBackAndTheGuardKeepsTheTable) {
	PoolVector<Vector2> uvs;
	PoolVector<bool> flags;
	for (int i = 0; i < 5; i++) {
		uvs.push_back(Vector2(0.5, 0.5)); // one short of six
	}
	flags.push_back(true); // one short of two
	PoolVector<Ref<Material>> mats;
	mats.push_back(material());
	mats.push_back(material());
	CSGBrush brush;
	// The one flag given is true, so false on face 0 as well shows that a short array is ignored
	// whole, not padded. The UVs work likewise: face 0 had all three of its own.
	brush.build_from_faces(csg_triangles(2), uvs, flags, mats, flags);
	ASSERT_EQ(brush.faces.size(), 2);
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(brush.faces[i].uvs[0], Vector2());
		EXPECT_EQ(brush.faces[i].uvs[2], Vector2());
		EXPECT_FALSE(brush.faces[i].smooth);
		EXPECT_FALSE(brush.faces[i].invert);
	}
	EXPECT_EQ(brush.materials.size(), 2);

	PoolVector<Vector3> four = csg_triangles(2);
	// 4 % 3 is 1, which trips the guard: the faces go, but the two materials of the previous fill
	// stay.
	four.resize(4);
	brush.build_from_faces(four, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	EXPECT_EQ(brush.faces.size(), 0);
	EXPECT_EQ(brush.materials.size(), 2);
	EXPECT_TRUE(errors.has("Condition \"(vc % 3) != 0\" is true."));

	// No corners pass the guard, since 0 % 3 is 0, so this empty fill clears the table that the
	// refused one kept.
	brush.build_from_faces(PoolVector<Vector3>(), PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	EXPECT_EQ(brush.faces.size(), 0);
	EXPECT_EQ(brush.materials.size(), 0);
}

TEST_F(CSGBrushTest, FlagsUvsAndBoxesArePerFace) {
	PoolVector<Vector3> v;
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(2, 1, 0), Vector3(1, 3, -1), Vector3(5, 5, 5), Vector3(5, 5, 5), Vector3(5, 5, 5) }) {
		v.push_back(p);
	}
	PoolVector<Vector2> uvs;
	for (int i = 0; i < 6; i++) {
		// Each corner gets its own UV, so a wrong offset shows: corner 1 of face 1 is entry 1 * 3
		// + 1 = 4.
		uvs.push_back(Vector2(i, -i));
	}
	PoolVector<bool> smooth;
	smooth.push_back(true);
	smooth.push_back(false);
	PoolVector<bool> invert;
	invert.push_back(false);
	invert.push_back(true);
	CSGBrush brush;
	brush.build_from_faces(v, uvs, smooth, PoolVector<Ref<Material>>(), invert);
	ASSERT_EQ(brush.faces.size(), 2);
	EXPECT_TRUE(brush.faces[0].smooth);
	EXPECT_FALSE(brush.faces[0].invert);
	EXPECT_FALSE(brush.faces[1].smooth);
	EXPECT_TRUE(brush.faces[1].invert);
	EXPECT_EQ(brush.faces[1].uvs[1], Vector2(4, -4));
	// AABB takes a position and a size: the corners run from (0, 0, -1) to (2, 3, 0), giving a
	// size of (2, 3, 1).
	EXPECT_EQ(brush.faces[0].aabb, AABB(Vector3(0, 0, -1), Vector3(2, 3, 1)));
	// Coincident corners: a box of no size at that point.
	EXPECT_EQ(brush.faces[1].aabb, AABB(Vector3(5, 5, 5), Vector3()));
	EXPECT_EQ(brush.faces[0].material, -1);
}

TEST_F(CSGBrushTest, CopyThroughAMirrorKeepsCornerOrderAndRebuildsBoxes) {
	const Ref<Material> m = material();
	const CSGBrush source = csg_box(Vector3(0, 0, 0), Vector3(1, 2, 3), m);
	CSGBrush copy;
	copy.copy_from(source, Transform(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1), Vector3(10, 0, 0)));
	ASSERT_EQ(copy.faces.size(), 12);
	ASSERT_EQ(copy.materials.size(), 1);
	EXPECT_EQ(copy.materials[0], m);
	for (int i = 0; i < 12; i++) {
		for (int k = 0; k < 3; k++) {
			const Vector3 &s = source.faces[i].vertices[k];
			// Corners are compared at the same index k, so a copy that swapped two of them to undo
			// the mirror would fail.
			EXPECT_EQ(copy.faces[i].vertices[k], Vector3(10 - s.x, s.y, s.z));
		}
		const AABB &box = copy.faces[i].aabb;
		EXPECT_EQ(box.position.x, MIN(MIN(copy.faces[i].vertices[0].x, copy.faces[i].vertices[1].x), copy.faces[i].vertices[2].x));
		// Source x reaches at most 1, and 10 - 1 = 9; a box carried over untransformed would lie
		// far below that.
		EXPECT_GE(box.position.x, 9.0f);
	}
	// The mirror turns the winding inside out.
	EXPECT_NEAR(csg_volume(source), 6.0, 1e-4);
	EXPECT_NEAR(csg_volume(copy), -6.0, 1e-4);
}

// A copy whose face array the allocator refuses (an address-space limit once
// the source is built) leaves the target empty, its old faces and materials
// gone, with a report; the same copy succeeds once the array can be had.
TEST_F(CSGBrushTest, ACopyWhoseFacesAreRefusedLeavesTheTargetEmpty) {
	if (!in_allocation_capped_child("CSGBrushTest.ACopyWhoseFacesAreRefusedLeavesTheTargetEmpty", 16)) {
		return;
	}
	const int count = 40000; // some megabytes of faces
	CSGBrush source;
	PoolVector<Ref<Material>> materials;
	ASSERT_EQ(materials.resize(count), OK);
	// The other entries stay null, so the array is long enough for every face while the table gets
	// one material.
	materials.set(0, material());
	source.build_from_faces(csg_triangles(count), PoolVector<Vector2>(), PoolVector<bool>(), materials, PoolVector<bool>());
	ASSERT_EQ(source.faces.size(), count);
	ASSERT_EQ(source.materials.size(), 1);
	// The target starts with faces and a material of its own, so finding it empty later proves
	// they were dropped.
	CSGBrush target = csg_box(Vector3(), Vector3(1, 1, 1), material());
	const Transform shift(Basis(), Vector3(0, 0, 5));
	errors.clear();
	{
		// The limit lasts for this scope only; it must end before the checks and the second copy,
		// which need memory again.
		AddressSpaceRoom room = room_from_live_blocks();
		target.copy_from(source, shift);
	}
	ASSERT_FALSE(errors.errors.empty());
	EXPECT_EQ(errors.errors.back().message, "The faces of a CSG brush cannot be copied; the brush is left empty.");
	EXPECT_EQ(target.faces.size(), 0);
	EXPECT_EQ(target.materials.size(), 0);
	EXPECT_EQ(source.faces.size(), count);

	target.copy_from(source, shift);
	ASSERT_EQ(target.faces.size(), count);
	EXPECT_EQ(target.materials.size(), 1);
	// The shift adds 5 to z: the last source corner (39999, 0, 1) lands at z = 6, and the box
	// starts at 0 + 5.
	EXPECT_EQ(target.faces[count - 1].vertices[2], Vector3(count - 1, 0, 6));
	EXPECT_EQ(target.faces[count - 1].aabb.position, Vector3(count - 1, 0, 5));
	EXPECT_EQ(source.faces[count - 1].vertices[2], Vector3(count - 1, 0, 1));
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
