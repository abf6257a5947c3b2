#include "scene/resources/multi_mesh.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

MultiMesh::MultiMesh() {
	multimesh = _rs()->multimesh_create();
}

MultiMesh::~MultiMesh() {
	_rs()->free(multimesh);
}

void MultiMesh::_allocate() {
	_rs()->multimesh_allocate(multimesh, instance_count, RedoruRezize::MultimeshTransformFormat(transform_format), RedoruRezize::MultimeshColorFormat(color_format));
}

void MultiMesh::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	_rs()->multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
}

void MultiMesh::set_transform_format(TransformFormat p_format) {
	ERR_FAIL_COND(instance_count > 0);
	ERR_FAIL_INDEX(int(p_format), int(TRANSFORM_3D) + 1);
	transform_format = p_format;
}

void MultiMesh::set_color_format(ColorFormat p_format) {
	ERR_FAIL_COND(instance_count > 0);
	ERR_FAIL_INDEX(int(p_format), int(COLOR_FLOAT) + 1);
	color_format = p_format;
}

void MultiMesh::set_instance_count(int p_count) {
	ERR_FAIL_COND(p_count < 0);
	instance_count = p_count;
	_allocate();
}

void MultiMesh::set_instance_transform_2d(int p_instance, const Transform2D &p_transform) {
	ERR_FAIL_INDEX(p_instance, instance_count);
	_rs()->multimesh_instance_set_transform_2d(multimesh, p_instance, p_transform);
}

Transform2D MultiMesh::get_instance_transform_2d(int p_instance) const {
	ERR_FAIL_INDEX_V(p_instance, instance_count, Transform2D());
	return _rs()->multimesh_instance_get_transform_2d(multimesh, p_instance);
}

void MultiMesh::set_instance_color(int p_instance, const Color &p_color) {
	ERR_FAIL_INDEX(p_instance, instance_count);
	_rs()->multimesh_instance_set_color(multimesh, p_instance, p_color);
}

Color MultiMesh::get_instance_color(int p_instance) const {
	ERR_FAIL_INDEX_V(p_instance, instance_count, Color());
	return _rs()->multimesh_instance_get_color(multimesh, p_instance);
}

void MultiMesh::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MultiMesh::set_mesh);
	ClassDB::bind_method("get_mesh", &MultiMesh::get_mesh);
	ClassDB::bind_method("set_instance_count", &MultiMesh::set_instance_count);
	ClassDB::bind_method("get_instance_count", &MultiMesh::get_instance_count);
	ClassDB::bind_method("set_instance_transform_2d", &MultiMesh::set_instance_transform_2d);
	ClassDB::bind_method("get_instance_transform_2d", &MultiMesh::get_instance_transform_2d);
	ClassDB::bind_method("set_instance_color", &MultiMesh::set_instance_color);
	ClassDB::bind_method("get_instance_color", &MultiMesh::get_instance_color);
}
