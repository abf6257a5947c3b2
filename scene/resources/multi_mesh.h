#ifndef QV_MULTI_MESH_H
#define QV_MULTI_MESH_H

// MultiMesh: one mesh drawn many times, each instance with its own
// transform and, when the formats ask for them, a colour and four floats of
// custom data. The per-instance values live only in the rendering server's
// multimesh; the resource keeps the mesh, the formats and the counts, and
// turns the server's values into four flat arrays for saving (and back).
// Loading relies on the property order: formats while the count is still 0,
// then the count (which allocates), then the arrays, checked against it.

#include "core/math/color.h"
#include "core/math/transform_2d.h"
#include "core/object/resource.h"
#include "scene/resources/mesh.h"

class MultiMesh : public Resource {
	QVCLASS(MultiMesh, Resource);

public:
	// Held as 32-bit ints: any value a file or script gives is kept and
	// handed to the server with the count; the server refuses to allocate
	// instances in a format it does not have.
	enum TransformFormat : int32_t {
		TRANSFORM_2D,
		TRANSFORM_3D,
	};
	enum ColorFormat : int32_t {
		COLOR_NONE,
		COLOR_8BIT,
		COLOR_FLOAT,
	};
	enum CustomDataFormat : int32_t {
		CUSTOM_DATA_NONE,
		CUSTOM_DATA_8BIT,
		CUSTOM_DATA_FLOAT,
	};

private:
	Ref<Mesh> mesh; // drawn for every instance; may be null
	RID multimesh; // the server's, from construction to destruction
	TransformFormat transform_format = TRANSFORM_2D;
	ColorFormat color_format = COLOR_NONE;
	CustomDataFormat custom_data_format = CUSTOM_DATA_NONE;
	int instance_count = 0; // allocated in the server; the formats change only at 0
	int visible_instance_count = -1; // -1 draws all

	// How many instances the saved arrays hold: the server's, reported for
	// p_function when it holds fewer than the count.
	int _saved_instances(const char *p_function) const;

protected:
	static void _bind_methods();

	void _set_transform_array(const PoolVector<Vector3> &p_array);
	PoolVector<Vector3> _get_transform_array() const;
	void _set_transform_2d_array(const PoolVector<Vector2> &p_array);
	PoolVector<Vector2> _get_transform_2d_array() const;
	void _set_color_array(const PoolVector<Color> &p_array);
	PoolVector<Color> _get_color_array() const;
	void _set_custom_data_array(const PoolVector<Color> &p_array);
	PoolVector<Color> _get_custom_data_array() const;

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }
	void set_color_format(ColorFormat p_color_format);
	ColorFormat get_color_format() const { return color_format; }
	void set_custom_data_format(CustomDataFormat p_format);
	CustomDataFormat get_custom_data_format() const { return custom_data_format; }
	void set_transform_format(TransformFormat p_transform_format);
	TransformFormat get_transform_format() const { return transform_format; }

	void set_instance_count(int p_count);
	int get_instance_count() const { return instance_count; }
	void set_visible_instance_count(int p_count);
	int get_visible_instance_count() const { return visible_instance_count; }

	// The per-instance values; the server checks the index and the format.
	void set_instance_transform(int p_instance, const Transform &p_transform);
	void set_instance_transform_2d(int p_instance, const Transform2D &p_transform);
	Transform get_instance_transform(int p_instance) const;
	Transform2D get_instance_transform_2d(int p_instance) const;
	void set_instance_color(int p_instance, const Color &p_color);
	Color get_instance_color(int p_instance) const;
	void set_instance_custom_data(int p_instance, const Color &p_custom_data);
	Color get_instance_custom_data(int p_instance) const;

	void set_as_bulk_array(const PoolVector<float> &p_array);
	virtual AABB get_aabb() const;

	RID get_rid() const override { return multimesh; }
	QV_RESOURCE_BASE_EXTENSION("multimesh")

	MultiMesh();
	~MultiMesh() override;
};

#endif // QV_MULTI_MESH_H
