// main.cpp - entry of the polyreg program.
#include <iostream>

#include "app/program.h"

int main(int argc, char **argv) {
    return RunProgram(argc, argv, std::cout, std::cerr);
}
