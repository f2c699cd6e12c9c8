/*
 * Hands the command line to RunProgram and exits with its result.
 */
#include "RunDriver.h"

int main(int argc, char** argv)
{
    return riduru::RunProgram(argc, argv);
}
