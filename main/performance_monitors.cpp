/*
 * Turns a monitor number into a figure read on the spot. get_monitor first sorts out the three
 * unbroken number ranges (renderer, 2D physics, 3D physics), which small static helpers answer
 * from an offset, and leaves the rest to a switch. Sources reached through a singleton are tested
 * first and read 0 while absent, so a query made before a server exists still gets an answer.
 * _bind_methods gives scripts the same numbers by name, which ties its list to the order of the
 * enum.
 */
#include "main/performance_monitors.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/resource.h"
#include "core/os/engine.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/redoru_rezize.h"

Performance *Performance::singleton = nullptr;

// Nodes inside the main loop's tree; 0 when the main loop is no scene tree.
static int _scene_tree_node_count() {
	// A missing OS counts as no tree, so this too ends in 0.
	SceneTree *tree = OS::get_singleton() ? Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop()) : nullptr;
	return tree ? tree->get_node_count() : 0;
}
static int _orphan_node_count() {
	// A static counter of Node, so it is read without a tree.
	return Node::orphan_node_count;
}

// The renderer's figures: its last frame's counts and its memory sums.
static int _render_info(int p_info) {
	// p_info is the renderer's own number, already translated by get_monitor's table, not a
	// monitor number.
	RedoruRezize *server = RedoruRezize::get_singleton();
	return server ? server->get_render_info(RedoruRezize::RenderInfo(p_info)) : 0;
}
static int _physics_3d_info(int p_info) {
	PhysicsServer *server = PhysicsServer::get_singleton();
	return server ? server->get_process_info(PhysicsServer::ProcessInfo(p_info)) : 0;
}
static double _audio_output_latency() {
	// Both the server and a driver must exist before the latency is asked for.
	return AudioServer::get_singleton() && AudioDriver::get_singleton() ? AudioServer::get_singleton()->get_output_latency() : 0.0;
}

// The 2D physics server's counts of its last step.
static int _physics_2d_info(int p_info) {
	Physics2DServer *server = Physics2DServer::get_singleton();
	return server ? server->get_process_info(Physics2DServer::ProcessInfo(p_info)) : 0;
}

// Monitors are told apart by number alone, so a value added inside one of the ranges below shifts
// the offsets after it.
float Performance::get_monitor(Monitor p_monitor) const {
	// The renderer's info kinds of monitors 12 to 23: the memory ones are not in order.
	static const int render_info[] = { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 8 };

	if (p_monitor >= RENDER_OBJECTS_IN_FRAME && p_monitor <= RENDER_USAGE_VIDEO_MEM_TOTAL) {
		// RENDER_VIDEO_MEM_USED is monitor 20: 20 - 12 = 8, and entry 8 asks for kind 9. The last
		// one, 23, takes entry 11 and asks for kind 8.
		return _render_info(render_info[p_monitor - RENDER_OBJECTS_IN_FRAME]);
	}
	if (p_monitor >= PHYSICS_2D_ACTIVE_OBJECTS && p_monitor <= PHYSICS_2D_ISLAND_COUNT) {
		// No table here: the offset is the server's ProcessInfo itself, so both enums must keep
		// the same order. Monitor 25 gives 25 - 24 = 1.
		return _physics_2d_info(p_monitor - PHYSICS_2D_ACTIVE_OBJECTS);
	}
	if (p_monitor >= PHYSICS_3D_ACTIVE_OBJECTS && p_monitor <= PHYSICS_3D_ISLAND_COUNT) {
		return _physics_3d_info(p_monitor - PHYSICS_3D_ACTIVE_OBJECTS);
	}
	switch (p_monitor) {
		case TIME_FPS:
			return Engine::get_singleton() ? Engine::get_singleton()->get_frames_per_second() : 0;
		case TIME_PROCESS:
			// Holds still between windows: the value is the one the frame loop stored last.
			return process_time;
		case TIME_PHYSICS_PROCESS:
			return physics_process_time;
		case MEMORY_MESSAGE_BUFFER_MAX:
			return MessageQueue::get_singleton() ? MessageQueue::get_singleton()->get_max_buffer_usage() : 0;
		case OBJECT_COUNT:
			return ObjectDB::get_object_count();
		case OBJECT_RESOURCE_COUNT:
			return ResourceCache::get_cached_resource_count();
		case OBJECT_NODE_COUNT:
			return _scene_tree_node_count();
		case OBJECT_ORPHAN_NODE_COUNT:
			return _orphan_node_count();
		case AUDIO_OUTPUT_LATENCY:
			return (float)_audio_output_latency();
		default:
			// The allocator keeps no byte totals; numbers past the table read 0 too.
			return 0;
	}
}

void Performance::_bind_methods() {
	ClassDB::bind_method("get_monitor", &Performance::get_monitor);

	// One name per enum value, in enum order, since the index is the value bound. A name left out
	// would shift those after it and leave a null at the end.
	static const char *const names[MONITOR_MAX + 1] = {
		"TIME_FPS", "TIME_PROCESS", "TIME_PHYSICS_PROCESS", "MEMORY_STATIC", "MEMORY_DYNAMIC",
		"MEMORY_STATIC_MAX", "MEMORY_DYNAMIC_MAX", "MEMORY_MESSAGE_BUFFER_MAX", "OBJECT_COUNT",
		"OBJECT_RESOURCE_COUNT", "OBJECT_NODE_COUNT", "OBJECT_ORPHAN_NODE_COUNT",
		"RENDER_OBJECTS_IN_FRAME", "RENDER_VERTICES_IN_FRAME", "RENDER_MATERIAL_CHANGES_IN_FRAME",
		"RENDER_SHADER_CHANGES_IN_FRAME", "RENDER_SURFACE_CHANGES_IN_FRAME", "RENDER_DRAW_CALLS_IN_FRAME",
		"RENDER_2D_ITEMS_IN_FRAME", "RENDER_2D_DRAW_CALLS_IN_FRAME", "RENDER_VIDEO_MEM_USED",
		"RENDER_TEXTURE_MEM_USED", "RENDER_VERTEX_MEM_USED", "RENDER_USAGE_VIDEO_MEM_TOTAL",
		"PHYSICS_2D_ACTIVE_OBJECTS", "PHYSICS_2D_COLLISION_PAIRS", "PHYSICS_2D_ISLAND_COUNT",
		"PHYSICS_3D_ACTIVE_OBJECTS", "PHYSICS_3D_COLLISION_PAIRS", "PHYSICS_3D_ISLAND_COUNT",
		"AUDIO_OUTPUT_LATENCY", "MONITOR_MAX"
	};
	// Runs up to and including MONITOR_MAX, so scripts can use it as the bound of a loop over the
	// monitors.
	for (int i = 0; i <= MONITOR_MAX; i++) {
		ClassDB::bind_integer_constant(get_class_static(), StringName(), names[i], i);
	}
}

Performance::Performance() {
	// The first instance keeps the role; a later one works but is not reachable through
	// get_singleton.
	if (!singleton) {
		singleton = this;
	}
}

Performance::~Performance() {
	// Just the registered instance clears the pointer, so deleting a second one leaves the first
	// in place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
