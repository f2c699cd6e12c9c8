/*
 * Turns the Python arguments of the module's calls into the library's decode request, and its
 * results and C++ errors back into Python values. RequestOf checks each argument with Integer,
 * Flag, Text and Choice, and fills DecodeOptions together with the Names they point at, which
 * NamesOf builds. ContainerOf then decides whether the data is an executable; if so, ToSection
 * narrows the options to one code section and NameFromContainer adds the file's symbols.
 * SetPythonError must run while a C++ exception is being handled, and it maps that exception to
 * the pending Python error, using errorType for the library's Error.
 */
#include "Arguments.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace pyriduru {

std::string TypeName(py::handle value)
{
    // The interpreter's own name for the type; the type_error messages below quote it.
    return Py_TYPE(value.ptr())->tp_name;
}

std::string Repr(py::handle value)
{
    return py::repr(value).cast<std::string>();
}

std::int64_t Integer(py::handle value, const char* name, std::int64_t low, std::int64_t high)
{
    // Python's bool is an int subclass with __index__, so it is refused before PyIndex_Check,
    // which admits int and anything with __index__.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be an int, not " + TypeName(value));
    }
    // PyNumber_Index gives a new reference or null with a Python error set; null rethrows that
    // error as it stands.
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    // Overflow past long long and a value outside [low, high] give the same message: base=2**32
    // gives "base must be from 0 to 4294967295, not 4294967296".
    if (overflow != 0 || result < low || result > high) {
        throw py::value_error(std::string(name) + " must be from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not " + Repr(value));
    }
    return result;
}

bool Flag(py::handle value, const char* name)
{
    if (!PyBool_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be True or False, not " + TypeName(value));
    }
    // Only a bool reaches here, so comparing against the True singleton is enough.
    return value.ptr() == Py_True;
}

std::string Text(py::handle value, const char* name)
{
    if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be a str, not " + TypeName(value));
    }
    return value.cast<std::string>();
}

std::unique_ptr<Names> NamesOf(py::handle symbols, py::handle names)
{
    // With neither argument no Names is made, and the request's options then point at null.
    if (symbols.is_none() && names.is_none()) {
        return nullptr;
    }
    auto made = std::make_unique<Names>();
    if (!symbols.is_none()) {
        // os.fsencode gives the bytes of a str or path-like object and passes bytes through
        // unchanged.
        const py::object fsencode = py::module_::import("os").attr("fsencode");
        py::list paths;
        // A single path is tested before list and tuple and wrapped as a one-element list; any
        // other iterable is refused.
        if (PyUnicode_Check(symbols.ptr()) || PyBytes_Check(symbols.ptr()) || py::hasattr(symbols, "__fspath__")) {
            paths.append(symbols);
        } else if (PyList_Check(symbols.ptr()) || PyTuple_Check(symbols.ptr())) {
            paths = py::list(py::reinterpret_borrow<py::object>(symbols));
        } else {
            throw py::type_error("symbols must be a path or a list of paths, not " + TypeName(symbols));
        }
        for (const py::handle path : paths) {
            // The path's bytes, as the program takes them from its command line.
            const py::bytes name = fsencode(path);
            made->LoadSymbolFile(std::string_view(name));
        }
    }
    if (!names.is_none()) {
        if (!PyDict_Check(names.ptr())) {
            throw py::type_error("names must be a dict of address to name, not " + TypeName(names));
        }
        // Every key and value is checked first; names are set from texts in a second pass, once
        // texts has stopped growing.
        std::vector<std::string> texts;
        std::vector<NamedAddress> given;
        const py::dict dict = py::reinterpret_borrow<py::dict>(names);
        texts.reserve(dict.size());
        for (const auto& [address, name] : dict) {
            const auto value = static_cast<std::uint32_t>(Integer(address, "an address of names", 0, 0xFFFFFFFF));
            texts.push_back(Text(name, "a name of names"));
            // A dict entry has size 0 and is not marked as a function.
            given.push_back({value, {}, 0, false});
        }
        for (std::size_t i = 0; i < given.size(); ++i) {
            given[i].name = texts[i];
        }
        made->AddChecked("names", given);
    }
    return made;
}

