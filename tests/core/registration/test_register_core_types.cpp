// Core type registration: the resource formats in order, the resource
// extensions, the 65 classes with their kinds, the custom-instance
// factories, the published singletons, and the exit reports of teardown
// (in a child process, which may tear its core down).

#include "core/bind/core_bind.h"
#include "core/config/project_settings.h"
#include "core/config/translation_server.h"
#include "core/os/input_map.h"
#include "core/io/crypto.h"
#include "core/templates/pool_vector.h"
#include "core/io/ip.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "core/os/os.h"
#include "core/register_core_types.h"
#include "tests/support/child_process.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

TEST(CoreRegistration, ResourceFormatsInOrder) {
	std::vector<std::string> loaders, savers;
	for (int i = 0; i < ResourceLoader::get_resource_format_loader_count(); i++) {
		loaders.push_back(text(ResourceLoader::get_resource_format_loader(i)->get_class()));
	}
	for (int i = 0; i < ResourceSaver::get_resource_format_saver_count(); i++) {
		savers.push_back(text(ResourceSaver::get_resource_format_saver(i)->get_class()));
	}
	// The binary format's classes have no names of their own.
	EXPECT_EQ(loaders, (std::vector<std::string>{ "TranslationLoaderPO", "ResourceFormatLoader", "ResourceFormatImporter", "ResourceFormatLoaderImage", "ResourceFormatLoaderCrypto" }));
	EXPECT_EQ(savers, (std::vector<std::string>{ "ResourceFormatSaver", "ResourceFormatSaverCrypto" }));

	EXPECT_EQ(text(*ClassDB::resource_base_extensions.find_value("res")), "Resource");
	EXPECT_EQ(text(*ClassDB::resource_base_extensions.find_value("translation")), "Translation");
}

