#ifndef QV_MULTI_MESH_H
#define QV_MULTI_MESH_H

// MultiMesh: many instances of one mesh drawn by one command, each with its
// own transform and colour. Owns a rendering-server multimesh for its whole
// life and frees it when the last reference goes.
//
// STAND-IN until meshes are built: 2D or 3D transforms and an optional
// colour per instance, set through the server; no custom data, no bulk
// array, no stored form.

#include "core/math/color.h"
#include "core/math/transform_2d.h"
#include "core/object/resource.h"
#include "scene/resources/mesh.h"

class MultiMesh : public Resource {
	QVCLASS(MultiMesh, Resource);

public:
	enum TransformFormat {
		TRANSFORM_2D,
		TRANSFORM_3D,
	};
	enum ColorFormat {
		COLOR_NONE,
		COLOR_8BIT,
		COLOR_FLOAT,
	};

private:
	RID multimesh; // the server's multimesh, valid from construction to destruction
	Ref<Mesh> mesh; // what every instance draws; may be null
	TransformFormat transform_format = TRANSFORM_2D;
	ColorFormat color_format = COLOR_NONE;
	int instance_count = 0; // >= 0; changing a format or the count reallocates

	void _allocate();

protected:
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }
	// Formats are only changed while there are no instances, as the server
	// storage is laid out by them.
	void set_transform_format(TransformFormat p_format);
	TransformFormat get_transform_format() const { return transform_format; }
	void set_color_format(ColorFormat p_format);
	ColorFormat get_color_format() const { return color_format; }
	void set_instance_count(int p_count);
	int get_instance_count() const { return instance_count; }
	void set_instance_transform_2d(int p_instance, const Transform2D &p_transform);
	Transform2D get_instance_transform_2d(int p_instance) const;
	void set_instance_color(int p_instance, const Color &p_color);
	Color get_instance_color(int p_instance) const;
	RID get_rid() const override { return multimesh; }

	MultiMesh();
	~MultiMesh() override;
};

#endif // QV_MULTI_MESH_H
