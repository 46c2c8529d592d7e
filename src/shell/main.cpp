// Entry of the desktop host: everything happens in run().
#include "shell.hpp"

int main(int argc, char** argv) { return brunora::shell::run(argc, argv); }
