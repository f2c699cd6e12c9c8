// The Python module riduru: the public library for scripts, bound with
// pybind11. Bytes are read where they lie, through the buffer protocol;
// every decoded object holds copies of what it shows.
#include <mutex>

#include "Arguments.h"
#include "Types.h"
#include "base/Escaped.h"
#include "input/ExecutableLines.h"

using namespace pyriduru;

namespace {

// A listing's text handed to a Python object's write method, piece by piece.
class WriterSink : public ListingSink {
public:
    explicit WriterSink(py::object writer) : write(writer.attr("write")) {}
    void Write(std::string_view text) override
    {
        const py::gil_scoped_acquire gil;
        write(TextOf(text));
    }

private:
    py::object write;
};

// The listing as one text.
class TextSink : public ListingSink {
public:
    void Write(std::string_view piece) override { text.append(piece); }
    std::string text;
};

// An executable as the program lists it on standard output: in JSON lines
// its header and each section as objects of their own, in text a line before
// each section of an ELF file; every code section in address order.
void WriteExecutable(std::span<const std::uint8_t> file, const Container& container, Request request,
                     ListingOptions listing, ListingSink& sink)
{
    // The format is settled once, so in JSON lines the header line is written before any section
    // line or instruction.
    const bool json = listing.format == OutputFormat::JsonLines;
    if (json) {
sink.Write(HeaderJsonLine(container));
    }
    // This runs once, before any section is listed, so each section's options, copied from
    // request.options inside the loop, see whatever it did to the request.
    NameFromContainer(request, container);
    // The flag is set only when the container has exactly one code section; with two or more it is
    // false for every one of them.
    listing.warnOfNamesOutside = container.sections.size() == 1;
    for (const CodeSection& section : container.sections) {
        if (json) {
            // The final true selects the JSON form of the section line; the text branch below
            // passes false for the plain-text form.
            sink.Write(SectionLine(section.name, section.fileOffset, section.address, section.size, true));
        } else if (listing.format == OutputFormat::Text && container.kind == InputKind::Elf) {
            sink.Write(SectionLine(section.name, section.fileOffset, section.address, section.size, false));
        }
        // A fresh copy of the request's options for each section, so what ToSection sets for one
        // section cannot leak into the next.
        DecodeOptions decode = request.options;
        ToSection(decode, container, section);
        // The span runs from the file's first byte to the section's end, not from the section's
        // start, so offsets stay those of the whole file while nothing past the section can be
        // read. For a section at file offset 0x1000 of size 0x200, the first 0x1200 bytes are
        // passed.
        MakeListing(file.first(static_cast<std::size_t>(section.fileOffset + section.size)), decode, listing, sink);
    }
}

// The type riduru.Listing, alive as long as the process.
PyObject* listingType = nullptr;

}  // namespace

