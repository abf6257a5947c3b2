#ifndef QV_PERFORMANCE_MONITORS_H
#define QV_PERFORMANCE_MONITORS_H

// Performance: the engine's health figures behind one call. Given a monitor
// number, get_monitor reads that figure's source at that moment (the
// Engine, the message queue, the object and resource registries, the scene
// tree, the servers) and returns it as a float. The two process times are
// the only state: the frame loop stores them once per measuring window.
//
// Main thread only (scripts and the remote debugger); no lock of its own.
// Counts above 2^24 lose precision in the float.

#include "core/object/object.h"

class Performance : public Object {
	QVCLASS(Performance, Object);

	static Performance *singleton;

	float process_time = 0; // longest idle pass of the last window, s
	float physics_process_time = 0; // longest physics step of the last window, s

protected:
	static void _bind_methods();

public:
	enum Monitor : int {
		TIME_FPS,
		TIME_PROCESS,
		TIME_PHYSICS_PROCESS,
		MEMORY_STATIC,
		MEMORY_DYNAMIC,
		MEMORY_STATIC_MAX,
		MEMORY_DYNAMIC_MAX,
		MEMORY_MESSAGE_BUFFER_MAX,
		OBJECT_COUNT,
		OBJECT_RESOURCE_COUNT,
		OBJECT_NODE_COUNT,
		OBJECT_ORPHAN_NODE_COUNT,
		RENDER_OBJECTS_IN_FRAME,
		RENDER_VERTICES_IN_FRAME,
		RENDER_MATERIAL_CHANGES_IN_FRAME,
		RENDER_SHADER_CHANGES_IN_FRAME,
		RENDER_SURFACE_CHANGES_IN_FRAME,
		RENDER_DRAW_CALLS_IN_FRAME,
		RENDER_2D_ITEMS_IN_FRAME,
		RENDER_2D_DRAW_CALLS_IN_FRAME,
		RENDER_VIDEO_MEM_USED,
		RENDER_TEXTURE_MEM_USED,
		RENDER_VERTEX_MEM_USED,
		RENDER_USAGE_VIDEO_MEM_TOTAL,
		PHYSICS_2D_ACTIVE_OBJECTS,
		PHYSICS_2D_COLLISION_PAIRS,
		PHYSICS_2D_ISLAND_COUNT,
		PHYSICS_3D_ACTIVE_OBJECTS,
		PHYSICS_3D_COLLISION_PAIRS,
		PHYSICS_3D_ISLAND_COUNT,
		AUDIO_OUTPUT_LATENCY,
		MONITOR_MAX
	};

	static Performance *get_singleton() { return singleton; }

	// The monitor's current value; 0 for a number outside the table.
	float get_monitor(Monitor p_monitor) const;

	// Written by the frame loop when a measuring window closes.
	void set_process_time(float p_pt) { process_time = p_pt; }
	void set_physics_process_time(float p_pt) { physics_process_time = p_pt; }

	Performance();
	~Performance() override;
};

#endif // QV_PERFORMANCE_MONITORS_H
