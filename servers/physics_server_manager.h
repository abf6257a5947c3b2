#ifndef QV_PHYSICS_SERVER_MANAGER_H
#define QV_PHYSICS_SERVER_MANAGER_H

// PhysicsServerRegistry: the list of physics servers a build offers, each a
// name and a creation function, and which one is the default: the one set
// as default with the highest priority (the first such on a tie). The 2D
// and 3D registries are two instances of this template (see
// physics_server.h and physics_2d_server.h), each adding new_default_server
// so that its report names its own source.
//
// Filled by the server and module registration and emptied when the server
// types are unregistered, on the main thread.

#include "core/base/error_macros.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"

template <class T>
class PhysicsServerRegistry {
public:
	typedef T *(*CreateCallback)();

private:
	struct ClassInfo {
		String name;
		CreateCallback create_callback = nullptr;
	};

	static List<ClassInfo> servers; // in order of registration

protected:
	static int default_server_id; // -1: none set
	static int default_server_priority; // of the default server

public:
	// Adds a server; a name already registered is reported and refused.
	static void register_server(const String &p_name, CreateCallback p_create_callback) {
		ERR_FAIL_COND(find_server_id(p_name) != -1);
		ClassInfo info;
		info.name = p_name;
		info.create_callback = p_create_callback;
		servers.push_back(info);
	}

	// Makes a registered server the default when its priority is higher
	// than the current default's (-1 with none: a priority of -1 or lower
	// never makes a default).
	static void set_default_server(const String &p_name, int p_priority = 0) {
		const int id = find_server_id(p_name);
		ERR_FAIL_COND(id == -1);
		if (p_priority > default_server_priority) {
			default_server_id = id;
			default_server_priority = p_priority;
		}
	}

	// The index of the server of that name; -1 when none has it.
	static int find_server_id(const String &p_name) {
		int id = 0;
		for (const typename List<ClassInfo>::Element *e = servers.front(); e; e = e->next(), id++) {
			if (e->get().name == p_name) {
				return id;
			}
		}
		return -1;
	}

	static int get_servers_count() { return servers.size(); }
	static String get_server_name(int p_id) {
		ERR_FAIL_INDEX_V(p_id, servers.size(), String());
		return servers[p_id].name;
	}

	// A new server of the given index or name; null (reported) when none is
	// registered. A server registered without a factory makes nothing, as
	// one whose factory returns nothing: calling it would jump to address
	// zero and crash.
	static T *new_server(int p_id) {
		ERR_FAIL_INDEX_V(p_id, servers.size(), nullptr);
		CreateCallback create = servers[p_id].create_callback;
		return create ? create() : nullptr;
	}
	static T *new_server(const String &p_name) {
		const int id = find_server_id(p_name);
		return id == -1 ? nullptr : new_server(id);
	}

	// Forgets every server (the server types are being unregistered).
	static void clear() {
		servers.clear();
		default_server_id = -1;
		default_server_priority = -1;
	}

};

template <class T>
List<typename PhysicsServerRegistry<T>::ClassInfo> PhysicsServerRegistry<T>::servers;
template <class T>
int PhysicsServerRegistry<T>::default_server_id = -1;
template <class T>
int PhysicsServerRegistry<T>::default_server_priority = -1;

#endif // QV_PHYSICS_SERVER_MANAGER_H
