/*
 * Wraps one multimesh that lives in the server behind _rs(). The transforms, colours and custom
 * data of the instances are held there; this class keeps the mesh reference, the formats and the
 * counts. The order of use is fixed: formats while the count is 0, then set_instance_count to
 * allocate, then the instances. Saving and loading go through array properties whose getters read
 * the instances back from the server and whose setters write them one by one.
 */
#include "scene/resources/multi_mesh.h"

#include "core/base/error_macros.h"
#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

MultiMesh::MultiMesh() {
	multimesh = _rs()->multimesh_create();
}

MultiMesh::~MultiMesh() {
	// The handle made in the constructor is owned by this object and used for its whole life. The
	// mesh's own handle is not freed here; dropping the reference is enough.
	_rs()->free(multimesh);
}

void MultiMesh::set_mesh(const Ref<Mesh> &p_mesh) {
	// The reference is kept beside the server call so that the mesh, and with it the RID handed
	// over, stays alive while it is in use. A null mesh sends an empty RID.
	mesh = p_mesh;
	_rs()->multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
}

void MultiMesh::set_color_format(ColorFormat p_color_format) {
	// The format shapes the storage that set_instance_count allocates, so it can't change while
	// instances exist. To change it, set the count to 0, set the format, set the count again and
	// refill the instances. The value is only stored here; the server gets it with the next
	// allocation. The two format setters below work the same way.
	ERR_FAIL_COND(instance_count > 0);
	color_format = p_color_format;
}

void MultiMesh::set_custom_data_format(CustomDataFormat p_format) {
	ERR_FAIL_COND(instance_count > 0);
	custom_data_format = p_format;
}

void MultiMesh::set_transform_format(TransformFormat p_transform_format) {
	ERR_FAIL_COND(instance_count > 0);
	transform_format = p_transform_format;
}

void MultiMesh::set_instance_count(int p_count) {
	// A count of 0 is allowed, and it is what lets the format setters work again.
	ERR_FAIL_COND(p_count < 0);
	// The formats cross over by plain casts, so the enumerators of this class must keep the same
	// numeric values as the server's.
	_rs()->multimesh_allocate(multimesh, p_count, RedoruRezize::MultimeshTransformFormat(transform_format), RedoruRezize::MultimeshColorFormat(color_format), RedoruRezize::MultimeshCustomDataFormat(custom_data_format));
	// Stored as given, also when the server refused the count or the
	// formats: its per-instance calls then refuse each index with their own
	// reports, and the saved arrays hold only what the server has.
	instance_count = p_count;
}

void MultiMesh::set_visible_instance_count(int p_count) {
	// -1 is the lowest value accepted. The number is not compared with instance_count, so the two
	// may be set in either order.
	ERR_FAIL_COND(p_count < -1);
	_rs()->multimesh_set_visible_instances(multimesh, p_count);
	visible_instance_count = p_count;
}

void MultiMesh::set_instance_transform(int p_instance, const Transform &p_transform) {
	// Goes straight to the server, as the other per-instance calls do: no copy is kept here and
	// the index is not checked on this side.
	_rs()->multimesh_instance_set_transform(multimesh, p_instance, p_transform);
}

void MultiMesh::set_instance_transform_2d(int p_instance, const Transform2D &p_transform) {
	_rs()->multimesh_instance_set_transform_2d(multimesh, p_instance, p_transform);
}

Transform MultiMesh::get_instance_transform(int p_instance) const {
	return _rs()->multimesh_instance_get_transform(multimesh, p_instance);
}

Transform2D MultiMesh::get_instance_transform_2d(int p_instance) const {
	return _rs()->multimesh_instance_get_transform_2d(multimesh, p_instance);
}

void MultiMesh::set_instance_color(int p_instance, const Color &p_color) {
	_rs()->multimesh_instance_set_color(multimesh, p_instance, p_color);
}

Color MultiMesh::get_instance_color(int p_instance) const {
	return _rs()->multimesh_instance_get_color(multimesh, p_instance);
}

void MultiMesh::set_instance_custom_data(int p_instance, const Color &p_custom_data) {
	_rs()->multimesh_instance_set_custom_data(multimesh, p_instance, p_custom_data);
}

