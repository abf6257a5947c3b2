#ifndef QV_SURFACE_TOOL_TANGENTS_H
#define QV_SURFACE_TOOL_TANGENTS_H

// The tangent-space generator SurfaceTool drives, after Mikkelsen's
// published method: a tangent and bitangent per triangle from the position
// and texture-coordinate deltas, projected into each corner's normal plane
// and weighted by the corner's angle, summed over the corners that share
// position, normal, texture coordinate and texture orientation, then
// normalised. The mesh is reached only through the callbacks of the
// interface record; results come back per corner through the default
// tangent-space callback (the basic one is not used and may be null).
//
// Fails (false) when there is no whole triangle or memory runs out.

struct TangentSpaceInterface {
	int (*get_num_faces)(const void *p_context);
	int (*get_num_vertices_of_face)(const void *p_context, int p_face);
	void (*get_position)(const void *p_context, float r_position[], int p_face, int p_vertex);
	void (*get_normal)(const void *p_context, float r_normal[], int p_face, int p_vertex);
	void (*get_tex_coord)(const void *p_context, float r_uv[], int p_face, int p_vertex);
	// Unused: the sign travels with the default callback's bitangent.
	void (*set_tspace_basic)(const void *p_context, const float p_tangent[], float p_sign, int p_face, int p_vertex);
	void (*set_tspace_default)(const void *p_context, const float p_tangent[], const float p_bitangent[], float p_mag_s, float p_mag_t, bool p_orientation_preserving, int p_face, int p_vertex);
};

struct TangentSpaceContext {
	const TangentSpaceInterface *interface = nullptr;
	void *user_data = nullptr;
};

bool generate_tangent_space(const TangentSpaceContext *p_context);

#endif // QV_SURFACE_TOOL_TANGENTS_H
