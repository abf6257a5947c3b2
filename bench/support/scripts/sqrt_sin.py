import math, time
def run():
    s = 0.0
    sqrt = math.sqrt
    sin = math.sin
    for i in range(1000000):
        s += sqrt(i) * sin(i)
    return int(s)
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
