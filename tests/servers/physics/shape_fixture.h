#ifndef QV_TEST_SHAPE_FIXTURE_H
#define QV_TEST_SHAPE_FIXTURE_H

// Helpers of the 3D shape and narrow-phase tests: shape data in the forms
// the server takes, a recorder of reported contacts, an owner that counts
// notifications, and vector comparisons that print the vectors.

#include "core/templates/pool_vector.h"
#include "servers/physics/shape_sw.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

inline std::string shape_test_text(const Vector3 &p_v) {
	char buf[96];
	snprintf(buf, sizeof(buf), "(%.7g, %.7g, %.7g)", p_v.x, p_v.y, p_v.z);
	return buf;
}

inline ::testing::AssertionResult vector_near(const Vector3 &p_got, const Vector3 &p_want, real_t p_tolerance = 1e-5f) {
	if (Math::abs(p_got.x - p_want.x) <= p_tolerance && Math::abs(p_got.y - p_want.y) <= p_tolerance && Math::abs(p_got.z - p_want.z) <= p_tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << shape_test_text(p_got) << ", want " << shape_test_text(p_want);
}

inline PoolVector<Vector3> shape_points(std::initializer_list<Vector3> p_points) {
	PoolVector<Vector3> arr;
	for (const Vector3 &p : p_points) {
		arr.push_back(p);
	}
	return arr;
}

inline Dictionary capsule_data(real_t p_radius, real_t p_height) {
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	return d;
}

// The eight corners of the box from p_lo to p_hi.
inline PoolVector<Vector3> box_points(const Vector3 &p_lo, const Vector3 &p_hi) {
	PoolVector<Vector3> arr;
	for (int i = 0; i < 8; i++) {
		arr.push_back(Vector3((i & 4) ? p_hi.x : p_lo.x, (i & 2) ? p_hi.y : p_lo.y, (i & 1) ? p_hi.z : p_lo.z));
	}
	return arr;
}

// Whether some report's condition or message is p_text.
inline bool reported(const ErrorCapture &p_errors, const char *p_text) {
	for (const CapturedError &e : p_errors.errors) {
		if (e.error == p_text || e.message == p_text) {
			return true;
		}
	}
	return false;
}

// Every contact a solver reports, in order.
struct ContactRecorder {
	struct Contact {
		Vector3 a; // on the first shape passed
		Vector3 b; // on the second
	};
	std::vector<Contact> contacts;

	static void add(const Vector3 &p_a, const Vector3 &p_b, void *p_self) {
		static_cast<ContactRecorder *>(p_self)->contacts.push_back({ p_a, p_b });
	}
	// The largest distance between the two points of a contact.
	real_t deepest() const {
		real_t d = 0;
		for (const Contact &c : contacts) {
			d = MAX(d, c.a.distance_to(c.b));
		}
		return d;
	}
};

// An owner that only counts what it is told.
struct CountingShapeOwner : public ShapeOwnerSW {
	int changed = 0;
	int removed = 0;
	void _shape_changed() override { changed++; }
	void remove_shape(ShapeSW *p_shape) override { removed++; }
};

#endif // QV_TEST_SHAPE_FIXTURE_H
