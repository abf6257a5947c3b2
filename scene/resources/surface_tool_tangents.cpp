// The tangent-space generator (after Mikkelsen's method, written from its
// description) and SurfaceTool's generate_tangents with the callbacks that
// feed it the tool's vertices.

#include "scene/resources/surface_tool_tangents.h"

#include "core/base/error_macros.h"
#include "core/math/vector3.h"
#include "scene/resources/surface_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// One record per triangle corner, stored at face * 3 + corner, so the position in the table is
// enough to find the corner again.
struct TangentCorner {
	float key[8]; // position, normal, texture coordinate: the sharing key
	bool orientation; // texture space preserves the triangle's orientation
	Vector3 os; // tangent of the face, in this corner's normal plane, angle-weighted
	Vector3 ot; // bitangent likewise
	float mag_s;
	float mag_t;
};

// Removes the part of p_v along p_n, which is exact only for a p_n of length 1: (1,2,3) with
// normal (0,0,1) gives (1,2,0).
inline Vector3 in_plane(const Vector3 &p_v, const Vector3 &p_n) {
	return p_v - p_n * p_n.dot(p_v);
}

// Any unit vector perpendicular to p_n (for a corner without a usable tangent).
inline Vector3 any_perpendicular(const Vector3 &p_n) {
	// The x axis serves unless the normal nearly lies along it, where the projection would leave
	// almost nothing. Normal (0.8, 0.6, 0) gives (0.36, -0.48, 0), normalised to (0.6, -0.8, 0);
	// normal (1, 0, 0) switches to the y axis.
	const Vector3 axis = Math::abs(p_n.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
	const Vector3 t = in_plane(axis, p_n);
	return t.length_squared() > 0 ? t.normalized() : Vector3(1, 0, 0);
}

bool same_key(const TangentCorner &a, const TangentCorner &b) {
	return a.orientation == b.orientation && memcmp(a.key, b.key, sizeof(a.key)) == 0;
}

// Byte order is not numeric order, but the sort only needs equal keys to end up side by side. It
// must agree with same_key, which finds the runs.
bool key_less(const TangentCorner &a, const TangentCorner &b) {
	if (a.orientation != b.orientation) {
		return a.orientation < b.orientation;
	}
	return memcmp(a.key, b.key, sizeof(a.key)) < 0;
}

// Fills the three records of a face: one tangent direction for the face, then projected and
// weighted separately for each corner.
void face_corners(const TangentSpaceContext *p_context, int p_face, TangentCorner *r_corners) {
	const TangentSpaceInterface *in = p_context->interface;
	Vector3 p[3], n[3];
	float uv[3][2];
	for (int c = 0; c < 3; c++) {
		float v[3];
		in->get_position(p_context, v, p_face, c);
		p[c] = Vector3(v[0], v[1], v[2]);
		in->get_normal(p_context, v, p_face, c);
		n[c] = Vector3(v[0], v[1], v[2]);
		in->get_tex_coord(p_context, uv[c], p_face, c);
		TangentCorner &tc = r_corners[c];
		memcpy(tc.key, &p[c].x, 3 * sizeof(float));
		memcpy(tc.key + 3, &n[c].x, 3 * sizeof(float));
		memcpy(tc.key + 6, uv[c], 2 * sizeof(float));
	}
	const Vector3 d1 = p[1] - p[0];
	const Vector3 d2 = p[2] - p[0];
	const float s1 = uv[1][0] - uv[0][0], t1 = uv[1][1] - uv[0][1];
	const float s2 = uv[2][0] - uv[0][0], t2 = uv[2][1] - uv[0][1];
	// Twice the triangle's signed area in texture space. Coordinates (0,0), (1,0), (0,1) give 1,
	// with os = d1 and ot = d2; swapping the last two gives -1, a mirrored mapping.
	const float signed_area = s1 * t2 - t1 * s2;
	Vector3 os = d1 * t2 - d2 * t1;
	Vector3 ot = d2 * s1 - d1 * s2;
	// Negating both vectors for a mirrored mapping keeps os pointing towards growing u and ot
	// towards growing v. In the swapped example os is -d2 before this step and d2 after it.
	if (signed_area < 0) {
		os = -os;
		ot = -ot;
	}
	const float abs_area = Math::abs(signed_area);
	for (int c = 0; c < 3; c++) {
		TangentCorner &tc = r_corners[c];
		tc.orientation = signed_area > 0;
		const Vector3 vs = in_plane(os, n[c]);
		const Vector3 vt = in_plane(ot, n[c]);
		// Dividing by the area turns the projected vectors into lengths per texture unit. A
		// triangle without texture area gets 1 instead of a division by zero.
		tc.mag_s = abs_area > 0 ? vs.length() / abs_area : 1;
		tc.mag_t = abs_area > 0 ? vt.length() / abs_area : 1;
		// The corner's angle, measured in its normal plane.
		const Vector3 e1 = in_plane(p[(c + 1) % 3] - p[c], n[c]).normalized();
		const Vector3 e2 = in_plane(p[(c + 2) % 3] - p[c], n[c]).normalized();
		// Rounding can push the product of two unit vectors just past 1, where acos returns NaN.
		const float cosine = CLAMP(e1.dot(e2), -1.0f, 1.0f);
		const float angle = std::acos(cosine);
		// Weighting by angle makes the shared result depend less on how a flat area is split: one
		// 90 degree corner weighs as much as two of 45 degrees on the same side of a vertex.
		tc.os = vs.normalized() * angle;
		tc.ot = vt.normalized() * angle;
	}
}

} // namespace

