/*
 * Provides the module's Instruction and InstructionIterator as plain CPython heap types.
 * ReadyTypes builds both from slot tables when the module is set up and stores them in the globals
 * that NewInstruction and NewIterator allocate from, so it must run before either is called. The
 * iterator holds a reference to its Python Disassembler wrapper and a pointer into it.
 * NextInstruction decodes at its offset, moves the offset forward, and wraps each result as an
 * Instruction that owns its DecodedInstruction by value. The attributes are read through the Get
 * template, which turns one field function into a getter.
 */
#include "Types.h"

namespace pyriduru {

PyTypeObject* instructionType = nullptr;
py::object NewInstruction(DecodedInstruction&& instruction)
{
    // PyObject_New allocates memory but runs no C++ constructor, so the placement new below is
    // what makes value a live object; FreeInstruction calls its destructor explicitly to match.
    auto* made = PyObject_New(InstructionObject, instructionType);
    if (made == nullptr) {
        throw py::error_already_set();
    }
    new (&made->value) DecodedInstruction(std::move(instruction));
    // reinterpret_steal adopts the reference PyObject_New returned without adding another, so the
    // returned object holds the only one.
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(made));
}

void FreeInstruction(PyObject* self)
{
    // Instances of a heap type own a reference to that type, so the type is read before the memory
    // is freed and released only afterwards.
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<InstructionObject*>(self)->value.~DecodedInstruction();
    PyObject_Free(self);
    Py_DECREF(type);
}

py::object Offset(const DecodedInstruction& i) { return py::int_(i.offset); }

py::object Address(const DecodedInstruction& i) { return py::int_(i.address); }

py::object Size(const DecodedInstruction& i) { return py::int_(i.size); }

py::object Word(const DecodedInstruction& i) { return py::int_(i.word); }

py::object Bytes(const DecodedInstruction& i)
{
    // Only the first byteCount bytes of byteStore are copied, so an incomplete instruction yields
    // just the bytes that were left.
    return py::bytes(reinterpret_cast<const char*>(i.byteStore.data()), i.byteCount);
}

py::object Mnemonic(const DecodedInstruction& i) { return TextOf(i.mnemonic); }

py::object Operands(const DecodedInstruction& i)
{
    py::tuple operands(i.operands.size());
    for (std::size_t n = 0; n < i.operands.size(); ++n) {
        operands[n] = py::cast(i.operands[n]);
    }
    return operands;
}

py::object OperandsText(const DecodedInstruction& i) { return TextOf(i.operandsText); }

py::object Comment(const DecodedInstruction& i) { return TextOf(i.comment); }

// The explicit py::object gives both branches of the conditional one type: an int when a target is
// set, None otherwise.
py::object Target(const DecodedInstruction& i) { return i.target ? py::object(py::int_(*i.target)) : py::none(); }

py::object Label(const DecodedInstruction& i) { return TextOrNone(i.label); }

py::object TargetLabel(const DecodedInstruction& i) { return TextOrNone(i.targetLabel); }

py::object Undecoded(const DecodedInstruction& i) { return py::bool_(i.undecoded); }

py::object Group(const DecodedInstruction& i) { return TextOf(i.group); }

py::object Incomplete(const DecodedInstruction& i) { return py::bool_(i.Incomplete()); }

py::object AsmMnemonic(const DecodedInstruction& i)
{
    // With no assembler form, None is returned, and the same holds in AsmOperands.
    return i.assembler ? py::object(TextOf(i.assembler->mnemonic)) : py::none();
}

py::object AsmOperands(const DecodedInstruction& i)
{
    return i.assembler ? py::object(TextOf(i.assembler->operands)) : py::none();
}

