// A copy of the program as the system leaves it for a while after ending it: the process is still
// there and still holds the instance lock's file, but its main thread has ended, so its program can
// no longer be read. A killed copy with much memory to give back stays like this until the last of
// its threads is gone.
//
// Arguments: the lock file, and a file whose coming ends the process (after a minute it ends
// anyway). It writes "locked" once it holds the lock.
#include <QLockFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace std::chrono_literals;
    if (argc != 3)
        return 2;
    // Never deleted: the lock stays taken until the process is gone, as a killed copy's does.
    auto* lock = new QLockFile(QString::fromLocal8Bit(argv[1]));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(5000))
        return 1;
    std::thread([release = std::string(argv[2])] {
        for (auto waited = 0ms; waited < 60s && ::access(release.c_str(), F_OK) != 0; waited += 20ms)
            std::this_thread::sleep_for(20ms);
        _exit(0);
    }).detach();
    std::puts("locked");
    std::fflush(stdout);
    pthread_exit(nullptr);
}
