/*
 * Packs the faces into the flat coordinate and index arrays that the decomposer reads, runs it
 * with fixed settings and copies each hull back into Face3 triangles. The arrays stay alive across
 * Compute because the decomposer works on plain pointers to them. An empty input gives no hulls,
 * and so an empty result.
 */
#include "modules/vhacd/convex_decompose.h"

#include "modules/vhacd/vhacd_kit.h"

Vector<Vector<Face3>> convex_decompose(const Vector<Face3> &p_faces) {
	const int face_count = p_faces.size();
	std::vector<float> vertices((size_t)face_count * 9);
	std::vector<uint32_t> indices((size_t)face_count * 3);
	for (int i = 0; i < face_count; i++) {
		for (int k = 0; k < 3; k++) {
			const Vector3 &v = p_faces[i].vertex[k];
			vertices[i * 9 + k * 3 + 0] = v.x;
			vertices[i * 9 + k * 3 + 1] = v.y;
			vertices[i * 9 + k * 3 + 2] = v.z;
			// Corner 1 of face 2 is vertex 2 * 3 + 1 = 7, and its coordinates start at float 2 * 9
			// + 1 * 3 = 21.
			indices[i * 3 + k] = i * 3 + k;
		}
	}

	VHACD::IVHACD::Parameters params;
	params.m_concavity = 0.001;
	params.m_alpha = 0.05;
	params.m_beta = 0.05;
	params.m_minVolumePerCH = 0.0001;
	params.m_callback = nullptr;
	params.m_logger = nullptr;
	params.m_resolution = 100000;
	params.m_maxNumVerticesPerCH = 64;
	params.m_planeDownsampling = 4;
	params.m_convexhullDownsampling = 4;
	params.m_pca = 0;
	params.m_mode = 0;
	params.m_convexhullApproximation = 1;
	params.m_oclAcceleration = 1;
	params.m_maxConvexHulls = 1024;
	params.m_projectHullVertices = true;

	VHACD::IVHACD *decomposer = VHACD::CreateVHACD();
	decomposer->Compute(vertices.data(), face_count * 3, indices.data(), face_count, params);
	const uint32_t hull_count = decomposer->GetNConvexHulls();

	Vector<Vector<Face3>> result;
	for (uint32_t h = 0; h < hull_count; h++) {
		VHACD::IVHACD::ConvexHull hull;
		decomposer->GetConvexHull(h, hull);
		Vector<Face3> triangles;
		triangles.resize(hull.m_nTriangles);
		for (uint32_t t = 0; t < hull.m_nTriangles; t++) {
			Face3 f;
			for (int k = 0; k < 3; k++) {
				const uint32_t p = hull.m_triangles[t * 3 + k];
				f.vertex[k] = Vector3((real_t)hull.m_points[p * 3], (real_t)hull.m_points[p * 3 + 1], (real_t)hull.m_points[p * 3 + 2]);
			}
			triangles.write[t] = f;
		}
		result.push_back(triangles);
	}
	// The hull pointers handed out above point into the decomposer, so the copying must be
	// finished before this.
	decomposer->Clean();
	decomposer->Release();
	return result;
}