Color MultiMesh::get_instance_custom_data(int p_instance) const {
	return _rs()->multimesh_instance_get_custom_data(multimesh, p_instance);
}

void MultiMesh::set_as_bulk_array(const PoolVector<float> &p_array) {
	// Hands over the data of the instances in one call instead of one call per instance. Neither
	// the length nor the layout is examined here.
	_rs()->multimesh_set_as_bulk_array(multimesh, p_array);
}

AABB MultiMesh::get_aabb() const {
	return _rs()->multimesh_get_aabb(multimesh);
}

// ---- the stored arrays ----

// The saved arrays are read from the server, so they hold the instances it
// has. A count it refused (more floats than one of its arrays holds: a few
// bytes of a file ask for it) is still the stored count, while the server
// keeps what it had, most often nothing; sized by that count, an array
// would take gigabytes (50,000,000 3D instances: 2.4 GB of vectors, and
// 4 x a count past 2^29 wraps an int), filled by one failing server read
// per instance, each reported.
int MultiMesh::_saved_instances(const char *p_function) const {
	QV_REPORTS_FOR(p_function);
	// MAX keeps a negative answer from reaching the callers, which size their arrays by the
	// result.
	const int held = MAX(0, _rs()->multimesh_get_instance_count(multimesh));
	// The result is the smaller of the two counts. With 1000 stored and 0 held the answer is 0 and
	// the getters return an empty array; with 1000 held it is 1000 and nothing is reported.
	if (held < instance_count) {
		ERR_PRINT("The server holds " + itos(held) + " of the multimesh's " + itos(instance_count) + " instances; only those are read.");
		return held;
	}
	return instance_count;
}

void MultiMesh::_set_transform_array(const PoolVector<Vector3> &p_array) {
	// Both transform arrays are properties of every multimesh, so the one for the other format is
	// passed over without an error.
	if (transform_format != TRANSFORM_3D) {
		return;
	}
	const int len = p_array.size();
	// Four vectors make one instance: 40 vectors fit a count of 10. The count must therefore be
	// set before the array, which also ensures the server has been asked for the storage written
	// below.
	ERR_FAIL_COND((len / 4) != instance_count);
	PoolVector<Vector3>::Read r = p_array.read();
	for (int i = 0; i < len / 4; i++) {
		Transform t;
		// Three basis vectors, then the origin: instance 2 takes entries 8 to 11.
		// _get_transform_array writes the same order, and the two must change together, or saved
		// scenes load with mixed-up transforms.
		t.basis[0] = r[i * 4 + 0];
		t.basis[1] = r[i * 4 + 1];
		t.basis[2] = r[i * 4 + 2];
		t.origin = r[i * 4 + 3];
		set_instance_transform(i, t);
	}
}

PoolVector<Vector3> MultiMesh::_get_transform_array() const {
	// With the other format, or with no instances, the property is an empty array and the server
	// is not asked.
	if (transform_format != TRANSFORM_3D || instance_count == 0) {
		return PoolVector<Vector3>();
	}
	const int count = _saved_instances(__FUNCTION__);
	if (count == 0) {
		return PoolVector<Vector3>();
	}
	PoolVector<Vector3> xforms;
	// Sized before write() is taken, since a PoolVector can't be resized while an access to it is
	// held.
	xforms.resize(count * 4);
	PoolVector<Vector3>::Write w = xforms.write();
	for (int i = 0; i < count; i++) {
		const Transform t = get_instance_transform(i);
		w[i * 4 + 0] = t.basis[0];
		w[i * 4 + 1] = t.basis[1];
		w[i * 4 + 2] = t.basis[2];
		w[i * 4 + 3] = t.origin;
	}
	return xforms;
}

void MultiMesh::_set_transform_2d_array(const PoolVector<Vector2> &p_array) {
	if (transform_format != TRANSFORM_2D) {
		return;
	}
	const int len = p_array.size();
	// A 2D transform takes three vectors, so 6 entries belong to 2 instances.
	ERR_FAIL_COND((len / 3) != instance_count);
	PoolVector<Vector2>::Read r = p_array.read();
	for (int i = 0; i < len / 3; i++) {
		Transform2D t;
		// Elements 0 and 1 are the axes and element 2 is the origin, in the order
		// _get_transform_2d_array stores them.
		t.elements[0] = r[i * 3 + 0];
		t.elements[1] = r[i * 3 + 1];
		t.elements[2] = r[i * 3 + 2];
		set_instance_transform_2d(i, t);
	}
}

