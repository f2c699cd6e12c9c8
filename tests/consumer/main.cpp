// Decodes every row of a table of instructions (tests/api/instructions.tsv)
// and checks each field the library gives; then lists a row through a sink.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <riduru/riduru.h>

namespace rd = VEDURIZEDUDIVOZIVO;

namespace {

// Splits on the separator and keeps empty fields. getline yields nothing after a final separator,
// so the check below adds that last empty field. For example, "a\t\tb\t" gives {"a", "", "b", ""},
// and an empty text gives no fields.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    // Without this, a row whose last column is empty would have one field fewer than the header,
    // and the lookup in main would give "?" for that column.
    if (!text.empty() && text.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

// Reads two hex digits per byte. The loop bound drops an odd trailing digit, so "abc" gives the
// single byte 0xab, and an empty string gives no bytes.
std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// These are the words the table's operand-fields column uses for each operand type. "?" is
// returned for a value outside the listed cases.
const char* TypeName(rd::OperandType type)
{
    switch (type) {
    case rd::OperandType::Register: return "register";
    case rd::OperandType::Immediate: return "immediate";
    case rd::OperandType::Memory: return "memory";
    case rd::OperandType::Target: return "target";
    case rd::OperandType::Condition: return "condition";
    }
    return "?";
}

// RegisterBank::None and any unlisted value both print "-", which is the table's mark for an empty
// cell.
const char* BankName(rd::RegisterBank bank)
{
    switch (bank) {
    case rd::RegisterBank::General: return "general";
    case rd::RegisterBank::Float: return "float";
    case rd::RegisterBank::Cop0: return "cop0";
    case rd::RegisterBank::CopData: return "cop_data";
    case rd::RegisterBank::CopControl: return "cop_control";
    case rd::RegisterBank::Pc: return "pc";
    case rd::RegisterBank::None: break;
    }
    return "-";
}

// The operands as the table writes them: type:bank:number:bits:value.
std::string OperandFields(const rd::DecodedInstruction& instruction)
{
    std::string fields;
    for (const rd::DecodedOperand& operand : instruction.operands) {
        // Only immediate and memory operands have their width compared. Every other type prints 0
        // in that place, so whatever bits holds for a register or target does not affect the
        // check.
        const bool sized = operand.type == rd::OperandType::Immediate || operand.type == rd::OperandType::Memory;
        fields += (fields.empty() ? "" : " ") + std::string(TypeName(operand.type)) + ":" + BankName(operand.bank) +
                  ":" + std::to_string(operand.number) + ":" + std::to_string(sized ? operand.bits : 0) + ":" +
                  std::to_string(operand.value);
    }
    // An instruction without operands is written "-", the same as the table writes it.
    return fields.empty() ? "-" : fields;
}

// Counts wrong fields and rows that threw, across the whole table; main's exit status depends on
// it.
int failures = 0;

// Compares as text, so callers turn numbers into strings first. A mismatch adds one failure and
// names the row and field on standard error.
void Expect(const std::string& what, const std::string& got, const std::string& wanted)
{
    if (got != wanted) {
        ++failures;
        std::cerr << what << ": got '" << got << "', expected '" << wanted << "'\n";
    }
}

// Counts the newline characters in everything the listing writes, over all Write calls, so text
// split across calls is still counted once.
class LineCounter : public rd::ListingSink {
public:
    void Write(std::string_view text) override
    {
        for (const char c : text) {
            lines += c == '\n' ? 1 : 0;
        }
    }
    int lines = 0;
};

}  // namespace

// Exits with 2 on wrong usage, 1 when the table has no rows or any field is wrong, and 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: consumer TABLE\n";
        return 2;
    }
    // A table that cannot be opened reads no lines and so ends in the "no rows" error below.
    std::ifstream table(argv[1]);
    std::string line;
    std::vector<std::string> names;
    int rows = 0;
    while (std::getline(table, line)) {
        // Blank lines and '#' lines are skipped both before and after the header.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The first line that is kept is the header. Its column names are used to find each field
        // by name, so the columns may come in any order.
        if (names.empty()) {
            names = Split(line, '\t');
            continue;
        }
        const std::vector<std::string> fields = Split(line, '\t');
        // Returns the field under the named column, or "?" when the header lacks that column or
        // the row is shorter.
        const auto field = [&](const std::string& name) {
            for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) {
                if (names[i] == name) {
                    return fields[i];
                }
            }
            return std::string("?");
        };
        ++rows;
        // Identifies the row in every message: core, hex bytes and mode.
        const std::string row = field("core") + " " + field("bytes") + " " + field("mode");
        try {
            rd::DecodeOptions options;
            options.core = rd::CoreNamed(field("core"));
            options.byteOrder = field("endian") == "little" ? rd::ByteOrder::Little : rd::ByteOrder::Big;
            options.mode = field("mode") == "complete" ? rd::DecodeMode::Complete : rd::DecodeMode::Classic;
            options.baseAddress = static_cast<std::uint32_t>(std::stoul(field("base"), nullptr, 16));
            const std::vector<std::uint8_t> bytes = FromHex(field("bytes"));
            const rd::Disassembler disassembler(bytes, options);
            // Only offset 0 is decoded, so each row checks one instruction.
            const rd::DecodedInstruction instruction = disassembler.Decode(0);

            // Stays "-" when the instruction has no target, matching how the table marks that
            // case.
            char target[16] = "-";
            if (instruction.target) {
                std::snprintf(target, sizeof target, "%x", *instruction.target);
            }
            // The undecoded test comes first, so an instruction that is both undecoded and
            // incomplete is reported as "undecoded".
            const std::string flags = instruction.undecoded ? "undecoded" : instruction.Incomplete() ? "incomplete" : "-";
            Expect(row + " address", std::to_string(instruction.address), std::to_string(options.baseAddress));
            Expect(row + " size", std::to_string(instruction.size), field("size"));
            // Bytes() is expected to give the row's byte count capped at 8. For example, 10 bytes
            // in the row expects 8, and 4 bytes expects 4.
            Expect(row + " bytes", std::to_string(instruction.Bytes().size()), std::to_string(std::min<std::size_t>(bytes.size(), 8)));
            Expect(row + " mnemonic", instruction.mnemonic, field("mnemonic"));
            Expect(row + " operands", instruction.operandsText, field("operands"));
            Expect(row + " comment", instruction.comment, field("comment"));
            Expect(row + " target", target, field("target"));
            Expect(row + " label", instruction.label.empty() ? "-" : instruction.label, field("label"));
            Expect(row + " flags", flags, field("flags"));
            Expect(row + " operand fields", OperandFields(instruction), field("operand-fields"));

            LineCounter counter;
            // Lists the same bytes with the same options through the sink. The whole listing must
            // hold exactly one line.
            rd::MakeListing(bytes, options, {}, counter);
            Expect(row + " listing lines", std::to_string(counter.lines), "1");
        } catch (const rd::Error& error) {
            ++failures;
            std::cerr << row << ": " << error.what() << "\n";
        }
    }
    // An empty table fails here, so a run that checked nothing cannot pass.
    if (rows == 0) {
        std::cerr << "no rows in " << argv[1] << "\n";
        return 1;
    }
    std::cout << "riduru " << rd::RiduruVersion() << " (headers " << RIDURU_VERSION << "): " << rows
              << " instructions, " << failures << " wrong fields\n";
    // Zero only when every field of every row matched and no row threw.
    return failures == 0 ? 0 : 1;
}
