// The program's entry point.
#include <cstdio>

int main(int, char**)
{
    std::printf("[Startup] Tarvok\n");
    return 0;
}
