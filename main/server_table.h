#ifndef QV_SERVER_TABLE_H
#define QV_SERVER_TABLE_H

// The servers and singletons that start-up makes and shutdown takes down,
// as one table of rows (main/server_table.cpp), with the work each server
// does in the frame loop. Set-up, the OS's start and finalisation, the
// frame loop and shutdown do not name them one by one: at each point of
// their fixed order they walk the rows that belong there.
//
// A row names the point where set-up makes the object and the point where
// shutdown (or set-up one's error path) finishes and frees it, with one
// function for each, and the points of the frame loop (and of start and
// shutdown) where the server does more. Making walks the rows of a point in
// table order and stops at the first row whose maker fails (set-up goes on:
// the 2D physics server is not made after the 3D one failed, and nothing
// else stops). Freeing walks the rows of a point in table order, except the
// core singletons, which go last made first. Steps walk the rows in table
// order; a step finds its server through the server's class singleton, as
// the rest of the engine does, and does nothing when there is none.
//
// Adding a server is one row:
//   1. Keep its owning pointer beside the rows (a static of server_table.cpp;
//      in MainState only when other files of main/ read it).
//   2. Add the row where it belongs in the order: its name, the make point
//      (usually MADE_AFTER_WINDOW, or MADE_AFTER_MODULES when it needs the
//      module classes), the free point (FREED_AFTER_TYPES while it must
//      outlive the scene and server types, FREED_AFTER_OS when the window
//      must be gone first), the make/free functions and its steps (say
//      STEP_PHYSICS_SYNC and STEP_PHYSICS for a physics server); the helpers
//      make_and_init / finish_and_free cover a server with init and finish.
//   3. Its class and its Engine singleton are registered with the others in
//      servers/register_server_types.cpp.
//
// Main thread only; each make and free point is walked once per start-up
// and shutdown.

// Where set-up makes a row's object, in the order set-up reaches them.
enum ServerMakePoint {
	MADE_FIRST, // set-up one, before the class registry: Engine
	MADE_WITH_SETTINGS, // set-up one, after the core types: the settings store and the input map
	MADE_WITH_SERVICES, // set-up one, after the network settings: translations, performance monitors
	MADE_WITH_PACKS, // set-up one, before the options are read: the pack registry
	MADE_ON_REQUEST, // made elsewhere when asked for (the remote file system client); never walked
	MADE_WITH_CONTEXT, // set-up two, in the OS's start once the GL driver is chosen: rendering
	MADE_AFTER_WINDOW, // set-up two, once the OS opened the window: audio, XR
	MADE_AFTER_MODULES, // set-up two, after the module types: camera, physics
};

// Where shutdown (and set-up one's error path) frees a row's object.
enum ServerFreePoint {
	FREED_BEFORE_TYPES, // shutdown, before the module, scene and server types go
	FREED_AFTER_TYPES, // shutdown, after the types, before the OS finalises
	FREED_WITH_CONTEXT, // in the OS's finalisation, before the window and the GL context go
	FREED_AFTER_OS, // shutdown, after the OS finalised (window and threads gone)
	FREED_WITH_PACKS, // the packs and the remote file system client
	FREED_WITH_CORE, // the core singletons, last made first; after this no setting is read
};

// Where a server does its work besides being made and freed, in the order
// the process reaches them.
enum ServerStepPoint {
	STEP_START, // the OS's start, once the window takes events: the rendering server's init
	STEP_PHYSICS_SYNC, // each physics step, before the main loop's pass: sync and flush queries
	STEP_PHYSICS, // each physics step, after the pass and a queue flush: the step
	STEP_DRAW, // each frame, after the idle pass and a queue flush: sync and draw
	STEP_FRAME_END, // each frame, after the script languages' frame: the audio server's update
	STEP_SHUTDOWN, // shutdown, before the types go: what is still queued runs
};

// A row's work at one point.
struct ServerStep {
	ServerStepPoint at;
	// p_step: the scaled physics step at STEP_PHYSICS, the scaled frame step
	// at STEP_DRAW, 0 elsewhere (seconds). Null in an unused slot.
	void (*run)(double p_step);
};

struct ServerRow {
	const char *name; // the class, for the reader and the tests
	ServerMakePoint made_at;
	ServerFreePoint freed_at;
	// Makes (and initialises) the object and keeps it; false when it could
	// not be made (reported). Null for MADE_ON_REQUEST.
	bool (*make)();
	// Finishes and deletes the object when it was made, and forgets it.
	void (*free)();
	// Its steps, at most one per point; slots past the last are empty.
	ServerStep steps[3];
};

// Rows in table order.
struct ServerTable {
	const ServerRow *rows;
	int count;
};

// The engine's rows.
const ServerTable &server_table();

// Makes the objects of p_point in table order; stops at the first failure,
// and then answers false.
bool server_table_make(ServerMakePoint p_point, const ServerTable &p_table = server_table());
// Frees the objects of p_point (made or not), in the order given above.
void server_table_free(ServerFreePoint p_point, const ServerTable &p_table = server_table());
// Runs the steps of p_point in table order.
void server_table_step(ServerStepPoint p_point, double p_step = 0, const ServerTable &p_table = server_table());

#endif // QV_SERVER_TABLE_H