// Every entry has a null setter, so each attribute is read-only; the all-null entry at the end
// marks where CPython stops reading the table.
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
    {"group", Get<Group>, nullptr,
     "what kind of work it does: 'gte-command', 'branch', 'jump', 'call', 'return', 'load', 'store', "
     "'arithmetic' ... ('none' for a word no instruction takes)",
     nullptr},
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
    // The format "0x%08x" takes 10 characters plus the terminator, so an address of 0x1f4 becomes
    // "0x000001f4"; snprintf truncates rather than overrun if the text were longer.
    char address[16];
    std::snprintf(address, sizeof address, "0x%08x", instruction.address);
    std::string text = "<riduru.Instruction " + std::string(address) + " " + instruction.mnemonic;
    if (!instruction.operandsText.empty()) {
        text += " " + instruction.operandsText;
    }
    return text + ">";
}

PyObject* ReprInstruction(PyObject* self)
{
    // No C++ exception may reach CPython, so any throw becomes a Python error and the call returns
    // null, as the repr slot requires.
    try {
        return TextOf(InstructionRepr(reinterpret_cast<InstructionObject*>(self)->value)).release().ptr();
    } catch (...) {
        SetPythonError();
        return nullptr;
    }
}

PyTypeObject* iteratorType = nullptr;
py::object NewIterator(py::object owner)
{
    auto* made = PyObject_New(IteratorObject, iteratorType);
    if (made == nullptr) {
        throw py::error_already_set();
    }
    // The pointer refers into the owner's PyDisassembler, and owning the reference stored below
    // keeps it valid until FreeIterator releases that reference.
    made->disassembler = &owner.cast<const PyDisassembler&>().Get();
    made->next = made->disassembler->StartOffset();
    made->owner = owner.release().ptr();
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(made));
}

void FreeIterator(PyObject* self)
{
    PyTypeObject* type = Py_TYPE(self);
    Py_DECREF(reinterpret_cast<IteratorObject*>(self)->owner);
    PyObject_Free(self);
    Py_DECREF(type);
}

PyObject* NextInstruction(PyObject* self)
{
    auto& walk = *reinterpret_cast<IteratorObject*>(self);
    // next only ever grows, so once it reaches EndOffset, every later call ends the walk too.
    if (walk.next >= walk.disassembler->EndOffset()) {
        return nullptr;  // the end, without an exception set
    }
    try {
        DecodedInstruction instruction = walk.disassembler->Decode(walk.next);
        // An incomplete instruction reports size 0, so advancing by size would decode the same
        // offset forever; jumping to EndOffset ends the walk after it. For example, a complete
        // 4-byte instruction at offset 8 moves next to 12.
        walk.next = instruction.Incomplete() ? walk.disassembler->EndOffset() : walk.next + instruction.size;
        return NewInstruction(std::move(instruction)).release().ptr();
    } catch (...) {
        SetPythonError();
        return nullptr;
    }
}

PyTypeObject* MakeType(const char* name, int size, PyType_Slot* slots)
{
    PyType_Spec shape{name, size, 0, Py_TPFLAGS_DEFAULT, slots};
#ifdef Py_TPFLAGS_DISALLOW_INSTANTIATION
    shape.flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
#endif
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&shape));
    if (type == nullptr) {
        throw py::error_already_set();
    }
    // Clearing tp_new makes calling the type from Python fail, even on versions without the
    // disallow-instantiation flag.
    type->tp_new = nullptr;
    return type;
}

void ReadyTypes(py::module_& module)
{
    static const char instructionDoc[] =
        "One decoded instruction. It holds what it shows: it stays valid after the bytes it came from are gone.";
    static const char iteratorDoc[] = "The instructions of a range, in order.";
    // These slot arrays are read only while the type is being made, so they can be locals;
    // instructionFields is global because the type's attribute descriptors keep pointing into it.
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
    // The handle is borrowed and assigning it to the attribute adds a reference, so the module and
    // the global each hold one.
    module.attr("Instruction") = py::handle(reinterpret_cast<PyObject*>(instructionType));
    module.attr("InstructionIterator") = py::handle(reinterpret_cast<PyObject*>(iteratorType));
}

}  // namespace pyriduru
