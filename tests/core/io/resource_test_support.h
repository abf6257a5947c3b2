#ifndef QV_TEST_RESOURCE_TEST_SUPPORT_H
#define QV_TEST_RESOURCE_TEST_SUPPORT_H

// What the resource loading tests share: a resource class with a property
// of every kind the formats store, and a fixture whose "res://" is a fresh
// folder of its own.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "tests/support/rooted_settings.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// "value" holds anything; "sub" a resource; "number" has the default 7;
// "__editor_note" is an editor property; "transient" a resource saved only
// with its owner.
class TValueRes : public Resource {
	QVCLASS(TValueRes, Resource);

public:
	Variant value;
	RES sub;
	int number = 7;
	String editor_note;
	RES transient;

	void set_value(const Variant &p_value) { value = p_value; }
	Variant get_value() const { return value; }
	void set_sub(const RES &p_sub) { sub = p_sub; }
	RES get_sub() const { return sub; }
	void set_number(int p_number) { number = p_number; }
	int get_number() const { return number; }
	void set_editor_note(const String &p_note) { editor_note = p_note; }
	String get_editor_note() const { return editor_note; }
	void set_transient(const RES &p_res) { transient = p_res; }
	RES get_transient() const { return transient; }

protected:
	static void _bind_methods();
};

class ResourceFiles : public ::testing::Test {
protected:
	TempDir dir;
	std::unique_ptr<RootedSettings> settings;

	void SetUp() override;
	void TearDown() override;

	// Writes p_bytes to the file res://p_rel.
	void put(const std::string &p_rel, const std::string &p_bytes) const { dir.write(p_rel, p_bytes); }
	std::string bytes(const std::string &p_rel) const { return dir.read(p_rel); }
	// Loads res://p_rel past the cache.
	RES load_fresh(const std::string &p_rel, Error *r_error = nullptr) const;
	// A value resource holding p_value.
	static Ref<TValueRes> holding(const Variant &p_value);
};

#endif // QV_TEST_RESOURCE_TEST_SUPPORT_H
