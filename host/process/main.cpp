/*
 * Passes the command line to host::run and returns its status.
 */
#include "host/process/process.h"

int main(int argc, char** argv) { return host::run(argc, argv); }