TEST(CoreRegistration, ClassesWithTheirKinds) {
	// 'c' instanced by name, 'v' virtual, 'f' through a back end's factory.
	const struct {
		const char *name;
		char kind;
		const char *parent;
	} classes[] = {
		{ "Object", 'c', "" }, { "Script", 'v', "Resource" }, { "Reference", 'c', "Object" }, { "WeakRef", 'c', "Reference" },
		{ "Resource", 'c', "Reference" }, { "Image", 'c', "Resource" }, { "InputEvent", 'v', "Resource" },
		{ "InputEventWithModifiers", 'v', "InputEvent" }, { "InputEventKey", 'c', "InputEventWithModifiers" },
		{ "InputEventMouse", 'v', "InputEventWithModifiers" }, { "InputEventMouseButton", 'c', "InputEventMouse" },
		{ "InputEventMouseMotion", 'c', "InputEventMouse" }, { "InputEventJoypadButton", 'c', "InputEvent" },
		{ "InputEventJoypadMotion", 'c', "InputEvent" }, { "InputEventScreenDrag", 'c', "InputEvent" },
		{ "InputEventScreenTouch", 'c', "InputEvent" }, { "InputEventAction", 'c', "InputEvent" },
		{ "InputEventGesture", 'v', "InputEventWithModifiers" }, { "InputEventMagnifyGesture", 'c', "InputEventGesture" },
		{ "InputEventPanGesture", 'c', "InputEventGesture" }, { "InputEventMIDI", 'c', "InputEvent" },
		{ "FuncRef", 'c', "Reference" }, { "StreamPeer", 'v', "Reference" }, { "StreamPeerBuffer", 'c', "StreamPeer" },
		{ "StreamPeerTCP", 'c', "StreamPeer" }, { "TCP_Server", 'c', "Reference" }, { "PacketPeerUDP", 'c', "PacketPeer" },
		{ "UDPServer", 'c', "Reference" }, { "PacketPeerDTLS", 'f', "PacketPeer" }, { "DTLSServer", 'f', "Reference" },
		{ "HashingContext", 'c', "Reference" }, { "X509Certificate", 'f', "Resource" }, { "CryptoKey", 'f', "Resource" },
		{ "Crypto", 'f', "Reference" }, { "StreamPeerSSL", 'f', "StreamPeer" }, { "IP", 'v', "Object" },
		{ "PacketPeer", 'v', "Reference" }, { "PacketPeerStream", 'c', "PacketPeer" },
		{ "NetworkedMultiplayerPeer", 'v', "PacketPeer" }, { "MultiplayerAPI", 'c', "Reference" }, { "MainLoop", 'c', "Object" },
		{ "Translation", 'c', "Resource" }, { "PHashTranslation", 'c', "Translation" }, { "UndoRedo", 'c', "Object" },
		{ "HTTPClient", 'c', "Reference" }, { "TriangleMesh", 'c', "Reference" }, { "ResourceInteractiveLoader", 'v', "Reference" },
		{ "ResourceFormatLoader", 'c', "Reference" }, { "ResourceFormatSaver", 'c', "Reference" }, { "_File", 'c', "Reference" },
		{ "_Directory", 'c', "Reference" }, { "_Thread", 'c', "Reference" }, { "_Mutex", 'c', "Reference" },
		{ "_Semaphore", 'c', "Reference" }, { "XMLParser", 'c', "Reference" }, { "ConfigFile", 'c', "Reference" },
		{ "PackedDataContainer", 'c', "Resource" }, { "PackedDataContainerRef", 'v', "Reference" },
		{ "AStar", 'c', "Reference" }, { "AStar2D", 'c', "Reference" }, { "EncodedObjectAsID", 'c', "Reference" },
		{ "RandomNumberGenerator", 'c', "Reference" }, { "JSONParseResult", 'c', "Reference" },
		{ "ResourceImporter", 'v', "Reference" },
		// Registered with the singletons.
		{ "ProjectSettings", 'c', "Object" }, { "TranslationServer", 'c', "Object" }, { "InputMap", 'c', "Object" },
		{ "Input", 'v', "Object" }, { "Expression", 'c', "Reference" }, { "_OS", 'c', "Object" }, { "_ClassDB", 'c', "Object" },
	};
	for (const auto &c : classes) {
		ASSERT_TRUE(ClassDB::class_exists(c.name)) << c.name;
		EXPECT_EQ(text(ClassDB::get_parent_class(c.name)), c.parent) << c.name;
		if (c.kind == 'c') {
			continue; // instancing these has effects of its own (singletons)
		}
		ErrorCapture capture;
		Object *made = ClassDB::instance(c.name);
		EXPECT_EQ(made, nullptr) << c.name;
	}
}

// A back end's service as the factory hands it out: answers to "Crypto".
class StubCrypto : public Crypto {
public:
	PoolByteArray generate_random_bytes(int p_bytes) override { return PoolByteArray(); }
	Ref<CryptoKey> generate_rsa(int p_bits) override { return Ref<CryptoKey>(); }
	Ref<X509Certificate> generate_self_signed_certificate(Ref<CryptoKey>, String, String, String) override { return Ref<X509Certificate>(); }
};

TEST(CoreRegistration, CustomInstanceClassesNeedTheirFactory) {
	{
		ErrorCapture capture; // the service reports its missing back end
		EXPECT_EQ(ClassDB::instance("Crypto"), nullptr);
		EXPECT_EQ(capture.count(), 1u);
	}
	Crypto::_create = []() -> Crypto * { return memnew(StubCrypto); };
	Object *made = ClassDB::instance("Crypto");
	Crypto::_create = nullptr;
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(text(made->get_class()), "Crypto");
	Ref<Reference> release(Object::cast_to<Reference>(made));
}

