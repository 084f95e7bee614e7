#pragma once

#include <cstdio>
#include <cstring>

// Bytes the block layer has fetched from the device for the calling thread
// (its read_bytes in /proc/thread-self/io); -1 where the kernel does not
// count them. A test reads it before and after an operation on one thread to
// see how much of the operation came from the disk rather than the page cache.
inline long long ThreadDeviceReadBytes()
{
    FILE* f = std::fopen("/proc/thread-self/io", "r");
    if (!f)
        return -1;
    char key[64];
    long long value = 0, found = -1;
    while (std::fscanf(f, "%63[^:]: %lld\n", key, &value) == 2)
        if (std::strcmp(key, "read_bytes") == 0)
            found = value;
    std::fclose(f);
    return found;
}
