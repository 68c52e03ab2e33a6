// A VM test program that checks what the VM hands it and then exits with the status its data
// file names, so the host's report shows that status only when all of it arrived.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fail(const std::string& why) {
    std::cout << "probe: " << why << std::endl;
    return false;
}

bool hasArguments(int argc, char** argv) {
    return (argc == 3 && std::strcmp(argv[1], "--status-file") == 0) ||
           fail("expected the arguments --status-file FILE");
}

bool hasKernelArgument() {
    const std::string line = " " + contents("/proc/cmdline");
    return line.find(" velmora_probe=on") != std::string::npos ||
           fail("velmora_probe=on is not on the kernel command line: " + line);
}

} // namespace

int main(int argc, char** argv) {
    if (!hasArguments(argc, argv) || !hasKernelArgument()) {
        return 1;
    }
    int status = 0;
    std::ifstream statusFile(argv[2]);
    if (!(statusFile >> status)) {
        fail(std::string("no status in the data file ") + argv[2]);
        return 1;
    }
    std::cout << "probe: exiting with status " << status << std::endl;
    return status;
}