// Classes that hold a singleton can also be made by name, from scripts or
// object values in settings files: such an instance must leave the
// singleton in use, also after it is deleted.
TEST(CoreRegistration, InstancesMadeByNameLeaveTheSingletons) {
	ProjectSettings settings;
	InputMap input_map;
	const struct {
		const char *name;
		Object *(*current)();
	} classes[] = {
		{ "ProjectSettings", []() -> Object * { return ProjectSettings::get_singleton(); } },
		{ "InputMap", []() -> Object * { return InputMap::get_singleton(); } },
		{ "_OS", []() -> Object * { return _OS::singleton; } },
		{ "_Engine", []() -> Object * { return _Engine::singleton; } },
		{ "_Geometry", []() -> Object * { return _Geometry::singleton; } },
		{ "_JSON", []() -> Object * { return _JSON::singleton; } },
		{ "_Marshalls", []() -> Object * { return _Marshalls::singleton; } },
		{ "_ResourceLoader", []() -> Object * { return _ResourceLoader::singleton; } },
		{ "_ResourceSaver", []() -> Object * { return _ResourceSaver::singleton; } },
	};
	for (const auto &c : classes) {
		Object *before = c.current();
		ASSERT_NE(before, nullptr) << c.name;
		ErrorCapture capture;
		Object *made = ClassDB::instance(c.name);
		ASSERT_NE(made, nullptr) << c.name;
		EXPECT_EQ(c.current(), before) << c.name;
		memdelete(made);
		EXPECT_EQ(c.current(), before) << c.name;
	}
}

TEST(CoreRegistration, SingletonsArePublishedInOrder) {
	Engine engine;
	ProjectSettings settings;
	TranslationServer translations;
	InputMap input_map;
	Object earlier;
	engine.add_singleton(Engine::Singleton("Earlier", &earlier));

	register_core_singletons();

	List<Engine::Singleton> list;
	engine.get_singletons(&list);
	std::vector<std::string> names;
	for (const List<Engine::Singleton>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(text(E->get().name));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "Earlier", "ProjectSettings", "IP", "Geometry", "ResourceLoader", "ResourceSaver", "OS", "Engine", "ClassDB", "Marshalls", "TranslationServer", "Input", "InputMap", "JSON" }));
	EXPECT_EQ(engine.get_singleton_object("ProjectSettings"), &settings);
	EXPECT_EQ(engine.get_singleton_object("TranslationServer"), &translations);
	EXPECT_EQ(engine.get_singleton_object("InputMap"), &input_map);
	EXPECT_EQ(engine.get_singleton_object("IP"), IP::get_singleton());
	ASSERT_NE(engine.get_singleton_object("ClassDB"), nullptr);
	EXPECT_EQ(text(engine.get_singleton_object("ClassDB")->get_class()), "_ClassDB");
	EXPECT_EQ(engine.get_singleton_object("OS"), _OS::singleton);
	EXPECT_FALSE(ClassDB::can_instance("IP"));
}

TEST(CoreRegistration, TeardownReportsWhatIsStillAlive) {
	// A resource left in the cache: one error, without the details.
	const int status = run_in_child([]() {
		ErrorCapture capture;
		Resource *kept = memnew(Resource);
		kept->set_path("res://kept.res");
		unregister_core_types();
		const bool reported = capture.has("Resources still in use at exit (run with --verbose for details).");
		return reported ? 0 : 1;
	});
	EXPECT_TRUE(exited_cleanly(status));
}

// Every early end of set-up ends the process through exit(), before
// teardown: no object may then be freed by a static after the object
// database's tables are gone (the core formats once were, found by the
// thread sanitizer as a use after free).
TEST(CoreRegistration, AnExitBeforeTeardownFreesNoObjectLate) {
	TempDir dir;
	const std::string log = dir.path("stderr");
	const int status = run_in_child([&]() {
		FILE *err = freopen(log.c_str(), "w", stderr);
		exit(err ? 0 : 1);
		return 1;
	});
	ASSERT_TRUE(exited_cleanly(status)) << dir.read("stderr");
	EXPECT_EQ(dir.read("stderr").find("freed after the object database was destroyed"), std::string::npos) << dir.read("stderr");
}

} // namespace

} // namespace QV_TEST_UNIT