// Everything here runs once, at import. errorType and listingType are set before any function that
// reads them can be called, because no binding is reachable until initialisation has finished.
PYBIND11_MODULE(riduru, module)
{
    module.doc() =
        "Decoders of MIPS R3000 and Atari Jaguar GPU/DSP RISC code: one instruction at a time "
        "with typed operands, whole listings, and the regions of Jaguar code in large files.";
    module.attr("__version__") = std::string(RiduruVersion());

    // A listing as a str, with the warnings the program would print.
    py::dict listingFields;
    // These entries become the class's attributes. The class-level warnings is an empty tuple, so
    // a Listing whose instance warnings was never set still reads as having none.
    listingFields["__doc__"] = "A listing: the text, and its warnings (a tuple of str, the program's words).";
    listingFields["__module__"] = "riduru";
    listingFields["warnings"] = py::tuple();
    // This calls the built-in type with a name, bases and a dict, as type("Listing", (str,),
    // fields) does in Python. Listing is therefore a str subclass, made at run time rather than
    // bound through pybind11.
    py::object made = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
        "Listing", py::make_tuple(py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyUnicode_Type))),
        listingFields);
    module.attr("Listing") = made;
    // release() hands over the reference without dropping it, so listingType keeps the class alive
    // even if riduru.Listing is later reassigned or deleted.
    listingType = made.release().ptr();

    // CORES holds the core names in the order Cores() gives them; each entry is a new Python str.
    py::tuple cores(Cores().size());
    for (std::size_t i = 0; i < Cores().size(); ++i) {
        cores[i] = std::string(Cores()[i].name);
    }
    module.attr("CORES") = cores;

    // FORMATS holds exactly the words that listing() accepts for format, since both are read from
    // OutputFormats().
    py::tuple formats(OutputFormats().size());
    for (std::size_t i = 0; i < OutputFormats().size(); ++i) {
        formats[i] = std::string(OutputFormats()[i].name);
    }
    module.attr("FORMATS") = formats;

    // riduru.Error is made a subclass of ValueError, so code that catches ValueError also catches
    // library errors. The raw pointer is kept for SetError.
    errorType = py::register_exception<Error>(module, "Error", PyExc_ValueError).ptr();
    // Only Error is handled here. Any other exception leaves this translator and goes on to
    // pybind11's remaining translators.
    py::register_exception_translator([](std::exception_ptr pending) {
        try {
            std::rethrow_exception(pending);
        } catch (const Error& error) {
            // SetError decodes the message with backslashreplace, so a message that carries
            // non-UTF-8 file-name bytes still becomes a str.
            SetError(error);
        }
    });

    // Operand is an ordinary pybind11 class; an Instruction's operands getter casts each
    // DecodedOperand into one of these.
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
            // For an operand of type register whose text is "r1", this gives "<riduru.Operand
            // register r1>".
            return "<riduru.Operand " + std::string(TypeText(o.type)) + " " + o.text + ">";
        });

    // This creates riduru.Instruction and riduru.InstructionIterator and sets the type pointers
    // that NewInstruction and NewIterator allocate from; decode, decode_address and iteration all
    // depend on it.
    ReadyTypes(module);

    py::class_<PyDisassembler>(module, "Disassembler",
                               "Decodes the instructions of data, one at a time or over the range from start "
                               "to end. Labels are those of the listing of the range.")
        .def(py::init([](py::handle data, py::handle core, py::handle base, py::handle endian, py::handle complete,
                         py::handle start, py::handle end, py::handle machine, py::handle symbols, py::handle names,
                         py::handle analyze, py::handle entry, py::handle input) {
                 // RequestOf parses and checks every option before the PyDisassembler is built, so
                 // a bad keyword raises before the data's buffer is taken.
                 return std::make_unique<PyDisassembler>(
                     data, RequestOf(core, base, endian, complete, start, end, machine, symbols, names, analyze, entry),
                     input);
             }),
             py::arg("data"), py::arg("core") = "R3000", py::kw_only(), py::arg("base") = 0,
             py::arg("endian") = py::none(), py::arg("complete") = false, py::arg("start") = 0,
             py::arg("end") = py::none(), py::arg("machine") = py::none(), py::arg("symbols") = py::none(),
             py::arg("names") = py::none(), py::arg("analyze") = false, py::arg("entry") = py::none(),
             py::arg("input") = "raw")
        .def_property_readonly("start", [](const PyDisassembler& d) { return d.Get().StartOffset(); })
        .def_property_readonly("end", [](const PyDisassembler& d) { return d.Get().EndOffset(); })
        .def(
            "decode",
            [](const PyDisassembler& d, py::handle offset) {
                // Integer accepts offsets from 0 to kLargestOffset (2^48); a bool or any other
                // value outside that range raises before Decode is reached.
                return NewInstruction(d.Get().Decode(Integer(offset, "offset", 0, kLargestOffset)));
            },
            py::arg("offset"), "the instruction at a file offset of the data")
        .def(
            "decode_address",
            [](const PyDisassembler& d, py::handle address) {
                // Addresses must fit in 32 bits, so 0xFFFFFFFF is the largest one accepted.
                return NewInstruction(
                    d.Get().DecodeAddress(static_cast<std::uint32_t>(Integer(address, "address", 0, 0xFFFFFFFF))));
            },
            py::arg("address"), "the instruction shown at an address")
        .def("__iter__", [](py::object self) { return NewIterator(self); });

    module.def(
        "disassemble",
        [](py::handle data, py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
           py::handle end, py::handle machine, py::handle symbols, py::handle names, py::handle analyze,
           py::handle entry, py::handle input) {
            // Casting the unique_ptr gives the new Python object ownership of the PyDisassembler.
            // The iterator then holds that object, so the data stays held until the iterator is
            // freed.
            py::object owner = py::cast(std::make_unique<PyDisassembler>(
                data, RequestOf(core, base, endian, complete, start, end, machine, symbols, names, analyze, entry),
                input));
            return NewIterator(owner);
        },
        py::arg("data"), py::arg("core") = "R3000", py::kw_only(), py::arg("base") = 0, py::arg("endian") = py::none(),
        py::arg("complete") = false, py::arg("start") = 0, py::arg("end") = py::none(),
        py::arg("machine") = py::none(), py::arg("symbols") = py::none(), py::arg("names") = py::none(),
        py::arg("analyze") = false, py::arg("entry") = py::none(), py::arg("input") = "raw",
        "The instructions of data (bytes, bytearray or memoryview, read without a copy) from start to end, "
        "one Instruction each, as the listing lists them. base is the address of start. machine "
        "('jaguar' or 'playstation') names the machine's registers; symbols (a symbol file's path or a list "
        "of them) and names (a dict of address to name, yielding to the files) name addresses. endian is "
        "'big' or 'little' (default: little for machine='playstation', else big). input is 'raw', 'psx-exe', "
        "'elf' or 'auto' (by the first bytes): an executable's header gives the code's place, address, byte "
        "order and names. analyze=True maps the program first, from the entry addresses (an int or a "
        "list of them), the names' functions, or the start: labels are then the map's.");

    module.def(
        "listing",
        [](py::handle data, py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
           py::handle end, py::handle format, py::handle mode, py::handle offsetFirst, py::handle numericRegisters,
           py::handle threads, py::object out, py::handle machine, py::handle symbols, py::handle names,
           py::handle analyze, py::handle entry, py::handle input) -> py::object {
            // request is not const because it is moved into WriteExecutable once the listing
            // starts.
            Request request =
                RequestOf(core, base, endian, complete, start, end, machine, symbols, names, analyze, entry);
            ListingOptions listing;
            // The accepted format words are read from OutputFormats(), the same source as FORMATS.
            std::vector<std::pair<std::string_view, OutputFormat>> formats;
            for (const OutputFormatName& known : OutputFormats()) {
                formats.emplace_back(known.name, known.format);
            }
            listing.format = Choice<OutputFormat>(format, "format", formats);
            listing.mode = Choice<ListingMode>(
                mode, "mode",
                {{"disassemble", ListingMode::Disassemble}, {"hunt", ListingMode::Hunt}, {"regions", ListingMode::Regions}});
            listing.offsetFirst = Flag(offsetFirst, "offset_first");
            listing.numericRegisters = Flag(numericRegisters, "numeric_registers");
            // threads must be an int from 0 to 64.
            listing.threads = static_cast<unsigned>(Integer(threads, "threads", 0, 64));
            // out is checked before the buffer is taken and before any listing work starts, so an
            // object without write fails at once. None is allowed and means return the text.
            if (!out.is_none() && !py::hasattr(out, "write")) {
                throw py::type_error("out must have a write method, as a text file has; " + TypeName(out) +
                                     " has none");
            }
            // The buffer stays held for the rest of the call, including the stretch where the
            // interpreter lock is released.
            const HeldBuffer buffer(data);
            // A nullopt result means the data is listed as raw bytes; a Container means input
            // described an executable with code sections.
            const std::optional<Container> container = ContainerOf(buffer.Bytes(), input, request);
            // An executable may only be listed in disassemble mode; hunt and regions are refused
            // for it here.
            if (container && listing.mode != ListingMode::Disassemble) {
                throw py::value_error("an executable is disassembled: mode must be 'disassemble' with input=" +
                                      Repr(input));
            }
            // The warnings in the program's words, in the order it says them.
            std::vector<std::string> warnings;
            // The mutex makes each append exclusive, so overlapping calls to warn cannot corrupt
            // the vector or lose a warning.
            std::mutex heard;
            // The lambda captures both locals by reference. This holds up because the listing has
            // finished before the vector is read below and before either local goes out of scope.
            listing.warn = [&warnings, &heard](std::string_view warning) {
                const std::lock_guard<std::mutex> lock(heard);
                warnings.emplace_back(warning);
            };
            // text is always constructed, but it only receives the listing when out is None.
            TextSink text;
            // WriterSink looks up out.write when it is constructed, so it is built only when an
            // out object was given.
            std::optional<WriterSink> writer;
            if (!out.is_none()) {
                writer.emplace(out);
            }
            // From here the listing writes to one sink, either the Python writer or the in-memory
            // text.
            ListingSink& sink = writer ? static_cast<ListingSink&>(*writer) : static_cast<ListingSink&>(text);
            {
                // The lock stays released for the whole listing. WriterSink takes it back for each
                // piece, and at the end of this block the lock is re-acquired before any Python
                // object is built.
                const py::gil_scoped_release released;
                if (container) {
                    // Assembler output is a single source for a single section. An ELF file with
                    // more than one code section is refused before anything is written.
                    if (container->kind == InputKind::Elf && listing.format == OutputFormat::Assembler &&
                        container->sections.size() > 1) {
                        throw Error(ErrorKind::InvalidArgument,
                                    "assembler source is of one section, and the ELF file has " +
                                        std::to_string(container->sections.size()) +
                                        ": give one's bytes with input='raw'");
                    }
                    // request is moved because nothing reads it after this call.
                    WriteExecutable(buffer.Bytes(), *container, std::move(request), listing, sink);
                } else {
                    // Raw data is listed in one pass over the whole buffer, using the request's
                    // options unchanged.
                    MakeListing(buffer.Bytes(), request.options, listing, sink);
                }
            }
            // Warnings are turned into str only after the lock is back, and they keep the order in
            // which warn received them.
            py::tuple said(warnings.size());
            for (std::size_t i = 0; i < warnings.size(); ++i) {
                said[i] = TextOf(warnings[i]);
            }
            // When out is given, the text has already gone to out.write piece by piece, so only
            // the warnings tuple is returned.
            if (!out.is_none()) {
                return said;
            }
            // Calling Listing with the text makes a str-subclass instance. Setting warnings on the
            // instance shadows the empty tuple defined on the class.
            py::object made = py::reinterpret_borrow<py::object>(listingType)(TextOf(text.text));
            made.attr("warnings") = said;
            return made;
        },
        py::arg("data"), py::arg("core") = "R3000", py::kw_only(), py::arg("base") = 0, py::arg("endian") = py::none(),
        py::arg("complete") = false, py::arg("start") = 0, py::arg("end") = py::none(), py::arg("format") = "text",
        py::arg("mode") = "disassemble", py::arg("offset_first") = false, py::arg("numeric_registers") = false,
        py::arg("threads") = 0, py::arg("out") = py::none(), py::arg("machine") = py::none(),
        py::arg("symbols") = py::none(), py::arg("names") = py::none(), py::arg("analyze") = false,
        py::arg("entry") = py::none(), py::arg("input") = "raw",
        "The listing of data, byte for byte what the command line writes on standard output: format 'text', "
        "'jsonl' or 'asm'; mode 'disassemble', 'hunt' or 'regions' (Jaguar cores). Returned as a Listing (a "
        "str whose warnings are the warnings the program prints, in its words), or written piece by piece to "
        "out.write when out is given, and then the warnings returned. machine, symbols, names, endian, input, "
        "analyze and entry are those of disassemble().");

    module.def(
        "analyze",
        [](py::handle data, py::handle core, py::handle base, py::handle endian, py::handle complete, py::handle start,
           py::handle end, py::handle machine, py::handle symbols, py::handle names, py::handle entry) {
            // Py_True is passed as the analyze argument, so RequestOf's Flag check always passes
            // and the program is always mapped.
            const Request request =
                RequestOf(core, base, endian, complete, start, end, machine, symbols, names, Py_True, entry);
            const HeldBuffer buffer(data);
            // mapped is declared outside the block so it can be filled while the lock is released
            // and read after the lock is back.
            MappedProgram mapped;
            {
                const py::gil_scoped_release released;
                // Mapping runs without the interpreter lock and touches no Python object;
                // conversion to dicts starts only after the block ends.
                mapped = MapOfProgram(buffer.Bytes(), request.options);
            }
            py::list functions;
            for (const MappedFunction& function : mapped.functions) {
                py::dict item;
                item["name"] = TextOf(function.name);
                item["start"] = function.start;
                item["end"] = function.end;
                functions.append(item);
            }
            // The word is chosen by the kind's underlying value: 0 is 'data', 1 'string' and 2
            // 'jump table'.
            static const char* const kKinds[] = {"data", "string", "jump table"};
            py::list items;
            for (const MappedData& datum : mapped.data) {
                py::dict item;
                item["address"] = datum.address;
                item["size"] = datum.size;
                item["kind"] = kKinds[static_cast<unsigned>(datum.kind)];
                items.append(item);
            }
            // References and register accesses share this table: 0 is 'whole', 1 'hi' and 2 'lo'.
            static const char* const kParts[] = {"whole", "hi", "lo"};
            py::list references;
            for (const MappedReference& reference : mapped.references) {
                py::dict item;
                item["place"] = reference.place;
                item["target"] = reference.target;
                item["part"] = kParts[static_cast<unsigned>(reference.part)];
                // An empty symbol becomes None, so a reference with no symbol reads None rather
                // than ''.
                item["symbol"] = TextOrNone(reference.symbol);
                references.append(item);
            }
            py::list registers;
            for (const MappedMachineRegister& reached : mapped.registers) {
                py::dict item;
                item["place"] = reached.place;
                item["address"] = reached.address;
                item["part"] = kParts[static_cast<unsigned>(reached.part)];
                item["name"] = TextOf(reached.name);
                registers.append(item);
            }
            py::list calls;
            for (const MappedBiosCall& call : mapped.biosCalls) {
                py::dict item;
                item["place"] = call.place;
                item["call"] = TextOf(call.call);
                item["number"] = call.number;
                item["name"] = TextOrNone(call.name);
                calls.append(item);
            }
            // The result always has all five keys; any of the lists may be empty.
            py::dict map;
            map["functions"] = functions;
            map["data"] = items;
            map["references"] = references;
            map["registers"] = registers;
            map["bios_calls"] = calls;
            return map;
        },
        py::arg("data"), py::arg("core") = "R3000", py::kw_only(), py::arg("base") = 0, py::arg("endian") = "big",
        py::arg("complete") = false, py::arg("start") = 0, py::arg("end") = py::none(),
        py::arg("machine") = py::none(), py::arg("symbols") = py::none(), py::arg("names") = py::none(),
        py::arg("entry") = py::none(),
        "The program map of data (R3000), as listing(analyze=True) shows it: a dict of 'functions' (name, "
        "start, end), 'data' (address, size, kind: 'data', 'string' or 'jump table') and 'references' "
        "(place, target, part: 'hi', 'lo' or 'whole', symbol), each in address order; with "
        "machine='playstation' also 'registers' (place, address, part: 'hi' or 'lo', name: the I/O "
        "register reached through a base register's known value) and 'bios_calls' (place, call: "
        "'B(3Fh)' or 'SYS(01h)', number, name or None). Its entry points are those of disassemble().");

    py::class_<JaguarRegion>(module, "Region", "A region of Jaguar RISC code.")
        .def_readonly("start", &JaguarRegion::start, "offset of its first byte in the data")
        .def_readonly("end", &JaguarRegion::end, "offset just after its last byte")
        .def_property_readonly("variant", [](const JaguarRegion& r) { return std::string(VariantName(r.variant)); },
                               "'GPU', 'DSP' or 'either': the processor it fits best")
        .def_readonly("confidence", &JaguarRegion::confidence, "0 to 100")
        .def_property_readonly(
            "origin",
            [](const JaguarRegion& r) -> py::object {
                // An origin is shown only when originConfidence is above 0. A confidence of 0
                // means none was found, and origin then reads None whatever r.origin holds.
                return r.originConfidence > 0 ? py::object(py::int_(r.origin)) : py::object(py::none());
            },
            "the address of its first byte when it runs (in the GPU's or the DSP's local RAM), or None where "
            "none was found")
        .def_property_readonly(
            "origin_confidence",
            [](const JaguarRegion& r) -> py::object {
                return r.originConfidence > 0 ? py::object(py::int_(r.originConfidence)) : py::object(py::none());
            },
            "1 to 100 where an origin was found, else None")
        .def("__repr__", [](const JaguarRegion& r) {
            // A region from 16 to 64, fitting the GPU at 90 percent, reads "<riduru.Region 16-64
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
            // released was declared after buffer, so it is destroyed first. The lock is therefore
            // back before HeldBuffer's destructor releases the view.
            const py::gil_scoped_release released;
            // The returned vector is converted to a list of Region objects by pybind11, after this
            // lambda returns and the lock has been re-acquired.
            return FindJaguarRegions(buffer.Bytes(), search);
        },
        py::arg("data"), py::kw_only(), py::arg("odd_offsets") = false, py::arg("minimum_confidence") = 50,
        "The regions of Jaguar GPU or DSP code in data, ordered by start.");
}
