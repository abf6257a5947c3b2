#ifndef QV_SERVER_TABLE_H
#define QV_SERVER_TABLE_H

// The servers and singletons that start-up makes and shutdown takes down,
// as one table of rows (main/server_table.cpp). Set-up and shutdown do not
// name them one by one: at each point of their fixed order they walk the
// rows that belong there.
//
// A row names the point where set-up makes the object and the point where
// shutdown (or set-up one's error path) finishes and frees it, with one
// function for each. Making walks the rows of a point in table order and
// stops at the first row whose maker fails (set-up goes on: the 2D physics
// server is not made after the 3D one failed, and nothing else stops).
// Freeing walks the rows of a point in table order, except the core
// singletons, which go last made first.
//
// Adding a server is one row:
//   1. Keep its owning pointer beside the rows (a static of server_table.cpp;
//      in MainState only when other files of main/ read it).
//   2. Add the row where it belongs in the order: its name, the make point
//      (usually MADE_AFTER_WINDOW, or MADE_AFTER_MODULES when it needs the
//      module classes), the free point (FREED_AFTER_TYPES while it must
//      outlive the scene and server types, FREED_AFTER_OS when the window
//      must be gone first) and the make/free functions; the helpers
//      make_and_init / finish_and_free cover a server with init and finish.
//   3. Its class and its Engine singleton are registered with the others in
//      servers/register_server_types.cpp.
//
// Main thread only; each point is walked once per process.

// Where set-up makes a row's object, in the order set-up reaches them.
enum ServerMakePoint {
	MADE_FIRST, // set-up one, before the class registry: Engine
	MADE_WITH_SETTINGS, // set-up one, after the core types: the settings store and the input map
	MADE_WITH_SERVICES, // set-up one, after the network settings: translations, performance monitors
	MADE_WITH_PACKS, // set-up one, before the options are read: the pack registry
	MADE_ON_REQUEST, // made elsewhere when asked for (the remote file system client); never walked
	MADE_AFTER_WINDOW, // set-up two, once the OS opened the window: audio, XR
	MADE_AFTER_MODULES, // set-up two, after the module types: camera, physics
};

// Where shutdown (and set-up one's error path) frees a row's object.
enum ServerFreePoint {
	FREED_BEFORE_TYPES, // shutdown, before the module, scene and server types go
	FREED_AFTER_TYPES, // shutdown, after the types, before the OS finalises
	FREED_AFTER_OS, // shutdown, after the OS finalised (window and threads gone)
	FREED_WITH_PACKS, // the packs and the remote file system client
	FREED_WITH_CORE, // the core singletons, last made first; after this no setting is read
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
};

// The rows, in table order, and their count.
const ServerRow *server_table_rows(int *r_count);

// Makes the objects of p_point in table order; stops at the first failure.
void server_table_make(ServerMakePoint p_point);
// Frees the objects of p_point (made or not), in the order given above.
void server_table_free(ServerFreePoint p_point);

#endif // QV_SERVER_TABLE_H
