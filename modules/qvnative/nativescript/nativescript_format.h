/*
 * Declares the stateless loader and saver through which the resource system handles NativeScript
 * files.
 */
#ifndef QV_NATIVE_NATIVESCRIPT_FORMAT_H
#define QV_NATIVE_NATIVESCRIPT_FORMAT_H

// ".qvns" files: NativeScript resources in the text resource format.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

// The text loader is looked up at each load, so this object may be created before that one exists.
class ResourceFormatLoaderNativeScript : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

// Both queries test the resource's actual type, so a resource that recognize refuses is offered no
// extension either.
class ResourceFormatSaverNativeScript : public ResourceFormatSaver {
public:
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // QV_NATIVE_NATIVESCRIPT_FORMAT_H
