#ifndef QV_REGISTER_SERVER_TYPES_H
#define QV_REGISTER_SERVER_TYPES_H

// The server classes and the built-in physics servers: registered by
// set-up phase two once the window and the rendering server exist, the
// singletons published after the physics servers are made; unregistered
// by the shutdown. Main thread only.

// Registers the server classes, declares "physics/2d/physics_engine" and
// "physics/3d/physics_engine" ("DEFAULT") and registers the built-in 2D
// and 3D physics servers as "QuovenPhysics", each a default of priority 0.
void register_server_types();
// Forgets the registered physics servers.
void unregister_server_types();
// Publishes "RedoruRezize", "AudioServer", "PhysicsServer",
// "Physics2DServer", "ARVRServer" and "CameraServer" through Engine.
void register_server_singletons();

#endif // QV_REGISTER_SERVER_TYPES_H
