// The Python module riduru: the public library for scripts. Bytes are read
// where they lie, through the buffer protocol; every decoded object holds
// copies of what it shows.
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

namespace py = pybind11;
using namespace VEDURIZEDUDIVOZIVO;

namespace {

std::string TypeName(py::handle value)
{
    // This is the name of the value's type as the interpreter stores it; for 3.0 it is "float". It
    // is used only in error messages.
    return Py_TYPE(value.ptr())->tp_name;
}

std::string Repr(py::handle value)
{
    // repr(value) as a C++ string, quoted inside error messages.
    return py::repr(value).cast<std::string>();
}

// The bytes of a bytes-like object, held while this lives: meanwhile the
// object can be neither freed nor resized.
class HeldBuffer {
public:
    explicit HeldBuffer(py::handle data)
    {
        // A str, or any object that lacks the buffer protocol, raises TypeError naming its type.
        if (PyUnicode_Check(data.ptr()) || !PyObject_CheckBuffer(data.ptr())) {
            throw py::type_error("data must be bytes, bytearray or memoryview, not " + TypeName(data));
        }
        // PyBUF_SIMPLE asks for one contiguous run of bytes with no strides. An exporter that
        // cannot give one fails here; its error is cleared so that the ValueError below is the one
        // raised.
        if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw py::value_error("data must be one contiguous run of bytes; this " + TypeName(data) +
                                  " cannot be read without a copy");
        }
    }
    // Releasing the view lets the exporter be resized or freed again. Copying is deleted so each
    // view is released exactly once.
    ~HeldBuffer() { PyBuffer_Release(&view); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    std::span<const std::uint8_t> Bytes() const
    {
        // view.len is the byte count, because PyBUF_SIMPLE gives one-byte items.
        return {static_cast<const std::uint8_t*>(view.buf), static_cast<std::size_t>(view.len)};
    }

private:
    Py_buffer view{};
};

// An int argument within [low, high]; bool is not taken for a number.
std::int64_t Integer(py::handle value, const char* name, std::int64_t low, std::int64_t high)
{
    // bool is a subclass of int, so it is refused explicitly. Any other object with __index__ is
    // accepted.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be an int, not " + TypeName(value));
    }
    // PyNumber_Index returns a new reference or null, so the reference is stolen and a null result
    // rethrows the pending Python error.
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) {
        throw py::error_already_set();
    }
    int overflow = 0;
    // overflow is set for ints outside long long, and those fall into the same range error. For
    // example, start=-1 raises "start must be from 0 to 281474976710656, not -1".
    const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || result < low || result > high) {
        throw py::value_error(std::string(name) + " must be from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not " + Repr(value));
    }
    return result;
}

bool Flag(py::handle value, const char* name)
{
    // Only the True and False objects pass; 1, 0 or None raise TypeError.
    if (!PyBool_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be True or False, not " + TypeName(value));
    }
    return value.ptr() == Py_True;
}

std::string Text(py::handle value, const char* name)
{
    // Only str is taken; a bytes value raises TypeError, not a decode.
    if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be a str, not " + TypeName(value));
    }
    return value.cast<std::string>();
}

// One of the words a text argument may be.
template <typename Value, typename Choices = std::initializer_list<std::pair<std::string_view, Value>>>
Value Choice(py::handle value, const char* name, const Choices& choices)
{
    // Words are compared exactly, with case counting. For endian='BIG' the error reads "endian
    // must be one of 'big', 'little', not 'BIG'".
    const std::string text = Text(value, name);
    std::string known;
    for (const auto& [word, meant] : choices) {
        if (word == text) {
            return meant;
        }
        // known is used only on failure; by then it lists every word in the order the choices were
        // given.
        known += (known.empty() ? "'" : ", '") + std::string(word) + "'";
    }
    throw py::value_error(std::string(name) + " must be one of " + known + ", not " + Repr(value));
}

// This is 2^48, or 281474976710656: the upper bound for start, end and decode offsets.
constexpr std::int64_t kLargestOffset = std::int64_t{1} << 48;

// Decode options with the names they point to, which live as long as they do.
struct Request {
    // options.names points into names. Moving a Request moves the unique_ptr, not the Names it
    // owns, so that pointer stays valid.
    DecodeOptions options;
    std::unique_ptr<Names> names;
};

