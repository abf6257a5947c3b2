// The joint data records of physical bones on their own: defaults read in
// degrees, writes converted and stored, sent to a live server joint with
// the kind's parameter (and nothing sent without one), names a record does
// not answer, and the property lists.

#include "scene/physics_3d/physical_bone_joint_data.h"
#include "tests/scene/physics_3d/physical_bone_fixture.h"

#include <functional>
#include <memory>

namespace QV_TEST_UNIT {

namespace {

using JD = PhysicalBone::JointData;

// A new record for each call, so a write in one case can't show up in the next. The six-degree
// record is the fallback: any type without its own case, JOINT_TYPE_NONE included, gets it.
std::unique_ptr<JD> record(PhysicalBone::JointType p_type) {
	switch (p_type) {
		case PhysicalBone::JOINT_TYPE_PIN:
			return std::unique_ptr<JD>(new PhysicalBone::PinJointData);
		case PhysicalBone::JOINT_TYPE_CONE:
			return std::unique_ptr<JD>(new PhysicalBone::ConeJointData);
		case PhysicalBone::JOINT_TYPE_HINGE:
			return std::unique_ptr<JD>(new PhysicalBone::HingeJointData);
		case PhysicalBone::JOINT_TYPE_SLIDER:
			return std::unique_ptr<JD>(new PhysicalBone::SliderJointData);
		default:
			return std::unique_ptr<JD>(new PhysicalBone::SixDOFJointData);
	}
}

// Adds a pair of server bodies to the fixture, so that a record can be tried against a real joint
// without a skeleton or body nodes. live_joint() overwrites a and b, so each call has to be paired
// with free_joint() before the next one, or the earlier two bodies can no longer be freed.
class PhysicalBoneJointDataTest : public PhysicalBoneFixture {
protected:
	// A server joint of the record's kind between two free bodies.
	RID live_joint(PhysicalBone::JointType p_type) {
		a = physics->body_create();
		b = physics->body_create();
		switch (p_type) {
			case PhysicalBone::JOINT_TYPE_PIN:
				return physics->joint_create_pin(a, Vector3(), b, Vector3());
			case PhysicalBone::JOINT_TYPE_CONE:
				return physics->joint_create_cone_twist(a, Transform(), b, Transform());
			case PhysicalBone::JOINT_TYPE_HINGE:
				return physics->joint_create_hinge(a, Transform(), b, Transform());
			case PhysicalBone::JOINT_TYPE_SLIDER:
				return physics->joint_create_slider(a, Transform(), b, Transform());
			default:
				return physics->joint_create_generic_6dof(a, Transform(), b, Transform());
		}
	}
	// Takes the RID from the latest live_joint() call. The joint goes first, while the two bodies
	// it connects still exist.
	void free_joint(RID p_joint) {
		physics->free(p_joint);
		physics->free(a);
		physics->free(b);
	}
	// Set by live_joint() and stale after free_joint(), which doesn't reset them.
	RID a, b;
};

const PhysicalBone::JointType kPin = PhysicalBone::JOINT_TYPE_PIN;
const PhysicalBone::JointType kCone = PhysicalBone::JOINT_TYPE_CONE;
const PhysicalBone::JointType kHinge = PhysicalBone::JOINT_TYPE_HINGE;
const PhysicalBone::JointType kSlider = PhysicalBone::JOINT_TYPE_SLIDER;
const PhysicalBone::JointType k6DOF = PhysicalBone::JOINT_TYPE_6DOF;

} // namespace

TEST_F(PhysicalBoneJointDataTest, FreshRecordsReadTheirDefaultsWithAnglesInDegrees) {
	// The literals fix the type as well as the value: 0.3f makes a REAL and false a BOOL, and both
	// are compared below.
	const struct {
		PhysicalBone::JointType type;
		const char *name;
		Variant expected;
	} cases[] = {
		{ kPin, "joint_constraints/bias", 0.3f },
		{ kPin, "joint_constraints/impulse_clamp", 0.0f },
		{ kCone, "joint_constraints/swing_span", 45.0f },
		{ kCone, "joint_constraints/twist_span", 180.0f },
		{ kCone, "joint_constraints/softness", 0.8f },
		{ kHinge, "joint_constraints/angular_limit_enabled", false },
		{ kHinge, "joint_constraints/angular_limit_upper", 90.0f },
		{ kHinge, "joint_constraints/angular_limit_lower", -90.0f },
		{ kSlider, "joint_constraints/linear_limit_lower", -1.0f },
		{ kSlider, "joint_constraints/angular_limit_restitution", 0.7f },
		{ k6DOF, "joint_constraints/x/linear_limit_enabled", true },
		{ k6DOF, "joint_constraints/y/linear_limit_softness", 0.7f },
		{ k6DOF, "joint_constraints/z/erp", 0.5f },
		{ k6DOF, "joint_constraints/z/angular_spring_enabled", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<JD> r = record(c.type);
		EXPECT_EQ(r->get_joint_type(), c.type);
		Variant got;
		// Stops the test on a refused name, as there would be no value to compare.
		ASSERT_TRUE(r->_get(c.name, got));
		EXPECT_EQ(got.get_type(), c.expected.get_type());
		EXPECT_EQ(got, c.expected);
	}
	// The fields themselves hold radians: 45 degrees is a quarter of pi and 180 degrees is pi. The
	// loop above sees only the degrees that _get() returns.
	PhysicalBone::ConeJointData cone;
	EXPECT_EQ(cone.swing_span, 0.7853982f);
	EXPECT_EQ(cone.twist_span, 3.1415927f);
}

TEST_F(PhysicalBoneJointDataTest, WritesAreStoredAndReachALiveJointWithTheKindsParameter) {
	// Each row follows one write: the value given, what _get() returns for it, the log entry and
	// the server's own copy. For the hinge's upper limit, the integer 90 reads back as the real
	// 90, while 1.5707964 radians go to the server and are logged as 1.570796. Values are
	// converted to the field's type too: 1 reads back as true and the string "2.5" as 2.5.
	const struct {
		PhysicalBone::JointType type;
		const char *name;
		Variant value;
		Variant read_back;
		const char *sent;
		std::function<void(PhysicsServer *, RID)> check; // what the server now holds
	} cases[] = {
		{ kHinge, "joint_constraints/angular_limit_upper", 90, 90.0f, "hinge p1=1.570796",
				[](PhysicsServer *ps, RID j) { EXPECT_EQ(ps->hinge_joint_get_param(j, PhysicsServer::HINGE_JOINT_LIMIT_UPPER), 1.5707964f); } },
		{ kHinge, "joint_constraints/angular_limit_enabled", 1, true, "hinge f0=1",
				[](PhysicsServer *ps, RID j) { EXPECT_TRUE(ps->hinge_joint_get_flag(j, PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT)); } },
		// Out of the hint's range, kept as it is.
		{ kPin, "joint_constraints/bias", 500, 500.0f, "pin p0=500",
				[](PhysicsServer *ps, RID j) { EXPECT_EQ(ps->pin_joint_get_param(j, PhysicsServer::PIN_JOINT_BIAS), 500.0f); } },
		// The same key in another kind feeds that kind's parameter.
		{ kCone, "joint_constraints/bias", "2.5", 2.5f, "cone p2=2.5",
				[](PhysicsServer *ps, RID j) { EXPECT_EQ(ps->cone_twist_joint_get_param(j, PhysicsServer::CONE_TWIST_JOINT_BIAS), 2.5f); } },
		{ kSlider, "joint_constraints/angular_limit_upper", 45, 45.0f, "slider p11=0.7853982",
				[](PhysicsServer *ps, RID j) { EXPECT_EQ(ps->slider_joint_get_param(j, PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_UPPER), 0.7853982f); } },
		{ k6DOF, "joint_constraints/y/angular_limit_lower", -30, -30.0f, "6dof y p10=-0.5235988",
				[](PhysicsServer *ps, RID j) {
					EXPECT_EQ(ps->generic_6dof_joint_get_param(j, Vector3::AXIS_Y, PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT), -0.5235988f);
				} },
		{ k6DOF, "joint_constraints/z/linear_spring_enabled", true, true, "6dof z f3=1", nullptr },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// The first pass gives _set() an empty RID, the second a live joint. Storing and reading
		// back must come out the same in both.
		for (bool with_joint : { false, true }) {
			std::unique_ptr<JD> r = record(c.type);
			const RID j = with_joint ? live_joint(c.type) : RID();
			// Cleared after the joint is made, so that the log holds just what _set() sends.
			joint_log->log.clear();
			EXPECT_TRUE(r->_set(c.name, c.value, j));
			Variant got;
			ASSERT_TRUE(r->_get(c.name, got));
			EXPECT_EQ(got, c.read_back);
			if (!with_joint) {
				// Nothing may be sent without a joint. The rest of the pass is skipped because it
				// needs one, and free_joint() has no bodies from this pass to free.
				EXPECT_TRUE(joint_log->log.empty());
				continue;
			}
			// Comparing the whole log shows that one write sends one parameter, not the full set
			// again.
			EXPECT_EQ(joint_log->log, std::vector<std::string>{ c.sent });
			// A nullptr in the table becomes an empty std::function, which tests false here and
			// would throw if called.
			if (c.check) {
				c.check(physics, j);
			}
			free_joint(j);
		}
	}
	// Only the written axis changes.
	PhysicalBone::SixDOFJointData six;
	// The joint argument is left out, so this write is only stored. The y in the name selects
	// index 1, and -30 degrees becomes -0.5235988 there, while x and z keep their default of 0.
	six._set("joint_constraints/y/angular_limit_lower", -30);
	EXPECT_EQ(six.axis_settings[1].angular_limit_lower, -0.5235988f);
	EXPECT_EQ(six.axis_settings[0].angular_limit_lower, 0.0f);
	EXPECT_EQ(six.axis_settings[2].angular_limit_lower, 0.0f);
	// Covers the loop as well: even the bias of 500 is taken without an error report.
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(PhysicalBoneJointDataTest, NamesOutsideTheRecordAreNotAnswered) {
	// Each row breaks the name in one way: wrong case, a key of another kind, no prefix, a
	// component too many for a hinge, an unknown axis, no parameter after the axis, an empty axis,
	// an unknown parameter.
	const struct {
		PhysicalBone::JointType type;
		const char *name;
	} cases[] = {
		{ kPin, "joint_constraints/Bias" },
		{ kPin, "joint_constraints/swing_span" },
		{ kPin, "bias" },
		{ kHinge, "joint_constraints/angular_limit_upper/x" },
		{ k6DOF, "joint_constraints/w/erp" },
		{ k6DOF, "joint_constraints/x" },
		{ k6DOF, "joint_constraints//erp" },
		{ k6DOF, "joint_constraints/x/motor" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<JD> r = record(c.type);
		EXPECT_FALSE(r->_set(c.name, 1.0f));
		// A marker value shows that a refused _get() leaves the caller's variant as it was.
		Variant untouched = "kept";
		EXPECT_FALSE(r->_get(c.name, untouched));
		EXPECT_EQ(untouched, Variant("kept"));
	}
	// Components after the parameter are ignored.
	PhysicalBone::SixDOFJointData six;
	// Unlike the hinge name with a trailing "/x" above, this one is accepted: x picks axis 0, erp
	// the field, and "extra" has no effect.
	EXPECT_TRUE(six._set("joint_constraints/x/erp/extra", 0.25f));
	EXPECT_EQ(six.axis_settings[0].erp, 0.25f);
}

TEST_F(PhysicalBoneJointDataTest, PropertyListsFollowTheTablesOrder) {
	// The 63 entries of the six-degree joint are 21 for each of three axes, running from x to z.
	// An empty last_hint stands for a property without a range.
	const struct {
		PhysicalBone::JointType type;
		int count;
		const char *first;
		Variant::Type first_type;
		const char *last;
		const char *last_hint;
	} cases[] = {
		{ kPin, 3, "joint_constraints/bias", Variant::REAL, "joint_constraints/impulse_clamp", "0.0,64.0,0.01" },
		{ kCone, 5, "joint_constraints/swing_span", Variant::REAL, "joint_constraints/relaxation", "0.01,16.0,0.01" },
		{ kHinge, 6, "joint_constraints/angular_limit_enabled", Variant::BOOL, "joint_constraints/angular_limit_relaxation", "0.01,16,0.01" },
		{ kSlider, 10, "joint_constraints/linear_limit_upper", Variant::REAL, "joint_constraints/angular_limit_damping", "0,16.0,0.01" },
		{ k6DOF, 63, "joint_constraints/x/linear_limit_enabled", Variant::BOOL, "joint_constraints/z/angular_equilibrium_point", "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		std::unique_ptr<JD> r = record(c.type);
		List<PropertyInfo> list;
		// An entry already in the list shows whether the record clears it or inserts ahead of it.
		// It also accounts for the extra one in the size check, which must pass before the second
		// element is read.
		list.push_back(PropertyInfo(Variant::NIL, "before"));
		r->_get_property_list(&list);
		ASSERT_EQ(list.size(), c.count + 1);
		EXPECT_EQ(list.front()->get().name, "before"); // appended
		const PropertyInfo &first = list.front()->next()->get();
		EXPECT_EQ(first.name, c.first);
		EXPECT_EQ(first.type, c.first_type);
		EXPECT_EQ(first.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		const PropertyInfo &last = list.back()->get();
		EXPECT_EQ(last.name, c.last);
		EXPECT_EQ(last.hint_string, c.last_hint);
		// Looks at the first character of the expected hint: "" gives PROPERTY_HINT_NONE,
		// "0.0,64.0,0.01" gives PROPERTY_HINT_RANGE.
		EXPECT_EQ(last.hint, *c.last_hint ? PROPERTY_HINT_RANGE : PROPERTY_HINT_NONE);
		// Every listed name is answered.
		for (const List<PropertyInfo>::Element *E = list.front()->next(); E; E = E->next()) {
			Variant v;
			// The loop starts after "before", which the record doesn't know. A listed type that
			// differs from the type _get() returns fails here too.
			EXPECT_TRUE(r->_get(E->get().name, v)) << E->get().name.utf8().get_data();
			EXPECT_EQ(v.get_type(), E->get().type);
		}
	}
	PhysicalBone::ConeJointData cone;
	List<PropertyInfo> list;
	cone._get_property_list(&list);
	// This list had no entry to begin with, so front() is swing_span and next() is the cone's
	// second property. With or_lesser and or_greater the editor accepts values beyond the two
	// bounds.
	EXPECT_EQ(list.front()->next()->get().hint_string, "-40000,40000,0.1,or_lesser,or_greater");
}

} // namespace QV_TEST_UNIT
