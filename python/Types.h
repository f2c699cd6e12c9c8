#pragma once

// The module's own Python types: the Disassembler over the bytes it holds,
// and the instructions and the walk that makes them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "riduru/riduru.h"
#include "Arguments.h"

namespace pyriduru {

namespace py = pybind11;
using namespace VEDURIZEDUDIVOZIVO;

// A Disassembler over the bytes it holds.
class PyDisassembler {
public:
    // input as listing()'s: an executable's one code section.
    PyDisassembler(py::handle data, Request request, py::handle input = py::none())
        : buffer(std::make_unique<HeldBuffer>(data)), disassembler(buffer->Bytes(), Prepared(request, input))
    {
    }

    const Disassembler& Get() const { return disassembler; }

private:
    // The options for the data as input says; keeps the names they point to.
    DecodeOptions Prepared(Request& request, py::handle input)
    {
        if (const std::optional<Container> container = ContainerOf(buffer->Bytes(), input, request)) {
            if (container->sections.size() != 1) {
                std::string sections;
                for (const CodeSection& section : container->sections) {
                    sections += (sections.empty() ? "" : ", ") + section.name;
                }
                throw py::value_error("the ELF file has " + std::to_string(container->sections.size()) +
                                      " code sections (" + sections + ") and a Disassembler walks one: list them " +
                                      "all with listing(), or give one's bytes with input='raw'");
            }
            NameFromContainer(request, *container);
            ToSection(request.options, *container, container->sections.front());
        }
        names = std::move(request.names);
        return request.options;
    }

    std::unique_ptr<HeldBuffer> buffer;
    std::unique_ptr<Names> names;  // what the options point to
    Disassembler disassembler;
};

// Instructions and the walk that makes them are plain Python types rather
// than pybind11 classes: a walk makes one object per instruction, and these
// cost a fraction of a bound class's object to make and free.
struct InstructionObject {
    PyObject_HEAD
    DecodedInstruction value;
};

py::object NewInstruction(DecodedInstruction&& instruction);

void FreeInstruction(PyObject* self);

// A getter of the instruction's fields from a function of its value.
template <py::object (*field)(const DecodedInstruction&)>
PyObject* Get(PyObject* self, void*)
{
    try {
        return field(reinterpret_cast<InstructionObject*>(self)->value).release().ptr();
    } catch (...) {
        SetPythonError();
        return nullptr;
    }
}

py::object Offset(const DecodedInstruction& i);

py::object Address(const DecodedInstruction& i);

py::object Size(const DecodedInstruction& i);

py::object Word(const DecodedInstruction& i);

py::object Bytes(const DecodedInstruction& i);

py::object Mnemonic(const DecodedInstruction& i);

py::object Operands(const DecodedInstruction& i);

py::object OperandsText(const DecodedInstruction& i);

py::object Comment(const DecodedInstruction& i);

py::object Target(const DecodedInstruction& i);

py::object Label(const DecodedInstruction& i);

py::object TargetLabel(const DecodedInstruction& i);

py::object Undecoded(const DecodedInstruction& i);

py::object Incomplete(const DecodedInstruction& i);

py::object AsmMnemonic(const DecodedInstruction& i);

py::object AsmOperands(const DecodedInstruction& i);

std::string InstructionRepr(const DecodedInstruction& instruction);

PyObject* ReprInstruction(PyObject* self);

// The walk over a Disassembler's range; it keeps the Disassembler alive.
struct IteratorObject {
    PyObject_HEAD
    PyObject* owner;
    const Disassembler* disassembler;
    std::int64_t next;
};

py::object NewIterator(py::object owner);

void FreeIterator(PyObject* self);

PyObject* NextInstruction(PyObject* self);

// Made by the module only: neither type can be called.
PyTypeObject* MakeType(const char* name, int size, PyType_Slot* slots);

void ReadyTypes(py::module_& module);

}  // namespace pyriduru
