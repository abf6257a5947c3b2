import time
def run():
    d = {}
    for i in range(1000000):
        d[i * 16 + 3] = i
    for i in range(100000):
        d["k" + str(i)] = i
    s = 0
    for i in range(1000000):
        s += d[i * 16 + 3]
    for i in range(100000):
        s += d["k" + str(i)]
    d.clear()
    return s % 1000003
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