// Names from symbol files (a path or a list of paths, read in order) and a
// dict of address to name, which yields to the files.
std::unique_ptr<Names> NamesOf(py::handle symbols, py::handle names)
{
    // With neither argument given, no Names exists and options.names is set to null.
    if (symbols.is_none() && names.is_none()) {
        return nullptr;
    }
    auto made = std::make_unique<Names>();
    if (!symbols.is_none()) {
        // os.fsencode turns a str or path-like into bytes in the file-system encoding; bytes pass
        // through unchanged.
        const py::object fsencode = py::module_::import("os").attr("fsencode");
        py::list paths;
        // A single str, bytes or path-like counts as one path. A list or tuple counts as many, and
        // any other type raises TypeError.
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
            // Files are loaded one after another, in the order given.
            made->LoadSymbolFile(std::string_view(name));
        }
    }
    if (!names.is_none()) {
        if (!PyDict_Check(names.ptr())) {
            throw py::type_error("names must be a dict of address to name, not " + TypeName(names));
        }
        // The strings are gathered first and attached to the entries in a second pass; reserve
        // keeps texts from reallocating while it fills.
        std::vector<std::string> texts;
        std::vector<NamedAddress> given;
        const py::dict dict = py::reinterpret_borrow<py::dict>(names);
        texts.reserve(dict.size());
        for (const auto& [address, name] : dict) {
            // Keys must be ints from 0 to 0xFFFFFFFF, and values must be str; a bool key raises
            // TypeError.
            const auto value = static_cast<std::uint32_t>(Integer(address, "an address of names", 0, 0xFFFFFFFF));
            texts.push_back(Text(name, "a name of names"));
            given.push_back({value, {}, 0, false});
        }
        for (std::size_t i = 0; i < given.size(); ++i) {
            given[i].name = texts[i];
        }
        // The dict's entries are added after every symbol file has been loaded, under the source
        // label "names".
        made->AddChecked("names", given);
    }
    return made;
}

Request RequestOf(py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
                  py::handle end, py::handle machine, py::handle symbols, py::handle names)
{
    // Arguments are checked in a fixed order, so the first bad one decides the error. Symbol files
    // are read last, only once every other argument is valid.
    Request request;
    DecodeOptions& options = request.options;
    options.core = CoreNamed(Text(core, "core"));
    options.baseAddress = static_cast<std::uint32_t>(Integer(base, "base", 0, 0xFFFFFFFF));
    options.byteOrder = Choice<ByteOrder>(endian, "endian", {{"big", ByteOrder::Big}, {"little", ByteOrder::Little}});
    options.mode = Flag(complete, "complete") ? DecodeMode::Complete : DecodeMode::Classic;
    options.startOffset = Integer(start, "start", 0, kLargestOffset);
    // With end absent the option is 0. A given end must be at least 1, so 0 can only mean no end.
    options.endOffset = end.is_none() ? 0 : Integer(end, "end", 1, kLargestOffset);
    // With machine absent, MachineNames::None is used and the machine's registers are not named.
    options.machine = machine.is_none() ? MachineNames::None
                                        : Choice<MachineNames>(machine, "machine",
                                                               {{"jaguar", MachineNames::Jaguar},
                                                                {"playstation", MachineNames::PlayStation}});
    request.names = NamesOf(symbols, names);
    // This pointer is only valid while request.names, or whatever later takes ownership of it, is
    // still alive.
    options.names = request.names.get();
    return request;
}

