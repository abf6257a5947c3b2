#ifndef QV_TEST_OCTREE_MODEL_H
#define QV_TEST_OCTREE_MODEL_H

// A brute-force model of the octree for differential testing: it applies the
// same operations to a tree and to a plain list, then asks every kind of
// query of both, compares the pairs the callbacks announced with the
// overlapping pairs of the list, and walks the tree's structure. Shared by the
// randomized test and the fuzz target, so it reports mismatches as text
// instead of through a test framework.
//
// With an allocator that refuses blocks (count_refusals), an operation it
// refused must leave the tree as the refusal rules say, and every check
// still holds.
//
// Operations come from a byte stream (encode_ops/decode_ops) so that the
// fuzz target, its seed corpus and the randomized test drive the same code.

#include "core/math/camera_matrix.h"
#include "core/math/octree.h"
#include "core/math/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct OctreeTestObject {
	int tag = 0;
};

// The tree with its internals in reach of the structure checks.
template <class Tree>
struct OctreeProbe : Tree {
	using Tree::Tree;
	using typename Tree::Element;
	using typename Tree::Octant;
	using Tree::current_pass;
	using Tree::element_table;
	using Tree::next_element_id;
	using Tree::octant_count;
	using Tree::pair_table;
	using Tree::root;
	using Tree::split_threshold;

	// The element record of an id, or null.
	const Element *element(OctreeElementID p_id) const {
		auto *E = element_table.find(p_id);
		return E ? &E->value() : nullptr;
	}
};

// One operation. Boxes are on a grid of 1/4 (positions) and 1/8 (sizes).
struct OctreeOp {
	enum Kind : uint8_t {
		CREATE,
		MOVE,
		ERASE,
		SET_PAIRABLE,
		KIND_COUNT,
	};
	// Values of size[0] that stand for special boxes.
	enum : int8_t {
		BOX_NO_SURFACE = -128, // size (0, 0, 0)
		BOX_NAN = -127, // a NaN position: held by the root
		BOX_NEGATIVE = -126, // one negative side among positive ones: held
		BOX_FAR = -125, // beyond what the root can grow to enclose
		BOX_HUGE = -124, // from -1e20 to 1e20: a first root grows to enclose it
		BOX_INFINITE = -123, // an infinite side: held by the root
		BOX_PAST_FLOAT = -122, // finite, but past what a cube of float edge reaches
	};
	Kind kind = CREATE;
	uint8_t target = 0; // MOVE, ERASE, SET_PAIRABLE: live element number target % count
	int8_t position[3] = {};
	int8_t size[3] = {};
	uint8_t flags = 0; // bit 0 pairable, bits 1-2 type, bits 3-4 mask, bits 5-7 object group

	static constexpr int ENCODED_SIZE = 9;

	AABB box() const {
		Vector3 pos(position[0] * 0.25f, position[1] * 0.25f, position[2] * 0.25f);
		switch (size[0]) {
			case BOX_NO_SURFACE:
				return AABB(pos, Vector3());
			case BOX_NAN:
				return AABB(Vector3(NAN, 0, 0), Vector3(1, 1, 1));
			case BOX_NEGATIVE:
				return AABB(pos, Vector3(1, -0.5f, 1));
			case BOX_FAR:
				return AABB(Vector3(3e15f, pos.y, -2e15f), Vector3(1, 1 + (size[1] & 7), 1));
			case BOX_HUGE:
				return AABB(Vector3(-1e20f, -1e20f, -1e20f), Vector3(2e20f, 2e20f, 2e20f));
			case BOX_INFINITE:
				return AABB(pos, Vector3(1, INFINITY, 1));
			case BOX_PAST_FLOAT:
				return AABB(Vector3(pos.x, 3e38f, pos.z), Vector3(1, 1, 1));
			default:
				return AABB(pos, Vector3((size[0] & 0x7f) * 0.125f, (size[1] & 0x7f) * 0.125f, (size[2] & 0x7f) * 0.125f));
		}
	}
	bool pairable() const { return flags & 1; }
	uint32_t pair_type() const { return (flags >> 1) & 3; }
	uint32_t pair_mask() const { return (flags >> 3) & 3; }
	int object_group() const { return flags >> 5; }
};

