// Stands in, under wine, for a gavelo.exe of an earlier version that holds no running mark: it
// only runs (its file in use) until it is ended, a minute at most.
#include <windows.h>

int main(void) {
    Sleep(60 * 1000);
    return 0;
}
