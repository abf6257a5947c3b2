// The 2D mesh and multimesh nodes: one command per redraw naming the
// resources by their server handles, only while geometry is set, and the
// texture setter's no-op on the same texture.

#include "scene/2d/mesh_instance_2d.h"
#include "scene/2d/multimesh_instance_2d.h"
#include "servers/redoru_rezize.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

// A mesh known to the server by a handle of its own (an array mesh whose
// handle is replaced, since every mesh kind answers the surface queries).
class ServerMesh : public ArrayMesh {
	QVCLASS(ServerMesh, ArrayMesh);

public:
	RID rid = RedoruRezize::get_singleton()->mesh_create();
	RID get_rid() const override { return rid; }
	~ServerMesh() override { RedoruRezize::get_singleton()->free(rid); }
};

class MeshInstance2DTest : public Canvas2DFixture {
protected:
	int draws = 0;
	int texture_changes = 0;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<ServerMesh>();
		}
	}
	// Counts the node's redraws (touch 0) and "texture_changed" (touch 1).
	void watch(Node2D *p_node) {
		LogNode *sink = add(root(), "sink");
		sink->on_touch = [this](LogNode *, int p_what) { (p_what ? texture_changes : draws)++; };
		p_node->connect("draw", sink, "touch", varray(0));
		p_node->connect("texture_changed", sink, "touch", varray(1));
	}
};

} // namespace

TEST_F(MeshInstance2DTest, MeshNodeDrawsItsMeshOnceItHasOne) {
	MeshInstance2D *node = memnew(MeshInstance2D);
	root()->add_child(node);
	watch(node);
	Ref<SizedTexture> tex = texture(2, 2);
	node->set_texture(tex);
	frame();
	EXPECT_EQ(texture_changes, 1);
	EXPECT_EQ(draws, 1);
	EXPECT_EQ(command_count(node), 0); // no mesh: nothing drawn, nothing reported
	EXPECT_EQ(errors.count(), 0u);

	Ref<ServerMesh> mesh;
	mesh.instance();
	node->set_mesh(mesh);
	node->set_texture(Ref<Texture>());
	frame();
	ASSERT_EQ(command_count(node), 1);
	const Item::CommandMesh *c = command<Item::CommandMesh>(node, 0);
	ASSERT_EQ(c->type, Item::Command::TYPE_MESH);
	EXPECT_EQ(c->mesh, mesh->rid);
	EXPECT_EQ(c->transform, Transform2D());
	EXPECT_EQ(c->modulate, Color(1, 1, 1, 1));
	EXPECT_FALSE(c->texture.is_valid());
	EXPECT_FALSE(c->normal_map.is_valid());
	EXPECT_EQ(texture_changes, 2);

	// The same texture again is a no-op; the same mesh or normal map redraws.
	draws = 0;
	node->set_texture(Ref<Texture>());
	frame();
	EXPECT_EQ(draws, 0);
	node->set_texture(tex);
	node->set_texture(tex);
	frame();
	EXPECT_EQ(draws, 1);
	EXPECT_EQ(texture_changes, 3);
	node->set_mesh(mesh);
	frame();
	node->set_normal_map(tex);
	frame();
	node->set_normal_map(tex);
	frame();
	EXPECT_EQ(draws, 4);
	EXPECT_EQ(texture_changes, 3);
	c = command<Item::CommandMesh>(node, 0);
	EXPECT_EQ(c->texture, tex->rid);
	EXPECT_EQ(c->normal_map, tex->rid);
	EXPECT_EQ(node->get("mesh").operator Object *(), mesh.ptr());
}

TEST_F(MeshInstance2DTest, MultiMeshNodeDrawsItsMultiMeshUntilTheLastReferenceGoes) {
	MultiMeshInstance2D *node = memnew(MultiMeshInstance2D);
	root()->add_child(node);
	watch(node);
	Ref<MultiMesh> multimesh;
	multimesh.instance();
	Ref<ServerMesh> mesh;
	mesh.instance();
	multimesh->set_mesh(mesh);
	multimesh->set_instance_count(3);
	EXPECT_EQ(multimesh->get_instance_count(), 3);
	// The index is the server's to check; the recording driver keeps no
	// instances, so nothing is reported here (the GLES3 storage refuses it).
	multimesh->set_instance_color(3, Color());
	const RID rid = multimesh->get_rid();
	ASSERT_TRUE(rid.is_valid());
	Ref<SizedTexture> tex = texture(2, 2);
	node->set_texture(tex);
	node->set_multimesh(multimesh);
	frame();
	ASSERT_EQ(command_count(node), 1);
	const Item::CommandMultiMesh *c = command<Item::CommandMultiMesh>(node, 0);
	ASSERT_EQ(c->type, Item::Command::TYPE_MULTIMESH);
	EXPECT_EQ(c->multimesh, rid);
	EXPECT_EQ(c->texture, tex->rid);
	EXPECT_FALSE(c->normal_map.is_valid());
	EXPECT_EQ(texture_changes, 1);

	const ObjectID id = multimesh->get_instance_id();
	multimesh.unref();
	node->set_multimesh(Ref<MultiMesh>()); // the last reference: deleted
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	frame();
	EXPECT_EQ(command_count(node), 0);
}

TEST_F(MeshInstance2DTest, DrawMeshRefusesNullAndRecordsOutsideARedraw) {
	DrawProbe *p = probe(root());
	frame();
	p->draw_mesh(Ref<Mesh>(), Ref<Texture>());
	EXPECT_EQ(errors.last(), "Condition \"p_mesh.is_null()\" is true.");
	p->draw_multimesh(Ref<MultiMesh>(), Ref<Texture>());
	EXPECT_EQ(errors.last(), "Condition \"p_multimesh.is_null()\" is true.");
	EXPECT_EQ(command_count(p), 0);

	Ref<ServerMesh> mesh;
	mesh.instance();
	const Transform2D moved(0, Vector2(3, 4));
	p->draw_mesh(mesh, Ref<Texture>(), Ref<Texture>(), moved, Color(1, 0, 0, 1));
	ASSERT_EQ(command_count(p), 1);
	EXPECT_EQ(command<Item::CommandMesh>(p, 0)->transform, moved);
	EXPECT_EQ(command<Item::CommandMesh>(p, 0)->modulate, Color(1, 0, 0, 1));
	p->update();
	frame();
	EXPECT_EQ(command_count(p), 0); // the redraw cleared it
}

} // namespace QV_TEST_UNIT
