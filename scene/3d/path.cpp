/*
 * Routes every curve assignment, the constructor's included, through one setter, so a replaced
 * curve and an edited one are both announced by the same signal.
 */
#include "scene/3d/path.h"

#include "core/object/class_db.h"
#include "scene/resources/resource_watch.h"

Path::Path() {
	set_curve(Ref<Curve3D>(memnew(Curve3D)));
}

void Path::set_curve(const Ref<Curve3D> &p_curve) {
	static const StringName method = "_curve_changed";
	hold_watched_resource(curve, p_curve, this, method);
	_curve_changed();
}

void Path::_curve_changed() {
	// Outside the tree, as during construction, a new curve is stored but not announced.
	if (is_inside_tree()) {
		emit_signal("curve_changed");
	}
}

void Path::_bind_methods() {
	ClassDB::bind_method("set_curve", &Path::set_curve);
	ClassDB::bind_method("get_curve", &Path::get_curve);
	ClassDB::bind_method("_curve_changed", &Path::_curve_changed);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve3D"), "set_curve", "get_curve");
	ADD_SIGNAL(MethodInfo("curve_changed"));
}