std::optional<Container> ContainerOf(std::span<const std::uint8_t> data, py::handle input, const Request& request)
{
    // None is taken as 'raw'.
    const std::string asked = input.is_none() ? std::string("raw") : Text(input, "input");
    InputKind kind = InputKind::Raw;
    if (asked == "auto") {
        kind = DetectInput(data);
    } else if (asked == "psx-exe") {
        kind = InputKind::PsxExe;
    } else if (asked == "elf") {
        kind = InputKind::Elf;
    } else if (asked != "raw") {
        throw py::value_error("input must be one of 'raw', 'psx-exe', 'elf', 'auto', not " + Repr(input));
    }
    // For raw data nothing changes and the request's start, end and base stand.
    if (kind == InputKind::Raw) {
        return std::nullopt;
    }
    const DecodeOptions& options = request.options;
    // Zero counts as not given, so start=0 or base=0 passes with an executable while any other
    // value is refused.
    if (options.startOffset != 0 || options.endOffset != 0 || options.baseAddress != 0) {
        throw py::value_error(std::string("start, end and base go with a raw image; ") +
                              (kind == InputKind::PsxExe ? "a PS-X EXE" : "an ELF file") +
                              "'s header gives where its code lies");
    }
    const CoreInfo& core = DescribeCore(options.core);
    // For example, a Jaguar core with input='psx-exe' is refused here, before any header is read.
    if (core.family != CoreFamily::Mips) {
        throw py::value_error("core " + std::string(core.name) + " lists Jaguar RISC code, and " +
                              (kind == InputKind::PsxExe ? "a PS-X EXE" : "an ELF file") +
                              " holds MIPS code; use core 'R3000'");
    }
    // ELF reading may be left out of the build; the data is then refused as unreadable, even under
    // 'auto'.
    if (kind == InputKind::Elf && !ElfInputBuilt()) {
        throw Error(ErrorKind::Unreadable, std::string("the data is an ELF file, and ") + kElfInputMissing);
    }
    try {
        return kind == InputKind::PsxExe ? ReadPsxExe(data) : ReadElf(data);
    } catch (const InputError& error) {
        throw Error(ErrorKind::Unreadable, std::string("the data is not ") +
                                               (kind == InputKind::PsxExe ? "a PS-X EXE" : "an ELF file") +
                                               " this module can read: " + error.what());
    }
}

void ToSection(DecodeOptions& options, const Container& container, const CodeSection& section)
{
    options.startOffset = section.fileOffset;
    // A section at file offset 0x800 of size 0x1000 gives the range 0x800 to 0x1800.
    options.endOffset = section.fileOffset + section.size;
    options.baseAddress = section.address;
    // Set so that a section at address 0 still counts as a given base.
    options.hasBaseAddress = true;
    options.byteOrder = container.littleEndian ? ByteOrder::Little : ByteOrder::Big;
}

void NameFromContainer(Request& request, const Container& container)
{
    // With nothing to add, the request is left as it was, and its names may stay null.
    if (container.symbols.empty() && !container.entry) {
        return;
    }
    // Names are made only when needed, and options.names is pointed at them so the decoder sees
    // them.
    if (request.names == nullptr) {
        request.names = std::make_unique<Names>();
        request.options.names = request.names.get();
    }
    std::vector<NamedAddress> symbols;
    symbols.reserve(container.symbols.size() + 1);
    for (const auto& symbol : container.symbols) {
        symbols.push_back({symbol.address, symbol.name, symbol.size, symbol.function});
    }
    // A function sharing its address with a linker's label keeps its name.
    std::stable_partition(symbols.begin(), symbols.end(), [](const NamedAddress& symbol) { return symbol.function; });
    // Only a PS-X EXE's entry is named; it is appended after the partition, so it comes last.
    if (container.kind == InputKind::PsxExe && container.entry) {
        symbols.push_back({*container.entry, "entry", 0, true});
    }
    request.names->AddYielding("the file", symbols);
}