// Text the library made, as a str; bytes that are not UTF-8 are kept as
// surrogates.
py::str TextOf(std::string_view text)
{
    // surrogateescape turns each byte that is not UTF-8, from 0x80 to 0xFF, into a lone surrogate
    // from U+DC80 to U+DCFF. Encoding with the same handler gives back the original bytes.
    PyObject* made = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (made == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(made);
}

py::object TextOrNone(const std::string& text)
{
    // An empty string becomes None, so an empty label or name cannot be told apart from an absent
    // one.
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
    // This is reached only for a value outside the listed enumerators, which then reads as
    // 'immediate'.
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
    // RegisterBank::None, and any value not listed, gives Python None.
    return py::none();
}

// A Disassembler over the bytes it holds.
class PyDisassembler {
public:
    // Members are built in declaration order: buffer, then names, then disassembler. The
    // Disassembler thus starts over bytes already held, with names already owned here. Destruction
    // runs in reverse, so the buffer is released last.
    PyDisassembler(py::handle data, Request request)
        : buffer(std::make_unique<HeldBuffer>(data)),
          names(std::move(request.names)),
          disassembler(buffer->Bytes(), request.options)
    {
    }

    const Disassembler& Get() const { return disassembler; }

private:
    // The HeldBuffer cannot be copied; it is kept on the heap so the address its view lives at
    // stays fixed.
    std::unique_ptr<HeldBuffer> buffer;
    std::unique_ptr<Names> names;  // what the options point to
    Disassembler disassembler;
};

// This is set during module initialisation from the result of register_exception, and read by
// SetError.
PyObject* errorType = nullptr;  // riduru.Error

// riduru.Error with the message of error, which may hold a file name's bytes
// that are not UTF-8.
void SetError(const Error& error)
{
    const std::string_view message = error.what();
    // backslashreplace makes a non-UTF-8 byte such as 0xFF appear as \xff, so the message always
    // decodes.
    PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace");
    if (text != nullptr) {
        PyErr_SetObject(errorType, text);
        Py_DECREF(text);
    }
}

// The Python error for the C++ exception being handled.
void SetPythonError()
{
    // A bare throw rethrows the exception currently being handled, so this may only be called from
    // inside a catch block. The branches run from most specific to least: a Python error, a
    // library Error, an allocation failure, then any other std::exception.
    try {
        throw;
    } catch (py::error_already_set& error) {
        // This puts the saved Python exception back as the interpreter's current error.
        error.restore();
    } catch (const Error& error) {
        SetError(error);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
}

// Instructions and the walk that makes them are plain Python types rather
// than pybind11 classes: a walk makes one object per instruction, and these
// cost a fraction of a bound class's object to make and free.
struct InstructionObject {
    // The Python object header must come first; value lives directly after it and is constructed
    // by placement new, not by the allocator.
    PyObject_HEAD
    DecodedInstruction value;
};

// Set by ReadyTypes; NewInstruction allocates from it.
PyTypeObject* instructionType = nullptr;

py::object NewInstruction(DecodedInstruction&& instruction)
{
    // PyObject_New allocates and sets up only the Python part. The C++ member is constructed on
    // the next line.
    auto* made = PyObject_New(InstructionObject, instructionType);
    if (made == nullptr) {
        throw py::error_already_set();
    }
    new (&made->value) DecodedInstruction(std::move(instruction));
    // PyObject_New returned a new reference, so ownership is stolen rather than added to.
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(made));
}

void FreeInstruction(PyObject* self)
{
    // Instances of a type made by PyType_FromSpec hold a reference to that type. It is read before
    // the memory is freed, and dropped last.
    PyTypeObject* type = Py_TYPE(self);
    // The destructor is called by hand because value was built with placement new, and
    // PyObject_Free would not run it.
    reinterpret_cast<InstructionObject*>(self)->value.~DecodedInstruction();
    PyObject_Free(self);
    Py_DECREF(type);
}

// A getter of the instruction's fields from a function of its value.
template <py::object (*field)(const DecodedInstruction&)>
PyObject* Get(PyObject* self, void*)
{
    // One C getter is made per field function. Exceptions must not cross into the interpreter, so
    // they become a Python error and a null return.
    try {
        // release() passes the new reference to the interpreter, which owns it from then on.
        return field(reinterpret_cast<InstructionObject*>(self)->value).release().ptr();
    } catch (...) {
        SetPythonError();
        return nullptr;
    }
}

py::object Offset(const DecodedInstruction& i) { return py::int_(i.offset); }
py::object Address(const DecodedInstruction& i) { return py::int_(i.address); }
py::object Size(const DecodedInstruction& i) { return py::int_(i.size); }
py::object Word(const DecodedInstruction& i) { return py::int_(i.word); }
py::object Bytes(const DecodedInstruction& i)
{
    // Only the first byteCount bytes of byteStore are returned; for an incomplete instruction that
    // is the bytes left over.
    return py::bytes(reinterpret_cast<const char*>(i.byteStore.data()), i.byteCount);
}
py::object Mnemonic(const DecodedInstruction& i) { return TextOf(i.mnemonic); }
py::object Operands(const DecodedInstruction& i)
{
    // Each read of operands builds a new tuple of Operand objects.
    py::tuple operands(i.operands.size());
    for (std::size_t n = 0; n < i.operands.size(); ++n) {
        operands[n] = py::cast(i.operands[n]);
    }
    return operands;
}
py::object OperandsText(const DecodedInstruction& i) { return TextOf(i.operandsText); }
py::object Comment(const DecodedInstruction& i) { return TextOf(i.comment); }
// An empty target optional gives None.
py::object Target(const DecodedInstruction& i) { return i.target ? py::object(py::int_(*i.target)) : py::none(); }
py::object Label(const DecodedInstruction& i) { return TextOrNone(i.label); }
py::object TargetLabel(const DecodedInstruction& i) { return TextOrNone(i.targetLabel); }
py::object Undecoded(const DecodedInstruction& i) { return py::bool_(i.undecoded); }
py::object Incomplete(const DecodedInstruction& i) { return py::bool_(i.Incomplete()); }
py::object AsmMnemonic(const DecodedInstruction& i)
{
    // With no assembler form, both asm_mnemonic and asm_operands read None.
    return i.assembler ? py::object(TextOf(i.assembler->mnemonic)) : py::none();
}
py::object AsmOperands(const DecodedInstruction& i)
{
    return i.assembler ? py::object(TextOf(i.assembler->operands)) : py::none();
}

// Each setter is null, so assigning to a field raises AttributeError. The all-null entry marks the
// end of the table.
PyGetSetDef instructionFields[] = {
    {"offset", Get<Offset>, nullptr, "file offset of its first byte", nullptr},
    {"address", Get<Address>, nullptr, "the address the listing shows", nullptr},
    {"size", Get<Size>, nullptr, "bytes it takes; 0 when the data ends inside it", nullptr},
    {"bytes", Get<Bytes>, nullptr, "the bytes it stands for (for an incomplete one, those left, at most 8)", nullptr},
    {"word", Get<Word>, nullptr, "its first word, byte order applied", nullptr},
    {"mnemonic", Get<Mnemonic>, nullptr, "its mnemonic; DC.B for an incomplete one", nullptr},
    {"operands", Get<Operands>, nullptr, "the operands in order, typed, each with its text", nullptr},
    {"operands_text", Get<OperandsText>, nullptr, "the classic listing's operands column", nullptr},
    {"comment", Get<Comment>, nullptr, "what it does, in words", nullptr},
    {"target", Get<Target>, nullptr, "the address a branch or jump names, or None", nullptr},
    {"label", Get<Label>, nullptr, "the listing's label on its address, or None", nullptr},
    {"target_label", Get<TargetLabel>, nullptr, "the listing's label on its target, or None", nullptr},
    {"undecoded", Get<Undecoded>, nullptr, "a word no instruction takes", nullptr},
    {"incomplete", Get<Incomplete>, nullptr, "the data ends inside it", nullptr},
    {"asm_mnemonic", Get<AsmMnemonic>, nullptr,
     "the mnemonic in the assembler source of the core's family, or None where that source writes the bytes as "
     "data",
     nullptr},
    {"asm_operands", Get<AsmOperands>, nullptr, "the operands in the assembler source of the core's family, or None",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

std::string InstructionRepr(const DecodedInstruction& instruction)
{
    // 16 bytes hold "0x", eight hex digits and the terminating null.
    char address[16];
    std::snprintf(address, sizeof address, "0x%08x", instruction.address);
    // For address 0x80010000, mnemonic addiu and operands "sp, sp, -24", the result is
    // "<riduru.Instruction 0x80010000 addiu sp, sp, -24>".
    std::string text = "<riduru.Instruction " + std::string(address) + " " + instruction.mnemonic;
    // With no operands, the repr has no trailing space before the closing bracket.
    if (!instruction.operandsText.empty()) {
        text += " " + instruction.operandsText;
    }
    return text + ">";
}

PyObject* ReprInstruction(PyObject* self)
{
    try {
        return TextOf(InstructionRepr(reinterpret_cast<InstructionObject*>(self)->value)).release().ptr();
    } catch (...) {
        SetPythonError();
        return nullptr;
    }
}

// The walk over a Disassembler's range; it keeps the Disassembler alive.
struct IteratorObject {
    // owner is a strong reference to the Python Disassembler; holding it keeps the raw pointer
    // below pointing at live memory.
    PyObject_HEAD
    PyObject* owner;
    const Disassembler* disassembler;
    // next is the file offset of the next instruction to decode.
    std::int64_t next;
};

PyTypeObject* iteratorType = nullptr;

py::object NewIterator(py::object owner)
{
    auto* made = PyObject_New(IteratorObject, iteratorType);
    if (made == nullptr) {
        throw py::error_already_set();
    }
    // The cast reads the PyDisassembler out of owner. The pointer is taken while owner is still
    // referenced here.
    made->disassembler = &owner.cast<const PyDisassembler&>().Get();
    // The walk starts at the disassembler's start offset.
    made->next = made->disassembler->StartOffset();
    // The reference owner held is passed to the iterator, which drops it in FreeIterator.
    made->owner = owner.release().ptr();
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(made));
}

void FreeIterator(PyObject* self)
{
    PyTypeObject* type = Py_TYPE(self);
    // Dropping owner may free the PyDisassembler, and with it release the data's buffer.
    Py_DECREF(reinterpret_cast<IteratorObject*>(self)->owner);
    PyObject_Free(self);
    Py_DECREF(type);
}

PyObject* NextInstruction(PyObject* self)
{
    auto& walk = *reinterpret_cast<IteratorObject*>(self);
    // A null return with no exception set ends the walk as StopIteration.
    if (walk.next >= walk.disassembler->EndOffset()) {
        return nullptr;  // the end, without an exception set
    }
    try {
        DecodedInstruction instruction = walk.disassembler->Decode(walk.next);
        // An incomplete instruction has size 0, so adding its size would decode the same offset
        // forever; next jumps to the end instead. With end at 0x100 and an incomplete instruction
        // at 0xFE, next becomes 0x100 and the following call ends the walk. Otherwise an
        // instruction at 0x10 of size 4 sets next to 0x14.
        walk.next = instruction.Incomplete() ? walk.disassembler->EndOffset() : walk.next + instruction.size;
        return NewInstruction(std::move(instruction)).release().ptr();
    } catch (...) {
        SetPythonError();
        return nullptr;
    }
}

// Made by the module only: neither type can be called.
PyTypeObject* MakeType(const char* name, int size, PyType_Slot* slots)
{
    // The spec fields are the name, the basic size, an item size of 0, the default flags, and the
    // slots.
    PyType_Spec shape{name, size, 0, Py_TPFLAGS_DEFAULT, slots};
#ifdef Py_TPFLAGS_DISALLOW_INSTANTIATION
    // Where the interpreter defines this flag, it also forbids calling the type.
    shape.flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
#endif
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&shape));
    if (type == nullptr) {
        throw py::error_already_set();
    }
    // With tp_new null, calling riduru.Instruction() from Python raises TypeError on every
    // interpreter version.
    type->tp_new = nullptr;
    return type;
}

