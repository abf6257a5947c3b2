/*
 * Turns surface 0 of a mesh into a Bullet soft body and carries the simulated result back to the
 * mesh's vertices. set_soft_mesh merges coinciding vertices into nodes, checks the triangles, then
 * replaces the old body, and setup_soft_body applies the stored settings, pins and collision
 * exceptions to the new one. Two numberings run side by side: mesh vertices and Bullet nodes,
 * linked by indices_table, which update_visual_server and set_soft_transform use to cross between
 * them. Settings and pins are stored even while no body exists, so they outlive a change of mesh.
 */
#include "modules/bullet/soft_body_bullet.h"

#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/space_bullet.h"
#include "scene/resources/mesh.h"
#include "servers/redoru_rezize.h"
#include "servers/soft_body_redoru_rezize_handler.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <map>

namespace {

// Exact ordering of positions (x, then y, then z): vertices merge only
// where they coincide.
struct Vector3ExactLess {
	// For (1,2,3) and (1,5,0) x ties and y decides, so the first comes earlier. Equal positions
	// are less in neither direction, which is how the map sees them as one key.
	bool operator()(const Vector3 &p_a, const Vector3 &p_b) const {
		if (p_a.x != p_b.x) {
			return p_a.x < p_b.x;
		}
		if (p_a.y != p_b.y) {
			return p_a.y < p_b.y;
		}
		return p_a.z < p_b.z;
	}
};

// The header holds the material as void *, because a type nested in btSoftBody cannot be named
// while that class is only forward declared.
btSoftBody::Material *bending_material(void *p_material) {
	return static_cast<btSoftBody::Material *>(p_material);
}

} // namespace

SoftBodyBullet::SoftBodyBullet() :
		CollisionObjectBullet(KIND_SOFT_BODY) {
	collisionLayerBits = 1;
	collisionMaskBits = 1;
}

SoftBodyBullet::~SoftBodyBullet() {
	// The base deletes the Bullet body (it is the bulletObject).
	bt_soft_body = nullptr;
}

void SoftBodyBullet::destroy_soft_body() {
	if (!bt_soft_body) {
		return;
	}
	// The space must let go of the body while it still exists. ownerSpace itself is kept, so a
	// body built later joins the same space.
	if (ownerSpace) {
		ownerSpace->remove_soft_body(this);
	}
	delete bt_soft_body;
	bt_soft_body = nullptr;
	// The base deletes bulletObject on destruction, so leaving it set would free the body twice.
	// mat0 belonged to the deleted body and has to go with it.
	bulletObject = nullptr;
	mat0 = nullptr;
}

void SoftBodyBullet::set_space(SpaceBullet *p_space) {
	if (ownerSpace) {
		ownerSpace->remove_soft_body(this);
	}
	// The old space is left before the pointer changes, and null leaves the body in no space. A
	// mesh given later joins the space stored here through setup_soft_body.
	ownerSpace = p_space;
	if (ownerSpace) {
		ownerSpace->add_soft_body(this);
	}
}

void SoftBodyBullet::reload_body() {
	if (ownerSpace) {
		ownerSpace->remove_soft_body(this);
		ownerSpace->add_soft_body(this);
	}
}