PoolVector<Vector2> MultiMesh::_get_transform_2d_array() const {
	if (transform_format != TRANSFORM_2D || instance_count == 0) {
		return PoolVector<Vector2>();
	}
	const int count = _saved_instances(__FUNCTION__);
	if (count == 0) {
		return PoolVector<Vector2>();
	}
	PoolVector<Vector2> xforms;
	xforms.resize(count * 3);
	PoolVector<Vector2>::Write w = xforms.write();
	for (int i = 0; i < count; i++) {
		const Transform2D t = get_instance_transform_2d(i);
		w[i * 3 + 0] = t.elements[0];
		w[i * 3 + 1] = t.elements[1];
		w[i * 3 + 2] = t.elements[2];
	}
	return xforms;
}

void MultiMesh::_set_color_array(const PoolVector<Color> &p_array) {
	const int len = p_array.size();
	// _get_color_array gives an empty array when the format is COLOR_NONE, so an empty one has to
	// be accepted whatever the count. Without this return, loading a multimesh of 10 instances
	// without colours would fail the check below, 0 against 10.
	if (len == 0) {
		return;
	}
	ERR_FAIL_COND(len != instance_count);
	PoolVector<Color>::Read r = p_array.read();
	for (int i = 0; i < len; i++) {
		set_instance_color(i, r[i]);
	}
}

PoolVector<Color> MultiMesh::_get_color_array() const {
	// Without a colour format there is nothing to read per instance, so the server is not asked.
	if (instance_count == 0 || color_format == COLOR_NONE) {
		return PoolVector<Color>();
	}
	const int count = _saved_instances(__FUNCTION__);
	if (count == 0) {
		return PoolVector<Color>();
	}
	PoolVector<Color> colors;
	// One Color per instance whatever the format, so 8-bit colours are also saved as full Color
	// values.
	colors.resize(count);
	PoolVector<Color>::Write w = colors.write();
	for (int i = 0; i < count; i++) {
		w[i] = get_instance_color(i);
	}
	return colors;
}

void MultiMesh::_set_custom_data_array(const PoolVector<Color> &p_array) {
	const int len = p_array.size();
	// Empty stands for "no custom data", as with the colours, and must not reach the count check.
	if (len == 0) {
		return;
	}
	ERR_FAIL_COND(len != instance_count);
	PoolVector<Color>::Read r = p_array.read();
	for (int i = 0; i < len; i++) {
		set_instance_custom_data(i, r[i]);
	}
}

PoolVector<Color> MultiMesh::_get_custom_data_array() const {
	// Mirrors _get_color_array. The four custom values of an instance travel as the components of
	// a Color.
	if (instance_count == 0 || custom_data_format == CUSTOM_DATA_NONE) {
		return PoolVector<Color>();
	}
	const int count = _saved_instances(__FUNCTION__);
	if (count == 0) {
		return PoolVector<Color>();
	}
	PoolVector<Color> data;
	data.resize(count);
	PoolVector<Color>::Write w = data.write();
	for (int i = 0; i < count; i++) {
		w[i] = get_instance_custom_data(i);
	}
	return data;
}

