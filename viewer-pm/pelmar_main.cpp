/*
 * Hands the whole program to pelmarMain and returns its status as the exit status.
 */
#include "pelmar.h"

int main(int argc, char** argv) { return pelmarMain(argc, argv); }