void SoftBodyBullet::set_soft_mesh(const Ref<Mesh> &p_mesh) {
	soft_mesh = p_mesh;
	if (p_mesh.is_null()) {
		destroy_soft_body();
		return;
	}
	const Array arrays = p_mesh->surface_get_arrays(0);
	{
		// The mesh as a Mesh, under the name the report gives it.
		const Ref<Mesh> soft_mesh = p_mesh;
		ERR_FAIL_COND(!(soft_mesh->surface_get_format(0) & RedoruRezize::ARRAY_FORMAT_INDEX));
	}
	const PoolVector<Vector3> vertices = arrays[RedoruRezize::ARRAY_VERTEX];
	const PoolVector<int> indices = arrays[RedoruRezize::ARRAY_INDEX];
	// Integer division drops an incomplete last triangle: 7 indices give 2 triangles.
	const int triangle_count = indices.size() / 3;
	// Built from no vertex or no triangle, Bullet would read vertices that are not there.
	ERR_FAIL_COND_MSG(vertices.size() == 0 || triangle_count == 0, "The soft body's mesh has no triangles.");

	// Check everything before the old body goes, so a refused mesh leaves it.
	std::map<Vector3, int, Vector3ExactLess> node_of_position;
	std::vector<int> node_of_vertex(vertices.size());
	std::vector<std::vector<int>> groups;
	std::vector<btScalar> positions;
	{
		PoolVector<Vector3>::Read v = vertices.read();
		// Nodes are numbered by first appearance. Vertices at A, B, C, A, C, D give 4 nodes with
		// groups {0,3}, {1}, {2,4}, {5}, and node_of_vertex becomes 0, 1, 2, 0, 2, 3. Without the
		// merge, triangles that repeat a corner instead of sharing its index would come apart.
		for (int i = 0; i < vertices.size(); i++) {
			auto found = node_of_position.find(v[i]);
			int node;
			if (found == node_of_position.end()) {
				node = int(groups.size());
				node_of_position[v[i]] = node;
				groups.emplace_back();
				positions.push_back(v[i].x);
				positions.push_back(v[i].y);
				positions.push_back(v[i].z);
			} else {
				node = found->second;
			}
			groups[node].push_back(i);
			node_of_vertex[i] = node;
		}
	}
	std::vector<int> triangles(triangle_count * 3);
	int node_count = 0; // Bullet makes nodes up to the largest one a triangle uses
	{
		PoolVector<int>::Read r = indices.read();
		for (int t = 0; t < triangle_count; t++) {
			for (int k = 0; k < 3; k++) {
				// The corners are taken in reverse, so a triangle 0, 1, 2 reaches Bullet as 2, 1,
				// 0. This flips the winding, and with it the side the computed normals point to.
				const int index = r[t * 3 + 2 - k];
				// Outside the vertex array the lookup would read past node_of_vertex.
				ERR_FAIL_INDEX_MSG(index, vertices.size(), "A triangle of the soft body's mesh names no vertex.");
				triangles[t * 3 + k] = node_of_vertex[index];
				node_count = MAX(node_count, node_of_vertex[index] + 1);
			}
		}
	}
	ERR_FAIL_COND_MSG(node_count > max_nodes, "The soft body's mesh uses more nodes than a soft body can hold (" + itos(max_nodes) + ").");

	destroy_soft_body();
	// The new table goes in together with the new body, since its entries are matched to Bullet
	// nodes by index.
	indices_table = std::move(groups);
	btSoftBodyWorldInfo build_info;
	// The triangles hold node numbers by now, not mesh vertex numbers. The final false keeps
	// Bullet from shuffling the constraints.
	bt_soft_body = btSoftBodyHelpers::CreateFromTriMesh(build_info, positions.data(), triangles.data(), triangle_count, false);
	setup_soft_body();
}

