// BoneAttachment: binding to the parent skeleton's bone of its name (at
// once on entering, with the bone's pose), following it at updates,
// unbinding on leaving, and the bone names offered as its hint.

#include "scene/3d/bone_attachment.h"
#include "scene/3d/skeleton.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class BoneAttachmentTest : public SpatialFixture {
protected:
	Skeleton *skeleton(const String &p_name, float p_y) {
		Skeleton *sk = memnew(Skeleton);
		sk->set_name(p_name);
		for (const char *n : { "hips", "spine", "head" }) {
			sk->add_bone(n);
		}
		sk->set_bone_parent(1, 0);
		sk->set_bone_parent(2, 1);
		sk->set_bone_rest(2, Transform(Basis(), Vector3(0, p_y, 0)));
		root()->add_child(sk);
		return sk;
	}
	static PropertyInfo hint_of(Object *p_object) {
		List<PropertyInfo> props;
		p_object->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == "bone_name") {
				return E->get();
			}
		}
		return PropertyInfo();
	}
};

} // namespace

TEST_F(BoneAttachmentTest, ItSitsOnItsBoneFromTheMomentItEnters) {
	Skeleton *sk = skeleton("sk", 2);
	BoneAttachment *att = memnew(BoneAttachment);
	att->set_bone_name("head");
	sk->add_child(att);
	EXPECT_EQ(att->get_transform().origin, Vector3(0, 2, 0));
	EXPECT_EQ(hint_of(att).hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(hint_of(att).hint_string, "hips,spine,head");

	// It follows the bone at the next update.
	sk->set_bone_pose(0, Transform(Basis(), Vector3(1, 0, 0)));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(att->get_transform().origin, Vector3(1, 2, 0));

	// Moved to another skeleton with a bone of that name, it binds there.
	Skeleton *other = skeleton("other", 7);
	sk->remove_child(att);
	sk->set_bone_pose(0, Transform());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(att->get_transform().origin, Vector3(1, 2, 0)); // unbound: left alone
	other->add_child(att);
	EXPECT_EQ(att->get_transform().origin, Vector3(0, 7, 0));

	// A name the skeleton lacks leaves it unbound where it was.
	att->set_bone_name("tail");
	other->set_bone_pose(0, Transform(Basis(), Vector3(3, 0, 0)));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(att->get_transform().origin, Vector3(0, 7, 0));
}

TEST_F(BoneAttachmentTest, UnderAnythingButASkeletonItIsPlain) {
	LogSpatial *plain = spatial(root(), "plain");
	BoneAttachment *att = memnew(BoneAttachment);
	att->set_bone_name("head");
	att->set_translation(Vector3(4, 0, 0));
	plain->add_child(att);
	EXPECT_EQ(att->get_transform().origin, Vector3(4, 0, 0));
	EXPECT_EQ(hint_of(att).hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(hint_of(att).hint_string, "");
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
