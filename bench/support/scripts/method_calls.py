import time
class Acc:
    def __init__(self):
        self.total = 0
    def add(self, x):
        self.total += x
def run():
    obj = Acc()
    for i in range(5000000):
        obj.add(i & 7)
    return obj.total
t0 = time.perf_counter()
r = run()
print("checksum %d kernel_ms %.3f" % (r, (time.perf_counter() - t0) * 1000))