void SoftBodyBullet::setup_soft_body() {
	if (!bt_soft_body) {
		return;
	}
	attach_bullet_object(bt_soft_body);
	// The world info used for building is a local of set_soft_mesh, so a pointer kept to it would
	// dangle once that method returns.
	bt_soft_body->m_worldInfo = nullptr;
	bt_soft_body->getCollisionShape()->setMargin(0.01);
	// Bullet collision objects start out flagged static, and this one has to move.
	bt_soft_body->setCollisionFlags(bt_soft_body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
	if (ownerSpace) {
		ownerSpace->add_soft_body(this);
	}
	// A material of its own lets the stiffness settings act on the bending links, while the links
	// along triangle edges stay on the body's first material.
	btSoftBody::Material *material = bt_soft_body->appendMaterial();
	mat0 = material;
	// Distance 2 links nodes that are two edges apart: in a row A-B-C it joins A to C, which
	// resists folding at B.
	bt_soft_body->generateBendingConstraints(2, material);

	material->m_kLST = linear_stiffness;
	material->m_kAST = areaAngular_stiffness;
	material->m_kVST = volume_stiffness;
	btSoftBody::Config &cfg = bt_soft_body->m_cfg;
	cfg.piterations = cfg.viterations = cfg.diterations = cfg.citerations = simulation_precision;
	cfg.kDP = damping_coefficient;
	cfg.kDG = drag_coefficient;
	cfg.kPR = pressure_coefficient;
	cfg.kMT = pose_matching_coefficient;
	// False spreads the mass by node instead of by face area: a total of 1 over 4 new nodes gives
	// each 0.25, an inverse mass of 4.
	bt_soft_body->setTotalMass(total_mass, false);

	// Reordering covers the links present now, so it has to follow the bending links.
	btSoftBodyHelpers::ReoptimizeLinkOrder(bt_soft_body);
	bt_soft_body->updateBounds();

	// A new Bullet body starts with mass on each node, so the stored pins have to be set again on
	// every build.
	for (int i = pinned_nodes.size() - 1; i >= 0; i--) {
		set_node_inverse_mass(pinned_nodes[i], 0);
	}
	// The exceptions made before this Bullet object existed (or kept from
	// the one a new mesh replaced) take effect on it now.
	BulletPhysicsServer *ps = get_physics_server();
	// A RID does not tell which kind of object it names, so the owners are asked in turn; one that
	// none of them knows is skipped.
	for (const RID &rid : exceptionRids) {
		CollisionObjectBullet *other = nullptr;
		if (RigidBodyBullet *body = ps->get_rigid_body_owner()->get_or_null(rid)) {
			other = body;
		} else if (SoftBodyBullet *soft = ps->get_soft_body_owner()->get_or_null(rid)) {
			other = soft;
		} else {
			other = ps->get_area_owner()->get_or_null(rid);
		}
		if (other) {
			bt_soft_body->setIgnoreCollisionCheck(other->get_bt_collision_object(), true);
		}
	}
}

int SoftBodyBullet::get_node_count() const {
	return bt_soft_body ? bt_soft_body->m_nodes.size() : 0;
}

// Every node access checks here first: an index outside Bullet's node array
// (scripts pass any number) would read or write past its end.
bool SoftBodyBullet::node_valid(int p_node) const {
	return bt_soft_body && p_node >= 0 && p_node < bt_soft_body->m_nodes.size();
}

void SoftBodyBullet::set_node_inverse_mass(int p_node, btScalar p_inverse_mass) {
	ERR_FAIL_COND_MSG(!node_valid(p_node), "The soft body has no node " + itos(p_node) + ".");
	// An inverse mass of 0 means infinite mass: forces and links no longer move the node.
	bt_soft_body->m_nodes[p_node].m_im = p_inverse_mass;
	// Bullet caches link constants computed from the inverse masses, and this flag makes it work
	// them out again.
	bt_soft_body->m_bUpdateRtCst = true;
}

// Each node's position and normal go to every mesh vertex merged into it;
// the positions are world-space, as Bullet keeps them.
void SoftBodyBullet::update_visual_server(SoftBodyRedoruRezizeHandler *p_handler) {
	if (!bt_soft_body) {
		return;
	}
	ERR_FAIL_NULL(p_handler); // every vertex is written through it: a null one would crash
	// The table can be longer than the node array: a position no triangle uses, if numbered last,
	// has a group but no Bullet node.
	const int node_count = MIN(bt_soft_body->m_nodes.size(), int(indices_table.size()));
	for (int i = 0; i < node_count; i++) {
		const btSoftBody::Node &node = bt_soft_body->m_nodes[i];
		const float position[3] = { float(node.m_x.x()), float(node.m_x.y()), float(node.m_x.z()) };
		const float normal[3] = { float(node.m_n.x()), float(node.m_n.y()), float(node.m_n.z()) };
		for (int vertex : indices_table[i]) {
			p_handler->store_vertex(vertex, position);
			p_handler->store_normal(vertex, normal);
		}
	}
	btVector3 aabb_min;
	btVector3 aabb_max;
	bt_soft_body->getAabb(aabb_min, aabb_max);
	const Vector3 lowest = B_TO_G(aabb_min);
	// An AABB is a corner and a size, not two corners: from (1,0,0) to (3,2,1) the size is
	// (2,2,1).
	p_handler->store_aabb(AABB(lowest, B_TO_G(aabb_max) - lowest));
}

void SoftBodyBullet::set_soft_transform(const Transform &p_transform) {
	if (!bt_soft_body) {
		return;
	}
	const Ref<Mesh> mesh = soft_mesh;
	if (mesh.is_valid() && mesh->get_surface_count() > 0) {
		const PoolVector<Vector3> rest = Array(mesh->surface_get_arrays(0))[RedoruRezize::ARRAY_VERTEX];
		PoolVector<Vector3>::Read r = rest.read();
		// Nodes return to their rest positions first because transform() moves them from where
		// they are. With a rest x of 1, moving to 5 twice gives 6 both times, not 11. The first
		// vertex of a group is enough, as the merged ones share its position.
		for (int i = bt_soft_body->m_nodes.size() - 1; i >= 0; i--) {
			if (i >= int(indices_table.size()) || indices_table[i].empty() || indices_table[i][0] >= rest.size()) {
				continue;
			}
			btSoftBody::Node &node = bt_soft_body->m_nodes[i];
			// Setting the previous position m_q as well, and clearing velocity and force, keeps
			// the jump from being taken for motion.
			node.m_x = node.m_q = G_TO_B(r[indices_table[i][0]]);
			node.m_v.setZero();
			node.m_f.setZero();
		}
	}
	bt_soft_body->transform(G_TO_B(p_transform));
}

void SoftBodyBullet::set_simulation_precision(int p_precision) {
	simulation_precision = p_precision;
	if (bt_soft_body) {
		btSoftBody::Config &cfg = bt_soft_body->m_cfg;
		cfg.piterations = cfg.viterations = cfg.diterations = cfg.citerations = p_precision;
	}
}

void SoftBodyBullet::set_total_mass(real_t p_mass) {
	// A mass of zero or less is replaced: -3 is stored as 1.0.
	total_mass = p_mass <= 0 ? 1.0 : p_mass;
	if (bt_soft_body) {
		bt_soft_body->setTotalMass(total_mass, false);
	}
}

// Each generated setter stores the value for the next build and also writes it to the live
// material, if there is one. The config setters below work alike on the body's m_cfg.
#define QV_SOFT_MATERIAL_SETTER(m_name, m_field, m_bt)  \
	void SoftBodyBullet::set_##m_name(real_t p_value) {   \
		m_field = p_value;                                \
		if (mat0) {                                       \
			bending_material(mat0)->m_bt = p_value;       \
		}                                                 \
	}
