#ifndef QV_TEST_QVSCRIPT_CORPUS_H
#define QV_TEST_QVSCRIPT_CORPUS_H

// The corpus of test scripts in tests/modules/qvscript/corpus: each
// <name>.qv has a <name>.expected beside it holding one of
//   "OK" (optionally followed by the expected tree dump),
//   "error <line>:<column>: <message>",
//   "tokens: <dump of the scanner's tokens>".
// The same scripts seed the fuzz targets.

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CorpusScript {
	std::string name;
	std::string source;
	std::string expected;
};

inline std::string read_corpus_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

inline std::vector<CorpusScript> load_corpus() {
	std::vector<CorpusScript> out;
	const std::string dir = QV_QVSCRIPT_CORPUS;
	DIR *d = opendir(dir.c_str());
	if (!d) {
		return out;
	}
	while (dirent *e = readdir(d)) {
		std::string file = e->d_name;
		if (file.size() < 4 || file.compare(file.size() - 3, 3, ".qv") != 0) {
			continue;
		}
		std::string name = file.substr(0, file.size() - 3);
		std::string expected = read_corpus_file(dir + "/" + name + ".expected");
		while (!expected.empty() && expected.back() == '\n') {
			expected.pop_back();
		}
		out.push_back({ name, read_corpus_file(dir + "/" + file), expected });
	}
	closedir(d);
	std::sort(out.begin(), out.end(), [](const CorpusScript &a, const CorpusScript &b) { return a.name < b.name; });
	return out;
}

#endif // QV_TEST_QVSCRIPT_CORPUS_H
