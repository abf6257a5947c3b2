#ifndef QV_WORLD_ENVIRONMENT_H
#define QV_WORLD_ENVIRONMENT_H

// WorldEnvironment: a plain node that, while it is in the tree, makes its
// environment the one of the 3D world its viewport renders, and takes it
// out again when it leaves. It joins a group named after that world's
// scenario so that a second such node in the same world can be noticed.
// Several in one world: the last to install wins (with a warning), and
// whichever leaves while its environment is the current one leaves the
// world with none.

#include "scene/main/node.h"
#include "scene/resources/environment.h"

class World;

class WorldEnvironment : public Node {
	QVCLASS(WorldEnvironment, Node);

	Ref<Environment> environment;

	Ref<World> _world() const;
	static StringName _group(const Ref<World> &p_world);
	void _install(const char *p_function);
	void _uninstall();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const { return environment; }

	String get_configuration_warning() const override;
};

#endif // QV_WORLD_ENVIRONMENT_H
