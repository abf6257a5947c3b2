#ifndef QV_MESH_LIBRARY_H
#define QV_MESH_LIBRARY_H

// MeshLibrary: the items grid maps place, by non-negative id: a name, a
// mesh, collision shapes with their transforms, a navigation mesh with its
// transform and a preview. Stored through the dynamic properties
// "item/ID/field", items in ascending id, each item's name first.

#include "core/math/transform.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "scene/resources/mesh.h"
#include "scene/resources/navigation_mesh.h"
#include "scene/resources/shape.h"
#include "scene/resources/texture.h"

class MeshLibrary : public Resource {
	QVCLASS(MeshLibrary, Resource);

public:
	struct ShapeData {
		Ref<Shape> shape;
		Transform local_transform;
	};
	struct Item {
		String name;
		Ref<Mesh> mesh;
		Vector<ShapeData> shapes;
		Ref<Texture> preview;
		Transform navmesh_transform;
		Ref<NavigationMesh> navmesh;
	};

private:
	Map<int, Item> item_map; // ascending id

	void _set_item_shapes(int p_item, const Array &p_shapes);
	Array _get_item_shapes(int p_item) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	void create_item(int p_item);
	void set_item_name(int p_item, const String &p_name);
	void set_item_mesh(int p_item, const Ref<Mesh> &p_mesh);
	void set_item_navmesh(int p_item, const Ref<NavigationMesh> &p_navmesh);
	void set_item_navmesh_transform(int p_item, const Transform &p_transform);
	void set_item_shapes(int p_item, const Vector<ShapeData> &p_shapes);
	void set_item_preview(int p_item, const Ref<Texture> &p_preview);
	String get_item_name(int p_item) const;
	Ref<Mesh> get_item_mesh(int p_item) const;
	Ref<NavigationMesh> get_item_navmesh(int p_item) const;
	Transform get_item_navmesh_transform(int p_item) const;
	Vector<ShapeData> get_item_shapes(int p_item) const;
	Ref<Texture> get_item_preview(int p_item) const;

	void remove_item(int p_item);
	bool has_item(int p_item) const { return item_map.has(p_item); }
	void clear();

	int find_item_by_name(const String &p_name) const;
	Vector<int> get_item_list() const;
	// The largest id plus 1 (0 when empty), not the smallest free id.
	int get_last_unused_item_id() const;

	QV_RESOURCE_BASE_EXTENSION("meshlib")

	~MeshLibrary() override;
};

// A shape handle and a transform: movable by memcpy.
DECLARE_RELOCATABLE(MeshLibrary::ShapeData)

#endif // QV_MESH_LIBRARY_H
