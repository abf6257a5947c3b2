#ifndef QV_VHACD_KIT_H
#define QV_VHACD_KIT_H

// A small approximate convex decomposition behind the interface the
// convex decomposition function is written against. Triangles are grouped
// into connected pieces; a piece whose vertices lie inside its own hull by
// more than the concavity (relative to its size) is cut in two across its
// longest side, again and again within the hull budget; each final piece
// becomes one convex hull of at most the vertex limit.
//
// Settings it does not use (voxel resolution, the plane and hull
// downsampling, PCA, mode, OpenCL, alpha, beta) are kept for callers that set
// them.

#include <cstdint>
#include <vector>

namespace VHACD {

class IVHACD {
public:
	class IUserCallback;
	class IUserLogger;

	struct ConvexHull {
		double *m_points = nullptr; // x, y, z per point; valid until Clean
		uint32_t *m_triangles = nullptr; // three point indices per triangle
		uint32_t m_nPoints = 0;
		uint32_t m_nTriangles = 0;
	};

	struct Parameters {
		double m_concavity = 0.001;
		double m_alpha = 0.05;
		double m_beta = 0.05;
		double m_minVolumePerCH = 0.0001;
		IUserCallback *m_callback = nullptr;
		IUserLogger *m_logger = nullptr;
		uint32_t m_resolution = 100000;
		uint32_t m_maxNumVerticesPerCH = 64;
		uint32_t m_planeDownsampling = 4;
		uint32_t m_convexhullDownsampling = 4;
		uint32_t m_pca = 0;
		uint32_t m_mode = 0;
		uint32_t m_convexhullApproximation = 1;
		uint32_t m_oclAcceleration = 1;
		uint32_t m_maxConvexHulls = 1024;
		bool m_projectHullVertices = true;
	};

	virtual bool Compute(const float *p_points, uint32_t p_count_points, const uint32_t *p_triangles, uint32_t p_count_triangles, const Parameters &p_params) = 0;
	virtual uint32_t GetNConvexHulls() const = 0;
	virtual void GetConvexHull(uint32_t p_index, ConvexHull &r_hull) const = 0;
	virtual void Clean() = 0;
	virtual void Release() = 0;

protected:
	virtual ~IVHACD() {}
};

// A fresh decomposer; Release() destroys it.
IVHACD *CreateVHACD();

} // namespace VHACD

#endif // QV_VHACD_KIT_H