// The stream: one byte of tree settings, then ENCODED_SIZE bytes per
// operation (kind, target, 3 position, 3 size, flags); a short tail is ignored.
struct OctreeOpStream {
	uint8_t settings = 0; // bits 0-1: split balance choice
	std::vector<OctreeOp> ops;
};

inline std::vector<uint8_t> encode_ops(const OctreeOpStream &p_stream) {
	std::vector<uint8_t> bytes;
	bytes.push_back(p_stream.settings);
	for (const OctreeOp &op : p_stream.ops) {
		bytes.push_back(op.kind);
		bytes.push_back(op.target);
		for (int i = 0; i < 3; i++) {
			bytes.push_back((uint8_t)op.position[i]);
		}
		for (int i = 0; i < 3; i++) {
			bytes.push_back((uint8_t)op.size[i]);
		}
		bytes.push_back(op.flags);
	}
	return bytes;
}

inline OctreeOpStream decode_ops(const uint8_t *p_data, size_t p_size) {
	OctreeOpStream stream;
	if (p_size == 0) {
		return stream;
	}
	stream.settings = p_data[0];
	for (size_t at = 1; at + OctreeOp::ENCODED_SIZE <= p_size; at += OctreeOp::ENCODED_SIZE) {
		const uint8_t *b = p_data + at;
		OctreeOp op;
		op.kind = (OctreeOp::Kind)(b[0] % OctreeOp::KIND_COUNT);
		op.target = b[1];
		for (int i = 0; i < 3; i++) {
			op.position[i] = (int8_t)b[2 + i];
			op.size[i] = (int8_t)b[5 + i];
		}
		op.flags = b[8];
		stream.ops.push_back(op);
	}
	return stream;
}

// A small deterministic generator for the queries and random streams.
struct OctreeTestRandom {
	uint64_t state;
	explicit OctreeTestRandom(uint64_t p_seed) :
			state(p_seed * 2862933555777941757ULL + 3037000493ULL) {}
	uint32_t next() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (uint32_t)(state >> 33);
	}
	int range(int p_from, int p_to) { return p_from + (int)(next() % (uint32_t)(p_to - p_from + 1)); }
	float grid(int p_from, int p_to, float p_step) { return range(p_from, p_to) * p_step; }
};

// A random stream: mostly ordinary boxes, some special ones.
inline OctreeOpStream random_ops(uint64_t p_seed, int p_count) {
	OctreeTestRandom rng(p_seed);
	OctreeOpStream stream;
	stream.settings = (uint8_t)rng.next();
	for (int i = 0; i < p_count; i++) {
		OctreeOp op;
		int r = rng.range(0, 99);
		op.kind = r < 35 ? OctreeOp::CREATE : r < 75 ? OctreeOp::MOVE : r < 90 ? OctreeOp::ERASE : OctreeOp::SET_PAIRABLE;
		op.target = (uint8_t)rng.next();
		for (int a = 0; a < 3; a++) {
			op.position[a] = (int8_t)rng.range(-60, 60);
			// Mostly small boxes, some large ones.
			op.size[a] = (int8_t)(rng.range(0, 9) == 0 ? rng.range(0, 127) : rng.range(0, 16));
		}
		int special = rng.range(0, 99);
		if (special < 4) {
			op.size[0] = OctreeOp::BOX_NO_SURFACE;
		} else if (special < 5) {
			op.size[0] = OctreeOp::BOX_NAN;
		} else if (special < 6) {
			op.size[0] = OctreeOp::BOX_NEGATIVE;
		} else if (special < 7) {
			op.size[0] = OctreeOp::BOX_FAR;
		} else if (special < 8) {
			op.size[0] = OctreeOp::BOX_HUGE;
		} else if (special < 9) {
			op.size[0] = OctreeOp::BOX_INFINITE;
		} else if (special < 10) {
			op.size[0] = OctreeOp::BOX_PAST_FLOAT;
		}
		op.flags = (uint8_t)rng.next();
		stream.ops.push_back(op);
	}
	return stream;
}

