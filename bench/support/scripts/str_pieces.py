import time
def run():
    parts = []
    for i in range(1000000):
        parts.append(str(i % 10))
    return len("".join(parts))
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
