#ifndef QV_CSG_FACE_ARRAYS_H
#define QV_CSG_FACE_ARRAYS_H

// CSGFaceArrays: the five parallel face arrays a primitive hands to its
// brush, sized once from the face count it computes first and filled in
// place. A count whose arrays' 32-bit sizes cannot hold it is refused before
// anything is allocated; arrays (or the brush's faces) the allocator refuses
// are given up. Either way the report is the same and the brush is empty.

#include "core/base/error_macros.h"
#include "modules/csg/csg.h"

#include <cstdint>

// Three corners per face, counted by int: a count past this would wrap the
// array sizes, and the build would write its faces past what was allocated.
static const int64_t CSG_MAX_PRIMITIVE_FACES = INT32_MAX / 3;

// The five parallel face arrays of one build, sized once and filled in place.
struct CSGFaceArrays {
	PoolVector<Vector3> vertices;
	PoolVector<Vector2> uvs;
	PoolVector<bool> smooth;
	PoolVector<Ref<Material>> materials;
	PoolVector<bool> invert;
	PoolVector<Vector3>::Write vertices_w;
	PoolVector<Vector2>::Write uvs_w;
	PoolVector<bool>::Write smooth_w;
	PoolVector<Ref<Material>>::Write materials_w;
	PoolVector<bool>::Write invert_w;
	int expected = 0;
	int written = 0;

	static void report_too_many() {
		QV_REPORTS_AS("_build_brush");
		ERR_PRINT("CSG primitive settings ask for too many faces; the primitive is left empty.");
	}

	// False (reported, nothing kept) when the count does not fit the arrays
	// or they cannot be allocated.
	bool allocate(int64_t p_faces) {
		if (p_faces < 0 || p_faces > CSG_MAX_PRIMITIVE_FACES) {
			report_too_many();
			return false;
		}
		expected = int(p_faces);
		if (vertices.resize(expected * 3) != OK || uvs.resize(expected * 3) != OK || smooth.resize(expected) != OK || materials.resize(expected) != OK || invert.resize(expected) != OK) {
			vertices = PoolVector<Vector3>();
			uvs = PoolVector<Vector2>();
			smooth = PoolVector<bool>();
			materials = PoolVector<Ref<Material>>();
			invert = PoolVector<bool>();
			expected = 0;
			report_too_many();
			return false;
		}
		vertices_w = vertices.write();
		uvs_w = uvs.write();
		smooth_w = smooth.write();
		materials_w = materials.write();
		invert_w = invert.write();
		return true;
	}

	void face(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector2 &p_uva, const Vector2 &p_uvb, const Vector2 &p_uvc, bool p_smooth, const Ref<Material> &p_material, bool p_invert) {
		if (written >= expected) {
			written++; // counted for the mismatch report, never stored
			return;
		}
		const int base = written * 3;
		vertices_w[base] = p_a;
		vertices_w[base + 1] = p_b;
		vertices_w[base + 2] = p_c;
		uvs_w[base] = p_uva;
		uvs_w[base + 1] = p_uvb;
		uvs_w[base + 2] = p_uvc;
		smooth_w[written] = p_smooth;
		materials_w[written] = p_material;
		invert_w[written] = p_invert;
		written++;
	}

	// p_flip_v turns every V into 1 - V first.
	CSGBrush *finish(bool p_flip_v = false) {
		QV_REPORTS_AS("_build_brush"); // the last step of every shape's _build_brush
		if (p_flip_v) {
			for (int i = 0; i < uvs.size(); i++) {
				uvs_w[i].y = 1 - uvs_w[i].y;
			}
		}
		vertices_w.release();
		uvs_w.release();
		smooth_w.release();
		materials_w.release();
		invert_w.release();
		if (written != expected) {
			ERR_PRINT("Face mismatch bug! fix code");
		}
		CSGBrush *brush = memnew(CSGBrush);
		brush->build_from_faces(vertices, uvs, smooth, materials, invert);
		if (brush->faces.size() != expected) {
			report_too_many(); // the brush could not take them
		}
		return brush;
	}
};


#endif // QV_CSG_FACE_ARRAYS_H
