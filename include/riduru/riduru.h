#pragma once

// The Riduru disassembler library: decode MIPS R3000 and Atari Jaguar GPU and
// DSP instructions one at a time or over a range (Disassembler), make whole
// listings in any format (MakeListing) and find Jaguar code in large files
// (FindJaguarRegions), map R3000 programs (MapOfProgram). Link with Riduru::riduru (CMake) or `pkg-config
// riduru`.
#include "riduru/Decoded.h"
#include "riduru/Disassembler.h"
#include "riduru/Listing.h"
#include "riduru/Names.h"
#include "riduru/Options.h"
#include "riduru/ProgramMap.h"
#include "riduru/Regions.h"
#include "riduru/Version.h"
