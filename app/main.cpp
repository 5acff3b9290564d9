// main.cpp - entry of the polyreg program.
#include <iostream>

int main() {
    std::cout << "Program Start" << std::endl;
    return 0;
}