template <class Tree, bool use_pairs>
class OctreeModel {
	struct Item {
		OctreeElementID id = 0;
		OctreeTestObject *object = nullptr;
		int subindex = 0;
		AABB box;
		bool pairable = false;
		uint32_t pair_type = 0;
		uint32_t pair_mask = 0;
	};
	typedef std::pair<OctreeElementID, OctreeElementID> PairIds;

	OctreeProbe<Tree> tree;
	std::vector<Item> items; // live elements in creation order
	OctreeTestObject objects[256]; // 0..7: shared groups; from 8: one per element
	int next_object = 8;
	std::map<PairIds, uintptr_t> announced; // pairs reported overlapping, with their token
	uintptr_t next_token = 1;
	std::string failure;
	const int *refusals = nullptr; // the allocator's count of refused blocks, when it refuses

	// Whether the allocator refused a block since it had counted p_before.
	bool _refused_since(int p_before) const { return refusals && *refusals != p_before; }

	static PairIds _key(OctreeElementID a, OctreeElementID b) { return a < b ? PairIds(a, b) : PairIds(b, a); }

	void _fail(const std::string &p_what) {
		if (failure.empty()) {
			failure = p_what;
		}
	}

	static void *_on_pair(void *p_self, OctreeElementID p_a, OctreeTestObject *p_oa, int p_sa, OctreeElementID p_b, OctreeTestObject *p_ob, int p_sb) {
		OctreeModel *self = (OctreeModel *)p_self;
		self->_check_callback_element(p_a, p_oa, p_sa);
		self->_check_callback_element(p_b, p_ob, p_sb);
		if (!self->announced.emplace(_key(p_a, p_b), self->next_token).second) {
			self->_fail("pair announced twice: " + std::to_string(p_a) + "," + std::to_string(p_b));
		}
		return (void *)(self->next_token++);
	}

	static void _on_unpair(void *p_self, OctreeElementID p_a, OctreeTestObject *p_oa, int p_sa, OctreeElementID p_b, OctreeTestObject *p_ob, int p_sb, void *p_data) {
		OctreeModel *self = (OctreeModel *)p_self;
		self->_check_callback_element(p_a, p_oa, p_sa);
		self->_check_callback_element(p_b, p_ob, p_sb);
		auto it = self->announced.find(_key(p_a, p_b));
		if (it == self->announced.end()) {
			self->_fail("unpair of a pair never announced: " + std::to_string(p_a) + "," + std::to_string(p_b));
			return;
		}
		if (it->second != (uintptr_t)p_data) {
			self->_fail("unpair carries another pair's data");
		}
		self->announced.erase(it);
	}

	void _check_callback_element(OctreeElementID p_id, OctreeTestObject *p_object, int p_subindex) {
		for (const Item &item : items) {
			if (item.id == p_id) {
				if (item.object != p_object || item.subindex != p_subindex) {
					_fail("callback arguments do not match element " + std::to_string(p_id));
				}
				return;
			}
		}
		// An element being erased has already left the list.
	}

	Item *_pick(uint8_t p_target) { return items.empty() ? nullptr : &items[p_target % items.size()]; }

	static bool _pairs_with(const Item &a, const Item &b) {
		if (a.box.has_no_surface() || b.box.has_no_surface() || (a.object == b.object)) {
			return false;
		}
		if (!(a.pair_type & b.pair_mask) && !(b.pair_type & a.pair_mask)) {
			return false;
		}
		return (a.pairable || b.pairable) && a.box.intersects_inclusive(b.box);
	}

	/* Queries */