void ReadyTypes(py::module_& module)
{
    static const char instructionDoc[] =
        "One decoded instruction. It holds what it shows: it stays valid after the bytes it came from are gone.";
    static const char iteratorDoc[] = "The instructions of a range, in order.";
    // Each slot array ends with a {0, nullptr} entry, which marks its end.
    PyType_Slot instructionSlots[] = {
        {Py_tp_doc, const_cast<char*>(instructionDoc)},
        {Py_tp_dealloc, reinterpret_cast<void*>(FreeInstruction)},
        {Py_tp_repr, reinterpret_cast<void*>(ReprInstruction)},
        {Py_tp_getset, instructionFields},
        {0, nullptr},
    };
    PyType_Slot iteratorSlots[] = {
        {Py_tp_doc, const_cast<char*>(iteratorDoc)},
        {Py_tp_dealloc, reinterpret_cast<void*>(FreeIterator)},
        {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
        {Py_tp_iternext, reinterpret_cast<void*>(NextInstruction)},
        {0, nullptr},
    };
    instructionType = MakeType("riduru.Instruction", sizeof(InstructionObject), instructionSlots);
    iteratorType = MakeType("riduru.InstructionIterator", sizeof(IteratorObject), iteratorSlots);
    // The types are exposed for isinstance checks and for their documentation; they cannot be
    // instantiated.
    module.attr("Instruction") = py::handle(reinterpret_cast<PyObject*>(instructionType));
    module.attr("InstructionIterator") = py::handle(reinterpret_cast<PyObject*>(iteratorType));
}

// A listing's text handed to a Python object's write method, piece by piece.
class WriterSink : public ListingSink {
public:
    // out.write is looked up once, when the sink is built, so each piece only has to call it.
    explicit WriterSink(py::object writer) : write(writer.attr("write")) {}
    void Write(std::string_view text) override
    {
        // Write runs while the listing has released the lock, so the lock must be taken back
        // before any Python object is touched.
        const py::gil_scoped_acquire gil;
        // Each piece is passed as a str; non-UTF-8 bytes arrive as surrogates instead of raising.
        write(TextOf(text));
    }

private:
    py::object write;
};

}  // namespace

