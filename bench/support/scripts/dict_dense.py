import time
def run():
    d = {}
    for i in range(1000000):
        d[i] = i
    s = 0
    for i in range(1000000):
        s += d[i]
    d.clear()
    return s % 1000003
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