// Computes a tangent space per corner, groups the corners with equal keys, and reports one
// averaged result to each corner of a group. Returns false when there are no faces or the tables
// cannot be allocated; no result has been reported at that point.
bool generate_tangent_space(const TangentSpaceContext *p_context) {
	const TangentSpaceInterface *in = p_context->interface;
	const int face_count = in->get_num_faces(p_context);
	if (face_count <= 0) {
		return false;
	}
	std::vector<TangentCorner> corners;
	std::vector<int> order;
	try {
		corners.resize(size_t(face_count) * 3);
		order.resize(corners.size());
	} catch (const std::bad_alloc &) {
		return false;
	}
	for (int f = 0; f < face_count; f++) {
		if (in->get_num_vertices_of_face(p_context, f) != 3) {
			continue; // only triangles are laid out here
		}
		face_corners(p_context, f, &corners[size_t(f) * 3]);
	}
	for (size_t i = 0; i < order.size(); i++) {
		order[i] = int(i);
	}
	// Sorts positions instead of records, so each corner keeps its face number. The tie-break on
	// position fixes the order within a run, which std::sort does not, so the float sums come out
	// the same each time.
	std::sort(order.begin(), order.end(), [&](int a, int b) {
		return key_less(corners[a], corners[b]) || (!key_less(corners[b], corners[a]) && a < b);
	});

	// Each run of equal keys shares one tangent space.
	for (size_t from = 0; from < order.size();) {
		size_t to = from + 1;
		while (to < order.size() && same_key(corners[order[from]], corners[order[to]])) {
			to++;
		}
		const TangentCorner &lead = corners[order[from]];
		const Vector3 n(lead.key[3], lead.key[4], lead.key[5]);
		Vector3 os, ot;
		float mag_s = 0, mag_t = 0;
		for (size_t i = from; i < to; i++) {
			os += corners[order[i]].os;
			ot += corners[order[i]].ot;
			mag_s += corners[order[i]].mag_s;
			mag_t += corners[order[i]].mag_t;
		}
		os = in_plane(os, n);
		ot = in_plane(ot, n);
		// Contributions can cancel out or be missing altogether. The tangent then falls back to
		// some direction in the normal plane, and the bitangent below is built from normal and
		// tangent with the run's orientation as its sign.
		os = os.length_squared() > 0 ? os.normalized() : any_perpendicular(n);
		if (ot.length_squared() > 0) {
			ot.normalize();
		} else {
			ot = (lead.orientation ? 1.0f : -1.0f) * n.cross(os);
		}
		const float count = float(to - from);
		const float tangent[3] = { os.x, os.y, os.z };
		const float bitangent[3] = { ot.x, ot.y, ot.z };
		for (size_t i = from; i < to; i++) {
			const int k = order[i];
			// Undoes the corner numbering: k = 7 is corner 1 of face 2.
			in->set_tspace_default(p_context, tangent, bitangent, mag_s / count, mag_t / count, lead.orientation, k / 3, k % 3);
		}
		from = to;
	}
	return true;
}

// ---- SurfaceTool ----