// Initialisation runs once, at import. ReadyTypes runs before Disassembler is bound, and errorType
// is set before any function that raises a library Error can be called.
PYBIND11_MODULE(riduru, module)
{
    module.doc() =
        "Decoders of MIPS R3000 and Atari Jaguar GPU/DSP RISC code: one instruction at a time "
        "with typed operands, whole listings, and the regions of Jaguar code in large files.";
    module.attr("__version__") = std::string(RiduruVersion());

    py::tuple cores(Cores().size());
    for (std::size_t i = 0; i < Cores().size(); ++i) {
        cores[i] = std::string(Cores()[i].name);
    }
    module.attr("CORES") = cores;

    py::tuple formats(OutputFormats().size());
    for (std::size_t i = 0; i < OutputFormats().size(); ++i) {
        formats[i] = std::string(OutputFormats()[i].name);
    }
    module.attr("FORMATS") = formats;

    // riduru.Error derives from ValueError, and the pointer is kept for SetError.
    errorType = py::register_exception<Error>(module, "Error", PyExc_ValueError).ptr();
    py::register_exception_translator([](std::exception_ptr pending) {
        // Only Error is translated here; any other exception goes on to pybind11's remaining
        // translators.
        try {
            std::rethrow_exception(pending);
        } catch (const Error& error) {
            SetError(error);
        }
    });

    py::class_<DecodedOperand>(module, "Operand", "One operand of an instruction, typed.")
        .def_property_readonly("type", [](const DecodedOperand& o) { return TypeText(o.type); },
                               "'register', 'immediate', 'memory', 'target' or 'condition'")
        .def_property_readonly("bank", [](const DecodedOperand& o) { return BankText(o.bank); },
                               "the register bank of a register or of a memory operand's base: 'general', "
                               "'float', 'cop0', 'cop_data', 'cop_control', 'pc'; None for the others")
        .def_readonly("number", &DecodedOperand::number, "the register; a memory operand's base register")
        .def_property_readonly(
            "index", [](const DecodedOperand& o) { return o.index < 0 ? py::object(py::none()) : py::int_(o.index); },
            "a memory operand's index register, or None")
        .def_readonly("unit", &DecodedOperand::unit, "the coprocessor of 'cop_data' and 'cop_control' registers")
        .def_readonly("bits", &DecodedOperand::bits, "the width of an immediate's or displacement's field")
        .def_readonly("signed", &DecodedOperand::isSigned, "whether the machine sign-extends the field")
        .def_readonly("value", &DecodedOperand::value,
                      "an immediate's value, a memory operand's displacement in bytes, a target's address, "
                      "a condition's code")
        .def_property_readonly("name", [](const DecodedOperand& o) { return TextOrNone(o.name); },
                               "the register's or condition's name where the machine gives one, else None")
        .def_property_readonly("text", [](const DecodedOperand& o) { return TextOf(o.text); },
                               "as the classic listing writes it")
        .def("__repr__", [](const DecodedOperand& o) {
            // For a register operand whose text is "r1", this gives "<riduru.Operand register
            // r1>".
            return "<riduru.Operand " + std::string(TypeText(o.type)) + " " + o.text + ">";
        });

    ReadyTypes(module);

    py::class_<PyDisassembler>(module, "Disassembler",
                               "Decodes the instructions of data, one at a time or over the range from start "
                               "to end. Labels are those of the listing of the range.")
        .def(py::init([](py::handle data, py::handle core, py::handle base, py::handle endian, py::handle complete,
                         py::handle start, py::handle end, py::handle machine, py::handle symbols, py::handle names) {
                 // All options are parsed before the constructor takes the data's buffer, so a bad
                 // option raises first.
                 return std::make_unique<PyDisassembler>(
                     data, RequestOf(core, base, endian, complete, start, end, machine, symbols, names));
             }),
             py::arg("data"), py::arg("core") = "R3000", py::kw_only(), py::arg("base") = 0,
             py::arg("endian") = "big", py::arg("complete") = false, py::arg("start") = 0,
             py::arg("end") = py::none(), py::arg("machine") = py::none(), py::arg("symbols") = py::none(),
             py::arg("names") = py::none())
        .def_property_readonly("start", [](const PyDisassembler& d) { return d.Get().StartOffset(); })
        .def_property_readonly("end", [](const PyDisassembler& d) { return d.Get().EndOffset(); })
        .def(
            "decode",
            [](const PyDisassembler& d, py::handle offset) {
                // Offsets run from 0 to 2^48; anything else, bool included, raises before
                // decoding.
                return NewInstruction(d.Get().Decode(Integer(offset, "offset", 0, kLargestOffset)));
            },
            py::arg("offset"), "the instruction at a file offset of the data")
        .def(
            "decode_address",
            [](const PyDisassembler& d, py::handle address) {
                // The address must fit in 32 bits.
                return NewInstruction(
                    d.Get().DecodeAddress(static_cast<std::uint32_t>(Integer(address, "address", 0, 0xFFFFFFFF))));
            },
            py::arg("address"), "the instruction shown at an address")
        .def("__iter__", [](py::object self) { return NewIterator(self); });

    module.def(
        "disassemble",
        [](py::handle data, py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
           py::handle end, py::handle machine, py::handle symbols, py::handle names) {
            // The new Python object owns the PyDisassembler, and the iterator keeps that object
            // alive, so the data stays held while iteration lasts.
            py::object owner = py::cast(std::make_unique<PyDisassembler>(
                data, RequestOf(core, base, endian, complete, start, end, machine, symbols, names)));
            return NewIterator(owner);
        },
        py::arg("data"), py::arg("core") = "R3000", py::kw_only(), py::arg("base") = 0, py::arg("endian") = "big",
        py::arg("complete") = false, py::arg("start") = 0, py::arg("end") = py::none(),
        py::arg("machine") = py::none(), py::arg("symbols") = py::none(), py::arg("names") = py::none(),
        "The instructions of data (bytes, bytearray or memoryview, read without a copy) from start to end, "
        "one Instruction each, as the listing lists them. base is the address of start. machine "
        "('jaguar' or 'playstation') names the machine's registers; symbols (a symbol file's path or a list "
        "of them) and names (a dict of address to name, yielding to the files) name addresses.");

    module.def(
        "listing",
        [](py::handle data, py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
           py::handle end, py::handle format, py::handle mode, py::handle offsetFirst, py::handle numericRegisters,
           py::handle threads, py::object out, py::handle machine, py::handle symbols, py::handle names) -> py::object {
            // decode refers into request, which lives until the lambda returns, past every use of
            // it.
            const Request request = RequestOf(core, base, endian, complete, start, end, machine, symbols, names);
            const DecodeOptions& decode = request.options;
            ListingOptions listing;
            std::vector<std::pair<std::string_view, OutputFormat>> formats;
            for (const OutputFormatName& known : OutputFormats()) {
                formats.emplace_back(known.name, known.format);
            }
            // The accepted format words are the ones in FORMATS.
            listing.format = Choice<OutputFormat>(format, "format", formats);
            listing.mode = Choice<ListingMode>(
                mode, "mode",
                {{"disassemble", ListingMode::Disassemble}, {"hunt", ListingMode::Hunt}, {"regions", ListingMode::Regions}});
            listing.offsetFirst = Flag(offsetFirst, "offset_first");
            listing.numericRegisters = Flag(numericRegisters, "numeric_registers");
            // threads must be an int from 0 to 64.
            listing.threads = static_cast<unsigned>(Integer(threads, "threads", 0, 64));
            const HeldBuffer buffer(data);
            // Without out, the whole listing is built as one string while the lock is released,
            // and turned into a str only once the lock is back.
            if (out.is_none()) {
                std::string text;
                {
                    const py::gil_scoped_release released;
                    text = ListingText(buffer.Bytes(), decode, listing);
                }
                return TextOf(text);
            }
            // out is checked only when it was given; None has already returned above.
            if (!py::hasattr(out, "write")) {
                throw py::type_error("out must have a write method, as a text file has; " + TypeName(out) +
                                     " has none");
            }
            // sink is declared before released, so released is destroyed first. The lock is
            // therefore back before the sink's bound write method is dropped.
            WriterSink sink(out);
            const py::gil_scoped_release released;
            // The sink re-acquires the lock for each piece it passes to out.write.
            MakeListing(buffer.Bytes(), decode, listing, sink);
            // When writing to out, the call returns None.
            return py::none();
        },
        py::arg("data"), py::arg("core") = "R3000", py::kw_only(), py::arg("base") = 0, py::arg("endian") = "big",
        py::arg("complete") = false, py::arg("start") = 0, py::arg("end") = py::none(), py::arg("format") = "text",
        py::arg("mode") = "disassemble", py::arg("offset_first") = false, py::arg("numeric_registers") = false,
        py::arg("threads") = 0, py::arg("out") = py::none(), py::arg("machine") = py::none(),
        py::arg("symbols") = py::none(), py::arg("names") = py::none(),
        "The listing of data, byte for byte what the command line writes: format 'text', 'jsonl' or 'asm'; "
        "mode 'disassemble', 'hunt' or 'regions' (Jaguar cores). Returned as a str, or written piece by "
        "piece to out.write when out is given. machine, symbols and names are those of disassemble().");

    py::class_<JaguarRegion>(module, "Region", "A region of Jaguar RISC code.")
        .def_readonly("start", &JaguarRegion::start, "offset of its first byte in the data")
        .def_readonly("end", &JaguarRegion::end, "offset just after its last byte")
        .def_property_readonly("variant", [](const JaguarRegion& r) { return std::string(VariantName(r.variant)); },
                               "'GPU', 'DSP' or 'either': the processor it fits best")
        .def_readonly("confidence", &JaguarRegion::confidence, "0 to 100")
        .def("__repr__", [](const JaguarRegion& r) {
            // A region from 16 to 64 that fits the GPU at 90 percent reads "<riduru.Region 16-64
            // GPU 90%>".
            return "<riduru.Region " + std::to_string(r.start) + "-" + std::to_string(r.end) + " " +
                   std::string(VariantName(r.variant)) + " " + std::to_string(r.confidence) + "%>";
        });

    module.def(
        "find_regions",
        [](py::handle data, py::handle oddOffsets, py::handle minimumConfidence) {
            RegionSearch search;
            search.oddOffsets = Flag(oddOffsets, "odd_offsets");
            // minimum_confidence must be an int from 0 to 100.
            search.minimumConfidence = static_cast<int>(Integer(minimumConfidence, "minimum_confidence", 0, 100));
            const HeldBuffer buffer(data);
            // Destroyed before buffer, so the lock is held again when the view is released.
            const py::gil_scoped_release released;
            // pybind11 converts the regions into Region objects after the lambda returns and the
            // lock is back.
            return FindJaguarRegions(buffer.Bytes(), search);
        },
        py::arg("data"), py::kw_only(), py::arg("odd_offsets") = false, py::arg("minimum_confidence") = 50,
        "The regions of Jaguar GPU or DSP code in data, ordered by start.");
}
