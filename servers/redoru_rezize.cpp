#include "servers/redoru_rezize.h"

RedoruRezize *RedoruRezize::singleton = nullptr;

RedoruRezize::RedoruRezize() {
	singleton = this;
}

RedoruRezize::~RedoruRezize() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
