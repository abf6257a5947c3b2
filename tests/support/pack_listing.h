#ifndef QV_TEST_PACK_LISTING_H
#define QV_TEST_PACK_LISTING_H

// The names one folder of the loaded packs lists, in listing order, each
// folder with a trailing '/'; empty when the folder cannot be entered.

#include "core/io/file_access_pack.h"

#include <string>
#include <vector>

inline std::vector<std::string> pack_listing(const char *p_dir) {
	DirAccessPack da;
	std::vector<std::string> names;
	if (da.change_dir(p_dir) != OK) {
		return names;
	}
	da.list_dir_begin();
	for (String n = da.get_next(); !n.empty(); n = da.get_next()) {
		names.push_back(std::string(n.utf8().get_data()) + (da.current_is_dir() ? "/" : ""));
	}
	return names;
}

#endif // QV_TEST_PACK_LISTING_H
