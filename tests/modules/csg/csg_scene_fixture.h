#ifndef QV_TEST_CSG_SCENE_FIXTURE_H
#define QV_TEST_CSG_SCENE_FIXTURE_H

// CSGSceneFixture: a scene tree over the recording rendering server and the
// built-in 3D physics server, with the CSG classes registered; frames and
// the message queue are driven by hand. CSGCountingBox counts its builds.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "modules/csg/csg_mesh.h"
#include "modules/csg/register_types.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/modules/csg/csg_fixture.h"

class CSGCountingBox : public CSGBox {
	QVCLASS(CSGCountingBox, CSGBox);

protected:
	static void _bind_methods() {}
	CSGBrush *_build_brush() override {
		builds++;
		return CSGBox::_build_brush();
	}

public:
	int builds = 0;
};

class CSGSceneFixture : public CSGServerFixture {
protected:
	SceneTree *tree = nullptr;
	PhysicsServer *physics = nullptr;
	ProjectSettings *settings = nullptr; // owned when made here
	bool made_names = false;

	void SetUp() override {
		CSGServerFixture::SetUp();
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		// Registered once per program, by whichever fixture comes first.
		if (!ClassDB::class_exists("CSGBox")) {
			register_csg_types();
		}
		if (!ClassDB::class_exists("CSGCountingBox")) {
			ClassDB::register_class<CSGCountingBox>();
		}
		made_names = !SceneStringNames::get_singleton();
		SceneStringNames::create();
		Node::init_node_hrcr();
		physics = memnew(PhysicsServerSW);
		physics->init();
		tree = memnew(SceneTree);
		tree->init();
		tree->get_root()->set_world(Ref<World>(memnew(World)));
	}
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		physics->finish();
		memdelete(physics);
		if (made_names) {
			SceneStringNames::free();
		}
		if (settings) {
			memdelete(settings);
		}
		CSGServerFixture::TearDown();
	}
	Viewport *root() const { return tree->get_root(); }
	static void flush() { MessageQueue::get_singleton()->flush(); }
	template <class T>
	T *add(Node *p_parent) {
		T *node = memnew(T);
		p_parent->add_child(node);
		return node;
	}
	// The first body a ray from p_from to p_to meets: its owner's id, or 0.
	ObjectID ray(const Vector3 &p_from, const Vector3 &p_to, uint32_t p_mask = 0xFFFFFFFF, Vector3 *r_position = nullptr) {
		// A step brings the broad phase up to date; queries are open from
		// the query flush to the next step, as in the frame loop.
		tree->flush_transform_notifications();
		physics->step(1.0f / 60);
		physics->sync();
		physics->flush_queries();
		PhysicsDirectSpaceState *space = physics->space_get_direct_state(root()->get_world()->get_space());
		PhysicsDirectSpaceState::RayResult result;
		const bool hit = space && space->intersect_ray(p_from, p_to, result, Set<RID>(), p_mask);
		EXPECT_NE(space, nullptr);
		if (!hit) {
			return 0;
		}
		if (r_position) {
			*r_position = result.position;
		}
		return result.collider_id;
	}
	// The brush of a node in the tree, as a copy.
	static CSGBrush brush_of(CSGShape *p_shape) {
		CSGBrush *b = p_shape->_get_brush();
		return b ? *b : CSGBrush();
	}
};

#endif // QV_TEST_CSG_SCENE_FIXTURE_H