	template <class Test>
	std::vector<OctreeTestObject *> _expected(const Test &p_test, uint32_t p_mask) const {
		std::vector<OctreeTestObject *> out;
		for (const Item &item : items) {
			if (!item.box.has_no_surface() && (!use_pairs || (item.pair_type & p_mask)) && p_test(item.box)) {
				out.push_back(item.object);
			}
		}
		std::sort(out.begin(), out.end());
		return out;
	}

	// p_exact: the tree must report exactly the expected elements; otherwise
	// (volumes whose box test is conservative) a subset that includes p_must.
	void _compare(const char *p_what, std::vector<OctreeTestObject *> p_got, const std::vector<OctreeTestObject *> &p_expected, int p_limit, bool p_exact = true, const std::vector<OctreeTestObject *> *p_must = nullptr) {
		std::sort(p_got.begin(), p_got.end());
		bool truncated = p_limit < (int)p_expected.size();
		if (truncated || !p_exact) {
			if (truncated && (int)p_got.size() != p_limit) {
				_fail(std::string(p_what) + ": a full query must return exactly its limit");
			}
			if (!std::includes(p_expected.begin(), p_expected.end(), p_got.begin(), p_got.end())) {
				_fail(std::string(p_what) + ": reported an element that does not match");
			}
			if (!truncated && p_must && !std::includes(p_got.begin(), p_got.end(), p_must->begin(), p_must->end())) {
				_fail(std::string(p_what) + ": missed an element inside the volume");
			}
			return;
		}
		if (p_got != p_expected) {
			_fail(std::string(p_what) + ": got " + std::to_string(p_got.size()) + " elements, expected " + std::to_string(p_expected.size()));
		}
	}

	// The brute-force convex test, with the corner points kept in a list.
	struct ConvexTest {
		std::vector<Plane> planes;
		std::vector<Vector3> points;
		bool operator()(const AABB &p_box) const {
			Vector3 half = p_box.size * 0.5;
			Vector3 center = p_box.position + half;
			for (const Plane &p : planes) {
				Vector3 corner(p.normal.x > 0 ? -half.x : half.x, p.normal.y > 0 ? -half.y : half.y, p.normal.z > 0 ? -half.z : half.z);
				if (p.normal.dot(center + corner) > p.d) {
					return false;
				}
			}
			for (int a = 0; a < 3; a++) {
				size_t above = 0, below = 0;
				for (const Vector3 &v : points) {
					above += v[a] > center[a] + half[a];
					below += v[a] < center[a] - half[a];
				}
				if (above == points.size() || below == points.size()) {
					return false;
				}
			}
			return true;
		}
	};

	static ConvexTest _convex(const Vector<Plane> &p_planes) {
		ConvexTest test;
		for (int i = 0; i < p_planes.size(); i++) {
			test.planes.push_back(p_planes[i]);
		}
		int n = (int)test.planes.size();
		for (int i = 0; i < n; i++) {
			for (int j = i + 1; j < n; j++) {
				for (int k = j + 1; k < n; k++) {
					Vector3 v;
					if (!test.planes[i].intersect_3(test.planes[j], test.planes[k], &v)) {
						continue;
					}
					bool inside = true;
					for (int m = 0; m < n; m++) {
						if (m != i && m != j && m != k && test.planes[m].distance_to(v) > CMP_EPSILON) {
							inside = false;
						}
					}
					if (inside) {
						test.points.push_back(v);
					}
				}
			}
		}
		return test;
	}

	static Vector<Plane> _box_planes(const AABB &p_box) {
		Vector<Plane> planes;
		Vector3 end = p_box.position + p_box.size;
		planes.push_back(Plane(1, 0, 0, end.x));
		planes.push_back(Plane(-1, 0, 0, -p_box.position.x));
		planes.push_back(Plane(0, 1, 0, end.y));
		planes.push_back(Plane(0, -1, 0, -p_box.position.y));
		planes.push_back(Plane(0, 0, 1, end.z));
		planes.push_back(Plane(0, 0, -1, -p_box.position.z));
		return planes;
	}