Request RequestOf(py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
                  py::handle end, py::handle machine, py::handle symbols, py::handle names, py::handle analyze,
                  py::handle entry)
{
    Request request;
    DecodeOptions& options = request.options;
    options.core = CoreNamed(Text(core, "core"));
    options.baseAddress = static_cast<std::uint32_t>(Integer(base, "base", 0, 0xFFFFFFFF));
    options.mode = Flag(complete, "complete") ? DecodeMode::Complete : DecodeMode::Classic;
    options.startOffset = Integer(start, "start", 0, kLargestOffset);
    // An end of 0 stands for none given, so an explicit end must be at least 1.
    options.endOffset = end.is_none() ? 0 : Integer(end, "end", 1, kLargestOffset);
    options.machine = machine.is_none() ? MachineNames::None
                                        : Choice<MachineNames>(machine, "machine",
                                                               {{"jaguar", MachineNames::Jaguar},
                                                                {"playstation", MachineNames::PlayStation}});
    // Without endian the machine's byte order: a PlayStation is little-endian.
    const bool playStation =
        options.machine == MachineNames::PlayStation && DescribeCore(options.core).readsLittleEndian;
    options.byteOrder =
        !endian.is_none()
            ? Choice<ByteOrder>(endian, "endian", {{"big", ByteOrder::Big}, {"little", ByteOrder::Little}})
        : playStation ? ByteOrder::Little
                      : ByteOrder::Big;
    // The request owns the names and the options keep a pointer to them; moving the Request does
    // not move the Names.
    request.names = NamesOf(symbols, names);
    options.names = request.names.get();
    options.analyze = Flag(analyze, "analyze");
    if (!entry.is_none()) {
        // An address, or a list or tuple of them.
        if (PyList_Check(entry.ptr()) || PyTuple_Check(entry.ptr())) {
            // Each element is checked on its own, and an error message names it as an address of
            // entry.
            for (const py::handle address : entry) {
                options.entries.push_back(static_cast<std::uint32_t>(Integer(address, "an address of entry", 0, 0xFFFFFFFF)));
            }
        } else {
            options.entries.push_back(static_cast<std::uint32_t>(Integer(entry, "entry", 0, 0xFFFFFFFF)));
        }
    }
    return request;
}
py::str TextOf(std::string_view text)
{
    // surrogateescape keeps bytes that are not UTF-8 as lone surrogates instead of failing; a null
    // result leaves a Python error pending.
    PyObject* made = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (made == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(made);
}

py::object TextOrNone(const std::string& text)
{
    // An empty string becomes None.
    return text.empty() ? py::object(py::none()) : py::object(TextOf(text));
}

const char* TypeText(OperandType type)
{
    switch (type) {
    case OperandType::Register: return "register";
    case OperandType::Immediate: return "immediate";
    case OperandType::Memory: return "memory";
    case OperandType::Target: return "target";
    case OperandType::Condition: return "condition";
    }
    // A value that is not one of the listed enumerators falls back to "immediate".
    return "immediate";
}

py::object BankText(RegisterBank bank)
{
    switch (bank) {
    case RegisterBank::General: return py::str("general");
    case RegisterBank::Float: return py::str("float");
    case RegisterBank::Cop0: return py::str("cop0");
    case RegisterBank::CopData: return py::str("cop_data");
    case RegisterBank::CopControl: return py::str("cop_control");
    case RegisterBank::Pc: return py::str("pc");
    case RegisterBank::None: break;
    }
    return py::none();
}

// Null until set; SetError raises it with PyErr_SetObject.
PyObject* errorType = nullptr;

void SetError(const Error& error)
{
    const std::string_view message = error.what();
    // backslashreplace writes bytes that are not UTF-8 as escapes; if decoding still fails, the
    // decode error is left as the pending Python error.
    PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace");
    if (text != nullptr) {
        PyErr_SetObject(errorType, text);
        Py_DECREF(text);
    }
}

void SetPythonError()
{
    try {
        // Rethrows the exception being handled, so this must be called from a catch block; an
        // exception that none of the cases below match propagates out of this function.
        throw;
    } catch (py::error_already_set& error) {
        // Puts back the Python error that the exception carried.
        error.restore();
    } catch (const Error& error) {
        SetError(error);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
}

}  // namespace pyriduru
