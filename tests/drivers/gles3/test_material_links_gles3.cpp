// Materials' next-pass chains and instance owner counts in the GLES3 storage.

#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"

namespace QV_TEST_UNIT {

namespace {

struct OwnerInstance : public RasterizerScene::InstanceBase {
	void base_changed(bool p_aabb, bool p_materials) override {}
	void base_removed() override {}
};

} // namespace

class GLMaterialLinksTest : public GLDriverTest {
protected:
	ShaderTypes *types = nullptr;
	void SetUp() override {
		GLDriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		if (types) {
			memdelete(types);
			types = nullptr;
		}
		GLDriverTest::TearDown();
	}
	RID material_with(const char *p_code) {
		const RID material = storage->material_create();
		if (p_code) {
			const RID shader = storage->shader_create();
			storage->shader_set_code(shader, p_code);
			storage->material_set_shader(material, shader);
		}
		return material;
	}
};

TEST_F(GLMaterialLinksTest, NextPassChainsAreFollowedToTheirEndOrOnceRoundALoop) {
	const RID timed = material_with("shader_type spatial; void fragment() { if (sin(TIME) > 0.0) { discard; } }");
	const RID still = material_with("shader_type canvas_item; void fragment() { COLOR.r = 0.5; }");
	EXPECT_TRUE(storage->material_is_animated(timed));
	EXPECT_FALSE(storage->material_is_animated(still));
	// Only a 3D shader's own time use makes a material animated: a 2D
	// shader reading the time is redrawn by its canvas, not by the scene.
	const RID canvas_timed = material_with("shader_type canvas_item; void fragment() { COLOR.r = TIME; }");
	EXPECT_FALSE(storage->material_is_animated(canvas_timed));
	// Animated through its next pass.
	storage->material_set_next_pass(still, timed);
	EXPECT_TRUE(storage->material_is_animated(still));
	// It casts no shadow of its own (a 2D shader) but its next pass does.
	EXPECT_TRUE(storage->material_casts_shadows(still));

	// A loop (still -> plain -> still) is followed once with a report, not a
	// hang; a loop that reaches a timed pass finds it.
	const RID plain = material_with(nullptr);
	storage->material_set_next_pass(still, plain);
	storage->material_set_next_pass(plain, still);
	errors->clear();
	EXPECT_FALSE(storage->material_is_animated(still));
	EXPECT_TRUE(errors->has("A material's next-pass chain loops; the loop is followed once."));
	errors->clear();
	EXPECT_FALSE(storage->material_casts_shadows(plain));
	EXPECT_EQ(errors->errors.size(), 1u);
	const RID lead = material_with(nullptr);
	storage->material_set_next_pass(lead, plain);
	storage->material_set_next_pass(plain, timed);
	storage->material_set_next_pass(timed, plain);
	errors->clear();
	EXPECT_TRUE(storage->material_is_animated(lead));
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	// A pass that names itself is asked once.
	storage->material_set_next_pass(plain, plain);
	errors->clear();
	EXPECT_FALSE(storage->material_casts_shadows(plain));
	EXPECT_TRUE(errors->has("A material's next-pass chain loops; the loop is followed once."));
	storage->material_set_next_pass(timed, RID());

	// A straight chain of any length is followed to its end: 40 plain
	// materials, only the last pass timed and casting shadows.
	std::vector<RID> chain;
	for (int i = 0; i < 40; i++) {
		chain.push_back(material_with(nullptr));
	}
	for (int i = 0; i + 1 < 40; i++) {
		storage->material_set_next_pass(chain[i], chain[i + 1]);
	}
	storage->material_set_next_pass(chain[39], timed);
	errors->clear();
	EXPECT_TRUE(storage->material_is_animated(chain[0]));
	EXPECT_TRUE(storage->material_casts_shadows(chain[0]));
	EXPECT_TRUE(errors->errors.empty()) << errors->last();
	storage->material_set_next_pass(chain[39], RID());
	EXPECT_FALSE(storage->material_casts_shadows(chain[0]));
	EXPECT_TRUE(errors->errors.empty()) << errors->last();

	// A next pass that names no material is said by the query it breaks off.
	const RID gone = material_with(nullptr);
	const RID first = material_with(nullptr);
	storage->material_set_next_pass(first, gone);
	storage->free(gone);
	for (const char *query : { "material_is_animated", "material_casts_shadows" }) {
		errors->clear();
		EXPECT_FALSE(std::string(query) == "material_is_animated" ? storage->material_is_animated(first) : storage->material_casts_shadows(first));
		EXPECT_TRUE(errors->has_from(query, "Condition \"!material\" is true. Returned: false")) << query;
	}
	storage->free(first);

	errors->clear();
	storage->material_set_next_pass(RID(), timed);
	EXPECT_TRUE(errors->has("Condition \"!material\" is true."));
	// Each query names itself in its report.
	typedef RasterizerStorageGLES3 S;
	const struct {
		const char *name;
		bool (S::*query)(RID);
	} queries[] = {
		{ "material_is_animated", &S::material_is_animated },
		{ "material_casts_shadows", &S::material_casts_shadows },
		{ "material_uses_tangents", &S::material_uses_tangents },
		{ "material_uses_ensure_correct_normals", &S::material_uses_ensure_correct_normals },
	};
	for (const auto &q : queries) {
		errors->clear();
		EXPECT_FALSE((storage->*q.query)(RID())) << q.name;
		EXPECT_TRUE(errors->has_from(q.name, "Condition \"!material\" is true. Returned: false")) << q.name << ": " << (errors->errors.empty() ? std::string() : errors->errors.back().function);
	}
}

TEST_F(GLMaterialLinksTest, InstanceOwnersAreCountedAndForgetAFreedMaterial) {
	const RID material = material_with(nullptr);
	OwnerInstance a, b;
	storage->material_add_instance_owner(material, &a);
	storage->material_add_instance_owner(material, &a);
	storage->material_add_instance_owner(material, &b);
	EXPECT_EQ(storage->material_get_instance_owner_count(material, &a), 2);
	storage->material_remove_instance_owner(material, &a);
	EXPECT_EQ(storage->material_get_instance_owner_count(material, &a), 1);
	storage->material_remove_instance_owner(material, &a);
	EXPECT_EQ(storage->material_get_instance_owner_count(material, &a), 0);
	errors->clear();
	storage->material_remove_instance_owner(material, &a);
	EXPECT_TRUE(errors->has("Condition \"!E\" is true."));
	errors->clear();
	storage->material_add_instance_owner(RID(), &a);
	EXPECT_TRUE(errors->has("Condition \"!material\" is true."));

	// Freeing the material clears where b still names it.
	const RID other = material_with(nullptr);
	b.material_override = material;
	b.materials.push_back(other);
	b.materials.push_back(material);
	storage->free(material);
	EXPECT_EQ(b.material_override, RID());
	EXPECT_EQ(b.materials[0], other);
	EXPECT_EQ(b.materials[1], RID());
}

} // namespace QV_TEST_UNIT
