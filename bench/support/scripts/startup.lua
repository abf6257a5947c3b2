print("checksum 0")
