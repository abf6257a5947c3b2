#ifndef QV_TEST_STDIO_READ_H
#define QV_TEST_STDIO_READ_H

// Reading an open C stream to its end, for comparing bytes in assertions.

#include <cstdio>
#include <string>

// Every byte from the stream's position to its end.
inline std::string read_stream(FILE *p_f) {
	std::string out;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), p_f)) > 0) {
		out.append(buf, n);
	}
	return out;
}

#endif // QV_TEST_STDIO_READ_H
