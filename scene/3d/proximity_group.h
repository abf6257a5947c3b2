#ifndef QV_PROXIMITY_GROUP_H
#define QV_PROXIMITY_GROUP_H

// ProximityGroup: lets nearby nodes talk without knowing each other. Space
// is cut into unit cells; the node joins one scene-tree group per cell
// within its grid radius of the cell it stands in (named after the base
// name and the cell), so two nodes of one base name share a group for
// every cell both reach. A broadcast goes to every group the node joined;
// a receiver calls its parent (proxy mode) or emits "broadcast".

#include "core/templates/map.h"
#include "scene/3d/spatial.h"

class ProximityGroup : public Spatial {
	QVCLASS(ProximityGroup, Spatial);

public:
	enum DispatchMode : int {
		MODE_PROXY,
		MODE_SIGNAL,
	};

	// The most groups one node may reach; a larger radius is refused.
	static const int MAX_GROUPS = 1 << 20;

private:
	DispatchMode dispatch_mode = MODE_PROXY;
	// The groups joined through the grid, each with the last pass that
	// reached it; between regroupings every entry has the current pass.
	Map<StringName, uint32_t> joined_groups;
	String group_name;
	float cell_size = 1.0;
	Vector3 grid_radius = Vector3(1, 1, 1);
	uint32_t update_pass = 0; // wraps around

	void clear_groups();
	void _update_groups();
	void add_groups(int *p_cell, String p_base, int p_depth);
	void _new_group(const StringName &p_name);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_group_name(const String &p_group_name) { group_name = p_group_name; }
	String get_group_name() const { return group_name; }
	void set_dispatch_mode(DispatchMode p_mode) { dispatch_mode = p_mode; }
	DispatchMode get_dispatch_mode() const { return dispatch_mode; }
	void set_grid_radius(const Vector3 &p_radius) { grid_radius = p_radius; }
	Vector3 get_grid_radius() const { return grid_radius; }

	void broadcast(String p_name, Variant p_params);
	void _proximity_group_broadcast(String p_name, Variant p_params);

	ProximityGroup();
};

#endif // QV_PROXIMITY_GROUP_H
