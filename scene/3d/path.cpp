#include "scene/3d/path.h"

#include "core/object/class_db.h"

Path::Path() {
	set_curve(Ref<Curve3D>(memnew(Curve3D)));
}

void Path::set_curve(const Ref<Curve3D> &p_curve) {
	static const StringName changed = "changed";
	if (curve.is_valid()) {
		curve->disconnect(changed, this, "_curve_changed");
	}
	curve = p_curve;
	if (curve.is_valid()) {
		curve->connect(changed, this, "_curve_changed");
	}
	_curve_changed();
}

void Path::_curve_changed() {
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