QV_SOFT_MATERIAL_SETTER(linear_stiffness, linear_stiffness, m_kLST)
QV_SOFT_MATERIAL_SETTER(areaAngular_stiffness, areaAngular_stiffness, m_kAST)
QV_SOFT_MATERIAL_SETTER(volume_stiffness, volume_stiffness, m_kVST)
#undef QV_SOFT_MATERIAL_SETTER

#define QV_SOFT_CONFIG_SETTER(m_name, m_field, m_bt)  \
	void SoftBodyBullet::set_##m_name(real_t p_value) { \
		m_field = p_value;                              \
		if (bt_soft_body) {                             \
			bt_soft_body->m_cfg.m_bt = p_value;         \
		}                                               \
	}
QV_SOFT_CONFIG_SETTER(pressure_coefficient, pressure_coefficient, kPR)
QV_SOFT_CONFIG_SETTER(pose_matching_coefficient, pose_matching_coefficient, kMT)
QV_SOFT_CONFIG_SETTER(damping_coefficient, damping_coefficient, kDP)
QV_SOFT_CONFIG_SETTER(drag_coefficient, drag_coefficient, kDG)
#undef QV_SOFT_CONFIG_SETTER

Vector3 SoftBodyBullet::get_node_position(int p_node) const {
	// Having no body is an ordinary state and gives the zero vector quietly, whereas a bad index
	// on an existing body is reported.
	if (!bt_soft_body) {
		return Vector3();
	}
	ERR_FAIL_COND_V_MSG(!node_valid(p_node), Vector3(), "The soft body has no node " + itos(p_node) + ".");
	return B_TO_G(bt_soft_body->m_nodes[p_node].m_x);
}