void MultiMesh::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MultiMesh::set_mesh);
	ClassDB::bind_method("get_mesh", &MultiMesh::get_mesh);
	ClassDB::bind_method("set_color_format", &MultiMesh::set_color_format);
	ClassDB::bind_method("get_color_format", &MultiMesh::get_color_format);
	ClassDB::bind_method("set_custom_data_format", &MultiMesh::set_custom_data_format);
	ClassDB::bind_method("get_custom_data_format", &MultiMesh::get_custom_data_format);
	ClassDB::bind_method("set_transform_format", &MultiMesh::set_transform_format);
	ClassDB::bind_method("get_transform_format", &MultiMesh::get_transform_format);
	ClassDB::bind_method("set_instance_count", &MultiMesh::set_instance_count);
	ClassDB::bind_method("get_instance_count", &MultiMesh::get_instance_count);
	ClassDB::bind_method("set_visible_instance_count", &MultiMesh::set_visible_instance_count);
	ClassDB::bind_method("get_visible_instance_count", &MultiMesh::get_visible_instance_count);
	ClassDB::bind_method("set_instance_transform", &MultiMesh::set_instance_transform);
	ClassDB::bind_method("set_instance_transform_2d", &MultiMesh::set_instance_transform_2d);
	ClassDB::bind_method("get_instance_transform", &MultiMesh::get_instance_transform);
	ClassDB::bind_method("get_instance_transform_2d", &MultiMesh::get_instance_transform_2d);
	ClassDB::bind_method("set_instance_color", &MultiMesh::set_instance_color);
	ClassDB::bind_method("get_instance_color", &MultiMesh::get_instance_color);
	ClassDB::bind_method("set_instance_custom_data", &MultiMesh::set_instance_custom_data);
	ClassDB::bind_method("get_instance_custom_data", &MultiMesh::get_instance_custom_data);
	ClassDB::bind_method("set_as_bulk_array", &MultiMesh::set_as_bulk_array);
	ClassDB::bind_method("get_aabb", &MultiMesh::get_aabb);
	// The underscored accessors are bound because the properties below look them up by name; the
	// strings in both places have to match.
	ClassDB::bind_method("_set_transform_array", &MultiMesh::_set_transform_array);
	ClassDB::bind_method("_get_transform_array", &MultiMesh::_get_transform_array);
	ClassDB::bind_method("_set_transform_2d_array", &MultiMesh::_set_transform_2d_array);
	ClassDB::bind_method("_get_transform_2d_array", &MultiMesh::_get_transform_2d_array);
	ClassDB::bind_method("_set_color_array", &MultiMesh::_set_color_array);
	ClassDB::bind_method("_get_color_array", &MultiMesh::_get_color_array);
	ClassDB::bind_method("_set_custom_data_array", &MultiMesh::_set_custom_data_array);
	ClassDB::bind_method("_get_custom_data_array", &MultiMesh::_get_custom_data_array);

	// Saved, but not offered for editing as a whole.
	const uint32_t stored_only = PROPERTY_USAGE_NOEDITOR | (1u << 20);
	// The order of these properties matters, as loading sets them in the order they are listed.
	// The formats come before instance_count, because their setters refuse once instances exist.
	// The arrays come after it, because their setters compare sizes with the count and write into
	// the allocated storage. The labels of an enum hint count from 0, so they must follow the
	// order of the enumerators.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "color_format", PROPERTY_HINT_ENUM, "None,Byte,Float"), "set_color_format", "get_color_format");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "transform_format", PROPERTY_HINT_ENUM, "2D,3D"), "set_transform_format", "get_transform_format");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "custom_data_format", PROPERTY_HINT_ENUM, "None,Byte,Float"), "set_custom_data_format", "get_custom_data_format");
	// The range ends at 16384 for the slider only: or_greater lets larger counts be entered, and
	// the setter refuses just negative ones.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "instance_count", PROPERTY_HINT_RANGE, "0,16384,1,or_greater"), "set_instance_count", "get_instance_count");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visible_instance_count", PROPERTY_HINT_RANGE, "-1,16384,1,or_greater"), "set_visible_instance_count", "get_visible_instance_count");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "transform_array", PROPERTY_HINT_NONE, "", stored_only), "_set_transform_array", "_get_transform_array");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "transform_2d_array", PROPERTY_HINT_NONE, "", stored_only), "_set_transform_2d_array", "_get_transform_2d_array");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "color_array", PROPERTY_HINT_NONE, "", stored_only), "_set_color_array", "_get_color_array");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "custom_data_array", PROPERTY_HINT_NONE, "", stored_only), "_set_custom_data_array", "_get_custom_data_array");

	BIND_CONSTANT(TRANSFORM_2D);
	BIND_CONSTANT(TRANSFORM_3D);
	BIND_CONSTANT(COLOR_NONE);
	BIND_CONSTANT(COLOR_8BIT);
	BIND_CONSTANT(COLOR_FLOAT);
	BIND_CONSTANT(CUSTOM_DATA_NONE);
	BIND_CONSTANT(CUSTOM_DATA_8BIT);
	BIND_CONSTANT(CUSTOM_DATA_FLOAT);
}