	AABB _random_box(OctreeTestRandom &p_rng) const {
		return AABB(Vector3(p_rng.grid(-70, 70, 0.25f), p_rng.grid(-70, 70, 0.25f), p_rng.grid(-70, 70, 0.25f)),
				Vector3(p_rng.grid(0, 80, 0.125f), p_rng.grid(0, 80, 0.125f), p_rng.grid(0, 80, 0.125f)));
	}

	Vector3 _random_point(OctreeTestRandom &p_rng) const {
		return Vector3(p_rng.grid(-80, 80, 0.25f), p_rng.grid(-80, 80, 0.25f), p_rng.grid(-80, 80, 0.25f));
	}

	void _check_queries(uint64_t p_seed) {
		OctreeTestRandom rng(p_seed);
		const int room = (int)items.size() + 1;
		std::vector<OctreeTestObject *> results(room);
		std::vector<int> subindices(room);
		uint32_t mask = rng.range(0, 3) == 0 ? (uint32_t)rng.range(0, 3) : 0xFFFFFFFF;

		for (int q = 0; q < 2; q++) {
			AABB box = _random_box(rng);
			auto expected = _expected([&](const AABB &b) { return b.intersects_inclusive(box); }, mask);
			int limit = q == 1 ? (int)expected.size() / 2 : room;
			int n = tree.cull_aabb(box, results.data(), limit, subindices.data(), mask);
			_compare("cull_aabb", std::vector<OctreeTestObject *>(results.begin(), results.begin() + n), expected, limit);
			for (int i = 0; i < n; i++) {
				if (results[i]->tag != subindices[i]) {
					_fail("cull_aabb: sub-index does not match its object");
				}
			}
		}

		Vector3 point = _random_point(rng);
		int n = tree.cull_point(point, results.data(), room, nullptr, mask);
		_compare("cull_point", std::vector<OctreeTestObject *>(results.begin(), results.begin() + n),
				_expected([&](const AABB &b) { return b.has_point(point); }, mask), room);

		Vector3 from = _random_point(rng), to = _random_point(rng);
		n = tree.cull_segment(from, to, results.data(), room, nullptr, mask);
		_compare("cull_segment", std::vector<OctreeTestObject *>(results.begin(), results.begin() + n),
				_expected([&](const AABB &b) { return b.intersects_segment(from, to); }, mask), room);

		// A box given as six planes: the test is exact.
		Vector<Plane> planes = _box_planes(_random_box(rng));
		ConvexTest convex = _convex(planes);
		n = tree.cull_convex(planes, results.data(), room, mask);
		_compare("cull_convex (box)", std::vector<OctreeTestObject *>(results.begin(), results.begin() + n), _expected(convex, mask), room);

		// A camera frustum: the box test may pass boxes just outside, so
		// the tree may skip those; it must report all whose centre is inside.
		CameraMatrix camera;
		camera.set_perspective(rng.range(30, 90), 1.5f, 0.5f, rng.range(5, 60));
		Transform view = Transform(Basis(), _random_point(rng)).looking_at(_random_point(rng) + Vector3(0.1f, 0.2f, 0.3f), Vector3(0, 1, 0));
		planes = camera.get_projection_planes(view);
		convex = _convex(planes);
		// A box with a negative side meets only a volume across its whole
		// span, whatever its centre; a centre with a NaN or infinite
		// coordinate is inside nothing (its plane distances are no measure).
		auto inside = _expected([&](const AABB &b) {
			if (b.size.x < 0 || b.size.y < 0 || b.size.z < 0) {
				return false;
			}
			Vector3 c = b.position + b.size * 0.5;
			if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
				return false;
			}
			for (const Plane &p : convex.planes) {
				if (p.distance_to(c) > -CMP_EPSILON) {
					return false;
				}
			}
			return true;
		},
				mask);
		n = tree.cull_convex(planes, results.data(), room, mask);
		_compare("cull_convex (frustum)", std::vector<OctreeTestObject *>(results.begin(), results.begin() + n), _expected(convex, mask), room, false, &inside);
	}

	/* Pairs and structure */

	void _check_pairs() {
		if (!use_pairs) {
			if (!announced.empty()) {
				_fail("a tree without pairing called back");
			}
			return;
		}
		std::map<PairIds, uintptr_t> expected;
		for (size_t i = 0; i < items.size(); i++) {
			for (size_t j = i + 1; j < items.size(); j++) {
				if (_pairs_with(items[i], items[j])) {
					expected.emplace(_key(items[i].id, items[j].id), 0);
				}
			}
		}
		bool same = expected.size() == announced.size() &&
				std::equal(expected.begin(), expected.end(), announced.begin(), [](const auto &a, const auto &b) { return a.first == b.first; });
		if (!same) {
			_fail("overlapping pairs: announced " + std::to_string(announced.size()) + ", expected " + std::to_string(expected.size()));
		}
		if (tree.get_intersecting_pair_count() != (int)announced.size()) {
			_fail("intersecting pair count is off");
		}
	}

	typedef typename OctreeProbe<Tree>::Octant Octant;
	typedef typename OctreeProbe<Tree>::Element Element;

	// Counts the octants below p_octant and checks their links, cubes and lists.
	int _walk(const Octant *p_octant) {
		int count = 1;
		int children = 0;
		const AABB &cube = p_octant->aabb;
		for (int i = 0; i < 8; i++) {
			const Octant *child = p_octant->children[i];
			if (!child) {
				continue;
			}
			children++;
			Vector3 expected_pos = cube.position + Vector3(i & 1 ? 1 : 0, i & 2 ? 1 : 0, i & 4 ? 1 : 0) * (cube.size.x * 0.5f);
			// Past 2^24 units, a root grown downwards has a corner that floats
			// cannot hold, so its old cube sits within rounding of its slot.
			bool placed = cube.size.x > (1 << 24) ? child->aabb.position.is_equal_approx(expected_pos) : child->aabb.position == expected_pos;
			if (child->parent != p_octant || child->parent_index != i || !placed || child->aabb.size != cube.size * 0.5) {
				_fail("a child octant is not the eighth of its parent it claims to be");
			}
			count += _walk(child);
		}
		if (children != p_octant->child_count) {
			_fail("child count is off");
		}
		if (children == 0 && p_octant->pairable_list.empty() && p_octant->element_list.empty()) {
			_fail("an empty leaf octant was kept");
		}
		const decltype(p_octant->element_list) *lists[2] = { &p_octant->pairable_list, &p_octant->element_list };
		for (auto *list : lists) {
			for (auto *E = list->front(); E; E = E->next()) {
				bool owned = false;
				for (auto *O = E->get()->octant_owners.front(); O; O = O->next()) {
					owned = owned || (O->get().octant == p_octant && O->get().entry == E);
				}
				if (!owned) {
					_fail("an octant holds an element that does not list it");
				}
			}
		}
		return count;
	}

	void _check_structure() {
		int octants = tree.root ? _walk(tree.root) : 0;
		if (tree.root && tree.root->parent) {
			_fail("the root has a parent");
		}
		if (octants != tree.get_octant_count()) {
			_fail("octant count " + std::to_string(tree.get_octant_count()) + " but " + std::to_string(octants) + " in the tree");
		}
		for (const Item &item : items) {
			const Element *e = tree.element(item.id);
			if (!e) {
				_fail("a live element is missing from the table");
				continue;
			}
			bool in_tree = !item.box.has_no_surface();
			if (in_tree != (e->octant_owners.size() > 0)) {
				_fail(in_tree ? "an element with surface sits in no octant" : "an element without surface sits in an octant");
			}
			if (!in_tree && !e->pairs.empty()) {
				_fail("an element outside the tree has pair records");
			}
		}
	}

	void _create(const OctreeOp &p_op) {
		if (next_object >= 256) {
			return; // enough elements for one stream
		}
		AABB box = p_op.box();
		Item item;
		item.object = p_op.object_group() ? &objects[p_op.object_group()] : &objects[next_object];
		item.subindex = item.object->tag;
		item.box = box;
		item.pairable = p_op.pairable();
		item.pair_type = p_op.pair_type();
		item.pair_mask = p_op.pair_mask();
		const int refused_before = refusals ? *refusals : 0;
		item.id = tree.create(item.object, box, item.subindex, item.pairable, item.pair_type, item.pair_mask);
		if (_refused_since(refused_before)) {
			if (item.id != 0) {
				_fail("a creation the allocator refused gave an id");
			}
			return;
		}
		if (item.id == 0) {
			_fail("a box was refused");
			return;
		}
		next_object += p_op.object_group() ? 0 : 1;
		items.push_back(item);
	}

