// Mesh resources from files in either resource format ("RSRC"/"RSCC" bytes
// go to the binary reader, anything else to the text reader): array meshes,
// primitive meshes, multimeshes, mesh libraries and skins load or are
// refused, never a crash, an overread or a hang. What loads is then used:
// every surface is read back, turned into triangles, an outline, a surface
// tool's and a mesh data tool's content (indexed, given normals and
// tangents, committed again); libraries and skins list and read their
// stored keys; navigation meshes (alone or on library items) are linked
// into a navigation graph and asked for paths and closest points. Seeds:
// the engine's own saves of each kind (tools/gen_mesh_seeds.cpp) and
// damaged files beside them.

#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "fuzz/resource_fuzz_support.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/navigation_3d/navigation.h"
#include "scene/resources/mesh_library.h"
#include "scene/resources/multi_mesh.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/skin.h"
#include "scene/resources/surface_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

namespace {

// Every stored key read back, as a saver would.
void read_stored(Object *p_object) {
	List<PropertyInfo> props;
	p_object->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_object->get(E->get().name);
	}
}

// The tools hold a list node per vertex: only for surfaces of a size a
// game would hand them, not for the millions of vertices a primitive mesh's
// parameters may ask for.
const int FUZZ_TOOL_VERTICES = 65536;

void use_mesh(const Ref<Mesh> &p_mesh) {
	int64_t vertices = 0;
	for (int i = 0; i < p_mesh->get_surface_count() && i < 8; i++) {
		p_mesh->surface_get_arrays(i);
		p_mesh->surface_get_blend_shape_arrays(i);
		vertices += p_mesh->surface_get_array_len(i);
		if (p_mesh->surface_get_array_len(i) > FUZZ_TOOL_VERTICES) {
			continue;
		}
		Ref<SurfaceTool> st;
		st.instance();
		st->create_from(p_mesh, i);
		st->index();
		st->generate_normals();
		st->generate_tangents();
		st->deindex();
		st->commit();
		if (p_mesh->surface_get_primitive_type(i) == Mesh::PRIMITIVE_TRIANGLES) {
			Ref<ArrayMesh> array_mesh = p_mesh;
			if (array_mesh.is_valid()) {
				Ref<MeshDataTool> mdt;
				mdt.instance();
				if (mdt->create_from_surface(array_mesh, i) == OK && mdt->get_face_count()) {
					mdt->get_face_normal(0);
					mdt->commit_to_surface(array_mesh);
				}
			}
		}
	}
	if (vertices <= FUZZ_TOOL_VERTICES) {
		p_mesh->generate_triangle_mesh();
		p_mesh->create_outline(0.1);
	}
	p_mesh->get_aabb();
	read_stored(p_mesh.ptr());
}

// Linked twice, once moved so its edges meet themselves, and queried; the
// graph must refuse what it cannot use, never crash or hang on it.
void use_navmesh(const Ref<NavigationMesh> &p_navmesh, const Transform &p_transform) {
	read_stored(p_navmesh.ptr());
	if (p_navmesh->get_polygon_count() > 4096 || p_navmesh->get_vertices().size() > 16384) {
		return;
	}
	Navigation *nav = memnew(Navigation);
	const int a = nav->navmesh_add(p_navmesh, p_transform);
	const int b = nav->navmesh_add(p_navmesh, p_transform.translated(Vector3(1, 0, 0)));
	const PoolVector<Vector3> v = p_navmesh->get_vertices();
	const Vector3 from = v.size() ? v[0] : Vector3();
	const Vector3 to = v.size() ? v[v.size() - 1] + Vector3(1, 0, 0) : Vector3(1, 1, 1);
	nav->get_simple_path(from, to, true);
	nav->get_simple_path(from, to, false);
	nav->get_closest_point(to);
	nav->get_closest_point_normal(from);
	nav->get_closest_point_to_segment(from, to, false);
	nav->navmesh_set_transform(a, Transform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(0, 0, 1)));
	nav->navmesh_remove(b);
	nav->get_simple_path(to, from, true);
	memdelete(nav);
}

void run(const uint8_t *data, size_t size) {
	const Ref<Resource> res = resource_fuzz::load(data, size);
	if (Mesh *mesh = Object::cast_to<Mesh>(res.ptr())) {
		use_mesh(Ref<Mesh>(mesh));
	} else if (MultiMesh *mm = Object::cast_to<MultiMesh>(res.ptr())) {
		mm->get_aabb();
		// Its stored arrays hold one value per instance: only for a count
		// that the input itself could have described.
		if (mm->get_instance_count() <= int(size)) {
			read_stored(mm);
		}
		if (mm->get_mesh().is_valid()) {
			use_mesh(mm->get_mesh());
		}
	} else if (MeshLibrary *lib = Object::cast_to<MeshLibrary>(res.ptr())) {
		read_stored(lib);
		const Vector<int> items = lib->get_item_list();
		for (int i = 0; i < items.size() && i < 8; i++) {
			const Ref<Mesh> item_mesh = lib->get_item_mesh(items[i]);
			if (item_mesh.is_valid()) {
				use_mesh(item_mesh);
			}
			const Ref<NavigationMesh> item_navmesh = lib->get_item_navmesh(items[i]);
			if (item_navmesh.is_valid()) {
				use_navmesh(item_navmesh, lib->get_item_navmesh_transform(items[i]));
			}
		}
	} else if (Skin *skin = Object::cast_to<Skin>(res.ptr())) {
		read_stored(skin);
	} else if (NavigationMesh *navmesh = Object::cast_to<NavigationMesh>(res.ptr())) {
		use_navmesh(Ref<NavigationMesh>(navmesh), Transform());
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	return 0;
}