namespace {

// What the generator's callbacks reach: the tool's vertices and indices,
// by position, valid during the call only.
struct MikktContextData {
	// Pointers to the list elements themselves, so results are written straight into the tool. The
	// lists must not gain or lose elements while the generator runs.
	Vector<SurfaceTool::Vertex *> vertices;
	Vector<int *> indices;
};

inline MikktContextData *context_data(const void *p_context) {
	return static_cast<MikktContextData *>(static_cast<const TangentSpaceContext *>(p_context)->user_data);
}

// The vertex of corner (p_face, p_vertex), or null when an index names none.
SurfaceTool::Vertex *corner_vertex(const void *p_context, int p_face, int p_vertex) {
	MikktContextData *d = context_data(p_context);
	// Corner 1 of face 2 is entry 7, taken from the index list when there is one and from the
	// vertices otherwise.
	const int k = p_face * 3 + p_vertex;
	if (d->indices.size() > 0) {
		const int index = *d->indices[k];
		return index >= 0 && index < d->vertices.size() ? d->vertices[index] : nullptr;
	}
	return d->vertices[k];
}

} // namespace

int SurfaceTool::mikktGetNumFaces(const void *pContext) {
	MikktContextData *d = context_data(pContext);
	// The division drops an incomplete last triangle: 7 vertices give 2 faces.
	return d->indices.size() > 0 ? d->indices.size() / 3 : d->vertices.size() / 3;
}

int SurfaceTool::mikktGetNumVerticesOfFace(const void *pContext, int iFace) {
	return 3;
}

void SurfaceTool::mikktGetPosition(const void *pContext, float fvPosOut[], int iFace, int iVert) {
	const Vertex *v = corner_vertex(pContext, iFace, iVert);
	// A corner whose index names no vertex reads as zero, as in the two getters below, and the
	// setter ignores it, so the face can still be processed.
	const Vector3 p = v ? v->vertex : Vector3();
	fvPosOut[0] = p.x;
	fvPosOut[1] = p.y;
	fvPosOut[2] = p.z;
}

void SurfaceTool::mikktGetNormal(const void *pContext, float fvNormOut[], int iFace, int iVert) {
	const Vertex *v = corner_vertex(pContext, iFace, iVert);
	const Vector3 n = v ? v->normal : Vector3();
	fvNormOut[0] = n.x;
	fvNormOut[1] = n.y;
	fvNormOut[2] = n.z;
}

void SurfaceTool::mikktGetTexCoord(const void *pContext, float fvTexcOut[], int iFace, int iVert) {
	const Vertex *v = corner_vertex(pContext, iFace, iVert);
	const Vector2 uv = v ? v->uv : Vector2();
	fvTexcOut[0] = uv.x;
	fvTexcOut[1] = uv.y;
}

void SurfaceTool::mikktSetTSpaceDefault(const void *pContext, const float fvTangent[], const float fvBiTangent[], float fMagS, float fMagT, bool bIsOrientationPreserving, int iFace, int iVert) {
	Vertex *v = corner_vertex(pContext, iFace, iVert);
	if (!v) {
		return;
	}
	v->tangent = Vector3(fvTangent[0], fvTangent[1], fvTangent[2]);
	// The bitangent is stored negated, which decides the sign commit_to_arrays derives. For
	// tangent (1,0,0), bitangent (0,1,0) and normal (0,0,-1), normal x tangent is (0,-1,0), equal
	// to the stored binormal, so the sign is +1.
	v->binormal = Vector3(-fvBiTangent[0], -fvBiTangent[1], -fvBiTangent[2]);
}

// Needs normals and the first texture coordinates, so generate_normals has to run first when the
// surface has none.
void SurfaceTool::generate_tangents() {
	ERR_FAIL_COND(!(format & Mesh::ARRAY_FORMAT_TEX_UV));
	ERR_FAIL_COND(!(format & Mesh::ARRAY_FORMAT_NORMAL));

	MikktContextData triangle_data;
	triangle_data.vertices.resize(vertex_array.size());
	int idx = 0;
	for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		triangle_data.vertices.write[idx++] = &E->get();
		// Old values are zeroed so that a vertex no triangle reaches does not keep a stale
		// tangent.
		E->get().binormal = Vector3();
		E->get().tangent = Vector3();
	}
	triangle_data.indices.resize(index_array.size());
	idx = 0;
	for (List<int>::Element *E = index_array.front(); E; E = E->next()) {
		triangle_data.indices.write[idx++] = &E->get();
	}

	static const TangentSpaceInterface interface = {
		mikktGetNumFaces,
		mikktGetNumVerticesOfFace,
		mikktGetPosition,
		mikktGetNormal,
		mikktGetTexCoord,
		nullptr,
		mikktSetTSpaceDefault,
	};
	TangentSpaceContext context;
	context.interface = &interface;
	context.user_data = &triangle_data;
	const bool res = generate_tangent_space(&context);
	ERR_FAIL_COND(!res);
	// Reached only on success, so a failed run does not add the tangent slot to the format.
	format |= Mesh::ARRAY_FORMAT_TANGENT;
}
