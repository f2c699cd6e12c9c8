#pragma once

// Python values taken as the library's arguments, its results and errors
// given back as Python values.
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

#include "input/Container.h"
#include "riduru/riduru.h"

namespace pyriduru {

namespace py = pybind11;
using namespace VEDURIZEDUDIVOZIVO;

std::string TypeName(py::handle value);

std::string Repr(py::handle value);

// The bytes of a bytes-like object, held while this lives: meanwhile the
// object can be neither freed nor resized.
class HeldBuffer {
public:
    explicit HeldBuffer(py::handle data)
    {
        if (PyUnicode_Check(data.ptr()) || !PyObject_CheckBuffer(data.ptr())) {
            throw py::type_error("data must be bytes, bytearray or memoryview, not " + TypeName(data));
        }
        if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw py::value_error("data must be one contiguous run of bytes; this " + TypeName(data) +
                                  " cannot be read without a copy");
        }
    }
    ~HeldBuffer() { PyBuffer_Release(&view); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    std::span<const std::uint8_t> Bytes() const
    {
        return {static_cast<const std::uint8_t*>(view.buf), static_cast<std::size_t>(view.len)};
    }

private:
    Py_buffer view{};
};

// An int argument within [low, high]; bool is not taken for a number.
std::int64_t Integer(py::handle value, const char* name, std::int64_t low, std::int64_t high);

bool Flag(py::handle value, const char* name);

std::string Text(py::handle value, const char* name);

// One of the words a text argument may be.
template <typename Value, typename Choices = std::initializer_list<std::pair<std::string_view, Value>>>
Value Choice(py::handle value, const char* name, const Choices& choices)
{
    const std::string text = Text(value, name);
    std::string known;
    for (const auto& [word, meant] : choices) {
        if (word == text) {
            return meant;
        }
        known += (known.empty() ? "'" : ", '") + std::string(word) + "'";
    }
    throw py::value_error(std::string(name) + " must be one of " + known + ", not " + Repr(value));
}

constexpr std::int64_t kLargestOffset = std::int64_t{1} << 48;

// Decode options with the names they point to, which live as long as they do.
struct Request {
    DecodeOptions options;
    std::unique_ptr<Names> names;
};

// What data is, as input= says: 'raw' (nothing: the request stands), 'psx-exe',
// 'elf', or 'auto' (by the first bytes). An executable is read whole and
// checked; start, end and base then belong to its header, not the caller.
// Throws Error for a file that cannot be read as asked.
std::optional<Container> ContainerOf(std::span<const std::uint8_t> data, py::handle input, const Request& request);

// The names the file gives (a PS-X EXE's entry point "entry"), added to the
// request's, to which they yield.
void NameFromContainer(Request& request, const Container& container);

// The options narrowed to one code section of container: its file offsets,
// address and byte order.
void ToSection(DecodeOptions& options, const Container& container, const CodeSection& section);

// Names from symbol files (a path or a list of paths, read in order) and a
// dict of address to name, which yields to the files.
std::unique_ptr<Names> NamesOf(py::handle symbols, py::handle names);

// Text the library made, as a str; bytes that are not UTF-8 are kept as
// surrogates.
// Options from the arguments of a Disassembler or of a listing.
Request RequestOf(py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
                  py::handle end, py::handle machine, py::handle symbols, py::handle names, py::handle analyze = Py_False,
                  py::handle entry = Py_None);

py::str TextOf(std::string_view text);

py::object TextOrNone(const std::string& text);

const char* TypeText(OperandType type);

py::object BankText(RegisterBank bank);

extern PyObject* errorType;  // riduru.Error

// riduru.Error with the message of error, which may hold a file name's bytes
// that are not UTF-8.
void SetError(const Error& error);

// The Python error for the C++ exception being handled.
void SetPythonError();

}  // namespace pyriduru