void SoftBodyBullet::move_node(int p_node, const Vector3 &p_position) {
	if (!bt_soft_body) {
		return;
	}
	ERR_FAIL_COND_MSG(!node_valid(p_node), "The soft body has no node " + itos(p_node) + ".");
	btSoftBody::Node &node = bt_soft_body->m_nodes[p_node];
	// The position before the move is kept as Bullet's previous one.
	node.m_q = node.m_x;
	node.m_x = G_TO_B(p_position);
}

// Takes a mesh vertex number, not a node number, and answers in the mesh's own space, untouched by
// set_soft_transform. It reads the mesh, so it needs no Bullet body.
Vector3 SoftBodyBullet::get_vertex_rest_position(int p_vertex) const {
	const Ref<Mesh> mesh = soft_mesh;
	if (mesh.is_null() || mesh->get_surface_count() < 1) {
		return Vector3();
	}
	const PoolVector<Vector3> rest = Array(mesh->surface_get_arrays(0))[RedoruRezize::ARRAY_VERTEX];
	if (p_vertex < 0 || p_vertex >= rest.size()) {
		return Vector3();
	}
	return rest[p_vertex];
}

void SoftBodyBullet::reset_all_node_mass() {
	if (bt_soft_body) {
		for (int i = pinned_nodes.size() - 1; i >= 0; i--) {
			// Pins outlive a change of mesh, so one may lie beyond the current nodes; testing here
			// skips it without an error report.
			if (node_valid(pinned_nodes[i])) {
				set_node_inverse_mass(pinned_nodes[i], 1);
			}
		}
	}
	// Emptied even without a body, so that a later build starts with no pins.
	pinned_nodes.resize(0);
}

void SoftBodyBullet::set_node_pinned(int p_node, bool p_pin) {
	int last = -1;
	for (int i = pinned_nodes.size() - 1; i >= 0; i--) {
		if (pinned_nodes[i] == p_node) {
			last = i;
			break;
		}
	}
	// A node is listed at most once, so one removal is enough to unpin it. With [4, 7], pinning 7
	// again changes nothing and unpinning 4 leaves [7].
	if (p_pin) {
		if (last < 0) {
			pinned_nodes.push_back(p_node);
		}
	} else if (last >= 0) {
		pinned_nodes.remove(last);
	}
	if (bt_soft_body) {
		set_node_inverse_mass(p_node, p_pin ? 0 : 1);
	}
}

// A pinned point is one without mass. Answering "has mass" here would read
// a pinned point as free and a free one as pinned: callers ask the question
// the name asks.
bool SoftBodyBullet::is_node_pinned(int p_node) const {
	if (bt_soft_body) {
		ERR_FAIL_COND_V_MSG(!node_valid(p_node), false, "The soft body has no node " + itos(p_node) + ".");
		return bt_soft_body->m_nodes[p_node].m_im == 0;
	}
	// Before a body exists there is no mass to look at, so the stored pins answer.
	return pinned_nodes.find(p_node) != -1;
}