public:

	explicit OctreeModel(uint8_t p_settings) {
		static const float balances[4] = { 0, 0.1f, 0.3f, 1 };
		tree.set_split_balance(balances[p_settings & 3]);
		tree.set_pair_callback(_on_pair, this);
		tree.set_unpair_callback(_on_unpair, this);
		for (int i = 0; i < 256; i++) {
			objects[i].tag = i;
		}
	}

	// Applies one operation to the tree and the list. The tree reports the
	// boxes its root stops short of; the caller decides whether reports are
	// expected.
	void apply(const OctreeOp &p_op) {
		if (p_op.kind == OctreeOp::CREATE) {
			_create(p_op);
			return;
		}
		Item *item = _pick(p_op.target);
		if (!item) {
			return;
		}
		AABB box = p_op.box();
		const int refused_before = refusals ? *refusals : 0;
		switch (p_op.kind) {
			case OctreeOp::MOVE:
				tree.move(item->id, box);
				if (_refused_since(refused_before)) {
					break; // a refused move keeps the old box
				}
				if (!(item->box.has_no_surface() && box.has_no_surface())) {
					// A move out of one box into another that the root, having
					// stopped growing, does not enclose is refused: the box stays.
					const bool beyond_root = !item->box.has_no_surface() && !box.has_no_surface() && tree.root && !tree.root->aabb.encloses(box);
					if (!beyond_root) {
						item->box = box.has_no_surface() ? AABB() : box;
					}
				}
				break;
			case OctreeOp::ERASE: {
				OctreeElementID id = item->id;
				items.erase(items.begin() + (item - items.data()));
				tree.erase(id);
			} break;
			default: // SET_PAIRABLE
				item->pairable = p_op.pairable();
				item->pair_type = p_op.pair_type();
				item->pair_mask = p_op.pair_mask();
				tree.set_pairable(item->id, item->pairable, item->pair_type, item->pair_mask);
				if (_refused_since(refused_before)) {
					item->box = AABB(); // left out of the tree until its next move
				}
				break;
		}
	}

	// From now on, an operation during which *p_counter changed was refused
	// by the allocator: a creation gives 0, a move keeps the old box, a
	// pairing change leaves the element out of the tree.
	void count_refusals(const int *p_counter) { refusals = p_counter; }

	// Compares everything after an operation; p_seed picks the queries.
	void check(uint64_t p_seed) {
		_check_pairs();
		_check_structure();
		_check_queries(p_seed);
	}

	// The first mismatch found, or "".
	const std::string &get_failure() const { return failure; }
	int live_count() const { return (int)items.size(); }
};

// Runs a whole stream on one kind of tree; the first mismatch, or "".
template <class Tree, bool use_pairs>
std::string run_octree_stream(const OctreeOpStream &p_stream) {
	OctreeModel<Tree, use_pairs> model(p_stream.settings);
	for (size_t i = 0; i < p_stream.ops.size(); i++) {
		model.apply(p_stream.ops[i]);
		model.check(i);
		if (!model.get_failure().empty()) {
			return "op " + std::to_string(i) + ": " + model.get_failure();
		}
	}
	return std::string();
}

#endif // QV_TEST_OCTREE_MODEL_H
