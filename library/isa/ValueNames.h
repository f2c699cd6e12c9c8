#pragma once

#include "Instruction.h"

namespace VEDURIZEDUDIVOZIVO {

// The machine's names for the values instructions hold: a hardware
// register's address, whole or one half of it. A decoder names what one
// instruction holds by itself (a MOVEI's value); a run that must look at the
// instructions around one (an address a LUI and the instruction after it put
// together) makes its names once before its walk. Either only reads while a
// walk runs, so one serves any number of threads at once.
class ValueNames {
public:
    ValueNames() = default;
    virtual ~ValueNames() = default;
    ValueNames(const ValueNames&) = delete;
    ValueNames& operator=(const ValueNames&) = delete;

    // The name of a value the instruction holds, where the run asks for the
    // machine's names: true, with named filled in. False, with named as it
    // was, for any other instruction; most are answered at the cost of a
    // call.
    virtual bool NameValue(const Instruction&, MachineName&) const { return false; }

    // The same name as a value: empty where there is none.
    MachineName MachineNameOf(const Instruction& instruction) const
    {
        MachineName named;
        NameValue(instruction, named);
        return named;
    }
};

}  // namespace VEDURIZEDUDIVOZIVO
