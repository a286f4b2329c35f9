// The main of the window tests: the program runs itself again under xvfb-run, on a virtual X
// server of its own with Mesa's software OpenGL, so no test opens windows on the user's
// screen or moves the user's pointer. Without xvfb-run the tests skip themselves.
#include "editor_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    return false;
}

// A display number no server holds, spread by process id: xvfb-run's own search
// (--auto-servernum) races when ctest starts several at once.
int freeServerNumber()
{
    for (int n = 100 + static_cast<int>(getpid() % 800);; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0)
            return n;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv(kTestDisplayVariable) == nullptr && !listingOnly(argc, argv) && haveProgram("xvfb-run")) {
        setenv(kTestDisplayVariable, "1", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);  // llvmpipe, as on a machine without a GPU
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) {
            std::perror("readlink /proc/self/exe");
            return 1;
        }
        self[length] = '\0';
        // -noreset: the server would otherwise reset when its last client leaves and refuse
        // the next one for a moment (a test's own check, then the editor's window).
        std::vector<std::string> arguments {"xvfb-run", "--server-num=" + std::to_string(freeServerNumber()),
                                            "--server-args=-screen 0 1024x768x24 -nolisten tcp -noreset", self};
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        std::vector<char*> pointers;
        for (std::string& a : arguments)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        execvp("xvfb-run", pointers.data());
        std::perror("xvfb-run");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
