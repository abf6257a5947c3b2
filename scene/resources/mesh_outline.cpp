// Mesh::create_outline: the triangle surfaces merged into one set of
// arrays, every vertex pushed out along the smoothed normal of its
// position, and the winding reversed, so the result drawn behind the mesh
// shows as an outline.

#include "scene/resources/mesh.h"

#include "core/base/error_macros.h"
#include "core/templates/map.h"

namespace {

// v at length 1, or (0, 0, 0) when its squared length is 0: a product too
// small to measure gives no direction (a plain normalise would keep it, and
// push the vertices along a direction it does not have).
Vector3 unit_or_zero(const Vector3 &v) {
	const real_t l2 = v.length_squared();
	return l2 == 0 ? Vector3() : v / Math::sqrt(l2);
}

// Appends p_add to p_base when both hold entries of type T; otherwise the
// slot becomes nil (an attribute a merged surface lacks is dropped).
template <class T>
void append_slot(Variant &p_base, const Variant &p_add) {
	if (p_base.get_type() == Variant::NIL || p_add.get_type() == Variant::NIL) {
		p_base = Variant();
		return;
	}
	T base = p_base;
	const T add = p_add;
	if (base.size() == 0 || add.size() == 0) {
		p_base = Variant();
		return;
	}
	const int from = base.size();
	base.resize(from + add.size());
	{
		typename T::Write w = base.write();
		typename T::Read r = add.read();
		for (int i = 0; i < add.size(); i++) {
			w[from + i] = r[i];
		}
	}
	p_base = base;
}

void append_surface(Array &r_arrays, const Array &p_add, int *r_offset) {
	int vertex_count = 0;
	for (int j = 0; j < r_arrays.size(); j++) {
		Variant base = r_arrays[j];
		switch (j) {
			case Mesh::ARRAY_VERTEX:
				vertex_count = PoolVector<Vector3>(p_add[j]).size();
				append_slot<PoolVector<Vector3>>(base, p_add[j]);
				break;
			case Mesh::ARRAY_NORMAL:
				append_slot<PoolVector<Vector3>>(base, p_add[j]);
				break;
			case Mesh::ARRAY_TANGENT:
			case Mesh::ARRAY_BONES:
			case Mesh::ARRAY_WEIGHTS:
				append_slot<PoolVector<real_t>>(base, p_add[j]);
				break;
			case Mesh::ARRAY_COLOR:
				append_slot<PoolVector<Color>>(base, p_add[j]);
				break;
			case Mesh::ARRAY_TEX_UV:
			case Mesh::ARRAY_TEX_UV2:
				append_slot<PoolVector<Vector2>>(base, p_add[j]);
				break;
			case Mesh::ARRAY_INDEX: {
				PoolVector<int> shifted = p_add[j];
				{
					PoolVector<int>::Write w = shifted.write();
					for (int k = 0; k < shifted.size(); k++) {
						w[k] += *r_offset;
					}
				}
				append_slot<PoolVector<int>>(base, p_add[j].get_type() == Variant::NIL ? Variant() : Variant(shifted));
				if (base.get_type() != Variant::NIL) {
					*r_offset += vertex_count;
				}
			} break;
		}
		r_arrays[j] = base;
	}
}

} // namespace

Ref<Mesh> Mesh::create_outline(float p_margin) const {
	Array arrays;
	int index_offset = 0;
	for (int i = 0; i < get_surface_count(); i++) {
		if (surface_get_primitive_type(i) != PRIMITIVE_TRIANGLES) {
			continue;
		}
		const Array a = surface_get_arrays(i);
		ERR_FAIL_COND_V(a.empty(), Ref<ArrayMesh>());
		if (i == 0) {
			arrays = a;
			index_offset = PoolVector<Vector3>(arrays[ARRAY_VERTEX]).size();
		} else {
			append_surface(arrays, a, &index_offset);
		}
	}
	ERR_FAIL_COND_V(arrays.size() != ARRAY_MAX, Ref<ArrayMesh>());

	PoolVector<Vector3> vertices = arrays[ARRAY_VERTEX];
	const int vc = vertices.size();
	ERR_FAIL_COND_V(!vc, Ref<ArrayMesh>());
	PoolVector<int> indices = arrays[ARRAY_INDEX];
	const bool has_indices = indices.size() > 0;
	ERR_FAIL_COND_V(indices.size() % 3 != 0, Ref<ArrayMesh>());
	// Indices come from the surfaces as stored: one naming no vertex fails
	// the outline rather than read past the vertices.
	const int corner_count = has_indices ? indices.size() : vc - vc % 3;
	{
		PoolVector<int>::Read ir = indices.read();
		for (int i = 0; has_indices && i < corner_count; i++) {
			ERR_FAIL_INDEX_V_MSG(ir[i], vc, Ref<ArrayMesh>(), "A surface index names no vertex.");
		}
	}

	Map<Vector3, Vector3> normals;
	{
		PoolVector<Vector3>::Read r = vertices.read();
		PoolVector<int>::Read ir = indices.read();
		for (int i = 0; i < corner_count; i += 3) {
			Vector3 t[3];
			for (int j = 0; j < 3; j++) {
				t[j] = r[has_indices ? ir[i + j] : i + j];
			}
			const Vector3 n = unit_or_zero((t[0] - t[2]).cross(t[0] - t[1]));
			for (int j = 0; j < 3; j++) {
				Map<Vector3, Vector3>::Element *E = normals.find(t[j]);
				if (!E) {
					normals[t[j]] = n;
					continue;
				}
				// Each new direction adds what it departs from the sum so far.
				const float d = n.dot(E->value());
				if (d < 1.0) {
					E->value() += n * (1.0 - d);
				}
			}
		}
	}
	for (Map<Vector3, Vector3>::Element *E = normals.front(); E; E = E->next()) {
		E->value() = unit_or_zero(E->value());
	}

	{
		PoolVector<Vector3>::Write w = vertices.write();
		for (int i = 0; i < vc; i++) {
			Map<Vector3, Vector3>::Element *E = normals.find(w[i]);
			ERR_CONTINUE(!E);
			w[i] = w[i] + E->value() * p_margin;
		}
	}
	arrays[ARRAY_VERTEX] = vertices;

	if (has_indices) {
		PoolVector<int>::Write w = indices.write();
		for (int i = 0; i < corner_count; i += 3) {
			SWAP(w[i + 1], w[i + 2]);
		}
	} else {
		// The trailing vertices of a partial triangle join no triangle.
		indices.resize(corner_count);
		PoolVector<int>::Write w = indices.write();
		for (int i = 0; i < corner_count; i += 3) {
			w[i] = i;
			w[i + 1] = i + 2;
			w[i + 2] = i + 1;
		}
	}
	arrays[ARRAY_INDEX] = indices;

	Ref<ArrayMesh> outline;
	outline.instance();
	outline->add_surface_from_arrays(PRIMITIVE_TRIANGLES, arrays, Array(), ARRAY_COMPRESS_DEFAULT);
	return outline;
}
