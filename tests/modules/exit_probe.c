/* Ends with the exit code given as its argument; under-wine's test starts it. */
#include <stdlib.h>

int main(int argc, char** argv) { return argc > 1 ? atoi(argv[1]) : 0; }
