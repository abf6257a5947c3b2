// Loads a polygon path finder from a stored `data` dictionary built from the
// input bytes (point positions, link lists and edge pairs with any index,
// missing or mistyped keys, non-finite coordinates), then runs every query
// on it. Anything must load or be refused without a crash, and a query must
// leave the graph as it found it.
//
// Input: byte 0 picks which keys are present; then the point count, the
// points (two floats each), one link list per point (count then indices),
// the edge index pairs, and the two ends of a query.

#include "scene/resources/polygon_path_finder.h"

#include "core/register_core_types.h"
#include "core/templates/pool_vector.h"
#include "tests/support/test_os.h"

#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself): without
// the core set up, every pool array would be refused its memory.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

namespace {

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	int index() { return int(int8_t(byte())); } // mostly small, some negative
	float number() {
		const uint8_t kind = byte();
		if (kind < 220) {
			return (float(byte()) - 128.0f) * 0.5f;
		}
		uint8_t raw[4] = { byte(), byte(), byte(), byte() };
		float f;
		memcpy(&f, raw, 4);
		return f;
	}
	Vector2 vec() {
		const float x = number();
		return Vector2(x, number());
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 2048) {
		return 0;
	}
	Reader r{ data, size };
	const uint8_t keys = r.byte();
	const int count = r.byte() % 24;
	PoolVector<Vector2> points;
	Array links;
	for (int i = 0; i < count; i++) {
		points.push_back(r.vec());
	}
	for (int i = 0; i < count; i++) {
		PoolVector<int> l;
		const int n = r.byte() % 6;
		for (int j = 0; j < n; j++) {
			l.push_back(r.index());
		}
		links.push_back(l);
	}
	PoolVector<int> segments;
	const int seg_count = r.byte() % 40;
	for (int i = 0; i < seg_count; i++) {
		segments.push_back(r.index());
	}

	Dictionary d;
	if (keys & 1) {
		d["points"] = points;
	}
	if (keys & 2) {
		d["connections"] = (keys & 32) ? Variant(links.size()) : Variant(links);
	}
	if (keys & 4) {
		d["segments"] = segments;
	}
	if (keys & 8) {
		d["bounds"] = Rect2(r.vec(), r.vec());
	}
	if (keys & 16) {
		PoolVector<float> penalties;
		for (int i = 0; i < count; i++) {
			penalties.push_back(r.number());
		}
		d["penalties"] = penalties;
	}

	Ref<PolygonPathFinder> finder = memnew(PolygonPathFinder);
	if (keys & 64) {
		// Load over a graph built by setup, as a second load would.
		Vector<Vector2> ring;
		Vector<int> edges;
		for (int i = 0; i < 5; i++) {
			ring.push_back(Vector2(i * 3, (i * i) % 7));
			edges.push_back(i);
			edges.push_back((i + 1) % 5);
		}
		finder->setup(ring, edges);
	}
	finder->set_data(d);

	const Vector2 from = r.vec();
	const Vector2 to = r.vec();
	// The links and edges must be as before the query.
	const Dictionary before = finder->get_data();
	(void)finder->find_path(from, to);
	const Dictionary after = finder->get_data();
	if (!before["connections"].hash_compare(after["connections"]) || !before["segments"].hash_compare(after["segments"])) {
		__builtin_trap();
	}
	(void)finder->get_intersections(from, to);
	(void)finder->is_point_inside(from);
	(void)finder->get_closest_point(to);
	(void)finder->get_point_penalty(r.index());
	return 0;
}
