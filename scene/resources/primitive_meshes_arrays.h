#ifndef QV_PRIMITIVE_MESHES_ARRAYS_H
#define QV_PRIMITIVE_MESHES_ARRAYS_H

// The arrays a primitive mesh generator appends to: one point, normal, uv
// and four tangent floats per vertex, three indices per triangle. They grow
// by doubling and become the surface's pool arrays once, at the end: a pool
// array grows by exactly what each append asks, so appending to one vertex
// by vertex copies it whole every time, and a mesh of a few million
// vertices takes minutes instead of a moment.

#include "core/templates/local_vector.h"
#include "scene/resources/mesh.h"

struct PrimitiveMeshArrays {
	LocalVector<Vector3> points;
	LocalVector<Vector3> normals;
	LocalVector<float> tangents; // four per vertex, the last always 1
	LocalVector<Vector2> uvs;
	LocalVector<int> indices;
	int point = 0; // vertices appended so far

	void add(const Vector3 &p_point, const Vector3 &p_normal, const Vector3 &p_tangent, const Vector2 &p_uv) {
		points.push_back(p_point);
		normals.push_back(p_normal);
		tangents.push_back(p_tangent.x);
		tangents.push_back(p_tangent.y);
		tangents.push_back(p_tangent.z);
		tangents.push_back(1.0);
		uvs.push_back(p_uv);
		point++;
	}
	void triangle(int a, int b, int c) {
		indices.push_back(a);
		indices.push_back(b);
		indices.push_back(c);
	}
	void store(Array &p_arr) const {
		p_arr[Mesh::ARRAY_VERTEX] = _pool(points);
		p_arr[Mesh::ARRAY_NORMAL] = _pool(normals);
		p_arr[Mesh::ARRAY_TANGENT] = _pool(tangents);
		p_arr[Mesh::ARRAY_TEX_UV] = _pool(uvs);
		p_arr[Mesh::ARRAY_INDEX] = _pool(indices);
	}

private:
	template <class T>
	static PoolVector<T> _pool(const LocalVector<T> &p_from) {
		PoolVector<T> out;
		out.resize(int(p_from.size()));
		typename PoolVector<T>::Write w = out.write();
		for (unsigned i = 0; i < p_from.size(); i++) {
			w[i] = p_from[i];
		}
		return out;
	}
};

#endif // QV_PRIMITIVE_MESHES_ARRAYS_H
