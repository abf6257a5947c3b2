#ifndef QV_BAKED_LIGHTMAP_H
#define QV_BAKED_LIGHTMAP_H

// BakedLightmapData: the saved result of one lightmap bake: the baked
// instances ("users": node path from the lightmap node, lightmap texture,
// mesh index) and the light-capture octree with which the renderer lights
// moving objects inside the baked volume. The octree and its parameters
// live in a rendering-server lightmap capture the resource owns; the
// resource keeps its own copies of the parameters, not of the octree.
//
// Octree bytes come from bakes and from files. Bytes that are no whole
// array of 72-byte records, or whose child links point backwards or past
// the end, are refused with a report and the capture keeps its octree:
// the renderer follows those links unchecked.

#include "core/object/resource.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"
#include "scene/resources/texture.h"

class BakedLightmapData : public Resource {
	QVCLASS(BakedLightmapData, Resource);

public:
	struct User {
		NodePath path; // from the BakedLightmap node
		Ref<Texture> lightmap; // never null
		int instance_index = -1; // -1: the node itself; else its n-th bake mesh
	};

private:
	RID capture; // owned; created in the constructor
	AABB bounds;
	float energy = 1.0f;
	int cell_subdiv = 1;
	Transform cell_space_transform;
	Vector<User> users;

	void _set_user_data(const Array &p_data);
	Array _get_user_data() const;

protected:
	static void _bind_methods();

public:
	// Why p_octree is no capture octree, or an empty text when it is one.
	static String get_octree_problem(const PoolVector<uint8_t> &p_octree);

	void set_bounds(const AABB &p_bounds);
	AABB get_bounds() const { return bounds; }
	void set_cell_space_transform(const Transform &p_xform);
	Transform get_cell_space_transform() const { return cell_space_transform; }
	void set_cell_subdiv(int p_cell_subdiv);
	int get_cell_subdiv() const { return cell_subdiv; }
	void set_octree(const PoolVector<uint8_t> &p_octree);
	PoolVector<uint8_t> get_octree() const;
	void set_energy(float p_energy);
	float get_energy() const { return energy; }

	void add_user(const NodePath &p_path, const Ref<Texture> &p_lightmap, int p_instance);
	int get_user_count() const { return users.size(); }
	NodePath get_user_path(int p_user) const;
	Ref<Texture> get_user_lightmap(int p_user) const;
	int get_user_instance(int p_user) const;
	void clear_users() { users.resize(0); }

	RID get_rid() const override { return capture; }

	BakedLightmapData();
	~BakedLightmapData() override;
};

template <>
struct is_relocatable<BakedLightmapData::User> : std::true_type {}; // a path, a reference and an int

#endif // QV_BAKED_LIGHTMAP_H
