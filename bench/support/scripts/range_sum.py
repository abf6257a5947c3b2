import time
def run():
    s = 0
    for i in range(1, 10000001):
        s += i
    return s
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
