/*
 * A small two-pass assembler for the GPU and DSP instruction set, kept as a test oracle: Run
 * splits the source into lines, Tokenize splits each line, and Line treats it as a label, an
 * equate, a directive or an instruction, encoding the result into big-endian 16-bit words. Pass 1
 * defines the symbols, with forward references standing as values not known yet. Pass 2 reads
 * every line again with all symbols in place, and only its bytes are returned. Every problem
 * throws a Refusal, which Run turns into an empty result and a "line N: message" text, naming the
 * equate's own line for a fault inside an equate. Input on which assemblers may disagree, such as
 * values wider than 32 bits, a MOVEI right after a jump, or a second .org that moves the location,
 * is refused rather than assembled.
 */
#include "MadMacAssembler.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace riduru_test {
namespace {

// What ends the assembly: a message and the line it belongs to, 0 standing
// for the line being read.
struct Refusal {
    std::string message;
    std::size_t line = 0;
};

// Refuse always leaves the line at 0; EvaluateSymbol later fills in an equate's line, and
// otherwise Run names the line being read.
[[noreturn]] void Refuse(std::string message)
{
    throw Refusal{std::move(message)};
}

// Folds ASCII case through unsigned char, so bytes above 0x7F do not reach tolower as negative
// values. Mnemonics, directives, conditions, "pc" and "equ" all compare in lower case.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The digits are taken from the 64-bit two's-complement pattern, so Hex(255) is "$FF", Hex(0) is
// "$0" thanks to the do-while, and Hex(-1) is "$FFFFFFFFFFFFFFFF". The $ prefix is the form
// Tokenize reads as hex.
std::string Hex(std::int64_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    auto rest = static_cast<std::uint64_t>(value);
    do {
        text.insert(text.begin(), kDigits[rest & 15]);
        rest >>= 4;
    } while (rest != 0);
    return "$" + text;
}

// Values are 32 bits, signed or not; anything wider is refused rather than
// wrapped, since the assemblers differ in how they wrap.
constexpr std::int64_t kLowest = -(std::int64_t{1} << 31);
// This range, -2^31 to 2^32 - 1, takes both the signed and the unsigned reading of a 32-bit value.
constexpr std::int64_t kHighest = (std::int64_t{1} << 32) - 1;

// ---- Tokens --------------------------------------------------------------

enum class TokenKind : std::uint8_t { Name, Number, Hash, Open, Close, Plus, Minus, Star, Slash, Comma, Colon, Equals };

// text views into the source passed to Run, so tokens copied into an equate stay valid for as long
// as Run runs; number is set only for Number tokens.
struct Token {
    TokenKind kind;
    std::string_view text;
    std::int64_t number = 0;
};

using Tokens = std::span<const Token>;

struct Punctuation {
    char c;
    TokenKind kind;
};

// Tokenize searches this table for any character that is not blank, a comment, a number or a name.
constexpr std::array<Punctuation, 10> kPunctuation = {{
    {'#', TokenKind::Hash},
    {'(', TokenKind::Open},
    {')', TokenKind::Close},
    {'+', TokenKind::Plus},
    {'-', TokenKind::Minus},
    {'*', TokenKind::Star},
    {'/', TokenKind::Slash},
    {',', TokenKind::Comma},
    {':', TokenKind::Colon},
    {'=', TokenKind::Equals},
}};

// Numbers are scanned with this too, so "12ab" or "$1G" becomes one token that is then refused as
// a whole, rather than a number followed by a name.
bool IsNamePart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// Returns -1 for a character that is not a digit of the radix: 'a' in radix 10 gives 10, which is
// refused, 'F' in radix 16 gives 15, and 'g' gives -1 in either radix.
int DigitValue(char c, int radix)
{
    const int value = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                      : std::isxdigit(static_cast<unsigned char>(c)) != 0
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : -1;
    return value < radix ? value : -1;
}

// The tokens of a line up to its comment. A name may hold dots, for dc.w and
// .org; a number is $hex or decimal and nothing else.
std::vector<Token> Tokenize(std::string_view line)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == ' ' || c == '\t') {
            ++at;
            continue;
        }
        // A ';' ends the line's tokens; whatever follows is a comment.
        if (c == ';') {
            break;
        }
        const std::size_t start = at;
        if (c == '$' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
            const int radix = c == '$' ? 16 : 10;
            at += c == '$' ? 1 : 0;
            const std::size_t digitsStart = at;
            while (at < line.size() && IsNamePart(line[at])) {
                ++at;
            }
            const std::string text(line.substr(start, at - start));
            // The full text is built first, so the messages below can quote it; a lone "$" is
            // refused here.
            if (at == digitsStart) {
                Refuse("$ without hex digits");
            }
            for (const char digit : line.substr(digitsStart, at - digitsStart)) {
                if (DigitValue(digit, radix) < 0) {
                    Refuse("bad number " + text);
                }
            }
            // "0" on its own is allowed, but a decimal number such as "010" is refused.
            if (radix == 10 && line[start] == '0' && at - start > 1) {
                Refuse("decimal number with a leading zero: " + text);
            }
            std::int64_t value = 0;
            for (const char digit : line.substr(digitsStart, at - digitsStart)) {
                value = value * radix + DigitValue(digit, radix);
                // The check runs after each digit, so the value stays far inside int64 before it
                // is refused. Numbers are never negative here, since '-' is a separate token.
                if (value > kHighest) {
                    Refuse("number " + text + " is wider than 32 bits");
                }
            }
            tokens.push_back({TokenKind::Number, line.substr(start, at - start), value});
            continue;
        }
        // A name starts with a letter, '_' or '.', and then takes digits too.
        if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.') {
            while (at < line.size() && IsNamePart(line[at])) {
                ++at;
            }
            tokens.push_back({TokenKind::Name, line.substr(start, at - start)});
            continue;
        }
        const Punctuation* punctuation = nullptr;
        for (const Punctuation& p : kPunctuation) {
            if (p.c == c) {
                punctuation = &p;
            }
        }
        if (punctuation == nullptr) {
            const auto byte = static_cast<unsigned char>(c);
            // A printable character is quoted in the message; any other byte is shown in hex, so
            // byte 0xC3 gives "unexpected byte $C3".
            Refuse(std::isprint(byte) != 0 ? "unexpected '" + std::string(1, c) + "'" : "unexpected byte " + Hex(byte));
        }
        tokens.push_back({punctuation->kind, line.substr(at, 1)});
        ++at;
    }
    return tokens;
}

// ---- Registers and conditions --------------------------------------------

std::optional<unsigned> RegisterNumber(std::string_view name)
{
    // This accepts r0..r31 in either case. A three-character name with a zero after the r, such as
    // "r05", is refused, while "r0" passes; "r3x" fails on the x, and "r32" is parsed and then
    // refused by the bound below.
    if (name.size() < 2 || name.size() > 3 || (name[0] != 'r' && name[0] != 'R') ||
        (name.size() == 3 && name[1] == '0')) {
        return std::nullopt;
    }
    unsigned number = 0;
    for (const char c : name.substr(1)) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number < 32 ? std::optional<unsigned>(number) : std::nullopt;
}

bool IsPc(std::string_view name)
{
    // "pc", "PC" and "Pc" all match.
    return Lower(name) == "pc";
}

struct ConditionName {
    std::string_view name;
    std::uint8_t number;
};

// The condition names the assemblers know, for JUMP and JR.
constexpr std::array<ConditionName, 26> kConditions = {{
    {"t", 0},    {"a", 0},     {"ne", 1},   {"nz", 1},  {"eq", 2},   {"z", 2},    {"cc", 4},
    {"nc", 4},   {"hs", 4},    {"hi", 5},   {"ncnz", 5}, {"ncz", 6},  {"cs", 8},   {"c", 8},
    {"lo", 8},   {"cnz", 9},   {"cz", 10},  {"pl", 20}, {"nn", 20},  {"nnnz", 21}, {"nnz", 22},
    {"mi", 24},  {"n", 24},    {"n_nz", 25}, {"n_z", 26}, {"f", 31},
}};

// A case-insensitive linear search; several aliases share one number, so "ne" and "nz" both give
// 1.
std::optional<unsigned> ConditionNumber(std::string_view name)
{
    const std::string lower = Lower(name);
    for (const ConditionName& condition : kConditions) {
        if (condition.name == lower) {
            return condition.number;
        }
    }
    return std::nullopt;
}

// ---- Instruction forms -----------------------------------------------------

// How an operand is written and which bits of the word it fills.
enum class Kind : std::uint8_t {
    None,
    Rs,          // rN into bits 5-9
    Rd,          // rN into bits 0-4
    Quick,       // #1..32 into bits 5-9, 32 as 0
    Bit,         // #0..31 into bits 5-9
    Signed,      // #-16..15 into bits 5-9
    CountDown,   // #1..32 into bits 5-9 as 32 - n
    Long,        // #value in the two words after the word, low word first
    IndirectRs,  // (rN), rN into bits 5-9
    R14Longs,    // (r14+n), n counted in longs, 1..32, into bits 5-9 with 32 as 0
    // Like R14Longs, with r15 as the base.
    R15Longs,
    R14Rs,       // (r14+rN), rN into bits 5-9
    // Like R14Rs, with r15 as the base.
    R15Rs,
    Pc,          // pc
    Condition,   // a condition name or 0..31 into bits 0-4
    Target,      // a JR target, -16..15 words from the next word, into bits 5-9
};

// A form marked Gpu or Dsp assembles only for that core, which lets one opcode stand for different
// instructions on each: 32 is sat8 on the GPU and subqmod on the DSP.
enum class Cores : std::uint8_t { Both, Gpu, Dsp };

struct Form {
    std::string_view mnemonic;
    std::uint8_t opcode;
    std::array<Kind, 2> operands;
    Cores cores = Cores::Both;
    std::uint8_t fixedRs = 0;  // bits 5-9 of a form that takes no operand there
};

using enum Kind;

// A mnemonic may have several forms; the first whose operands fit is taken.
constexpr auto kForms = std::to_array<Form>({
    {"add", 0, {Rs, Rd}},
    {"addc", 1, {Rs, Rd}},
    {"addq", 2, {Quick, Rd}},
    {"addqt", 3, {Quick, Rd}},
    {"sub", 4, {Rs, Rd}},
    {"subc", 5, {Rs, Rd}},
    {"subq", 6, {Quick, Rd}},
    {"subqt", 7, {Quick, Rd}},
    {"neg", 8, {Rd}},
    {"and", 9, {Rs, Rd}},
    {"or", 10, {Rs, Rd}},
    {"xor", 11, {Rs, Rd}},
    {"not", 12, {Rd}},
    {"btst", 13, {Bit, Rd}},
    {"bset", 14, {Bit, Rd}},
    {"bclr", 15, {Bit, Rd}},
    {"mult", 16, {Rs, Rd}},
    {"imult", 17, {Rs, Rd}},
    {"imultn", 18, {Rs, Rd}},
    {"resmac", 19, {Rd}},
    {"imacn", 20, {Rs, Rd}},
    {"div", 21, {Rs, Rd}},
    {"abs", 22, {Rd}},
    {"sh", 23, {Rs, Rd}},
    {"shlq", 24, {CountDown, Rd}},
    {"shrq", 25, {Quick, Rd}},
    {"sha", 26, {Rs, Rd}},
    {"sharq", 27, {Quick, Rd}},
    {"ror", 28, {Rs, Rd}},
    {"rorq", 29, {Quick, Rd}},
    {"rolq", 29, {CountDown, Rd}},
    {"cmp", 30, {Rs, Rd}},
    {"cmpq", 31, {Signed, Rd}},
    {"sat8", 32, {Rd}, Cores::Gpu},
    {"subqmod", 32, {Quick, Rd}, Cores::Dsp},
    {"sat16", 33, {Rd}, Cores::Gpu},
    {"sat16s", 33, {Rd}, Cores::Dsp},
    {"move", 34, {Rs, Rd}},
    {"move", 51, {Pc, Rd}},
    {"moveq", 35, {Bit, Rd}},
    {"moveta", 36, {Rs, Rd}},
    {"movefa", 37, {Rs, Rd}},
    {"movei", 38, {Long, Rd}},
    {"loadb", 39, {IndirectRs, Rd}},
    {"loadw", 40, {IndirectRs, Rd}},
    {"load", 41, {IndirectRs, Rd}},
    {"load", 43, {R14Longs, Rd}},
    {"load", 44, {R15Longs, Rd}},
    {"load", 58, {R14Rs, Rd}},
    {"load", 59, {R15Rs, Rd}},
    {"loadp", 42, {IndirectRs, Rd}, Cores::Gpu},
    {"sat32s", 42, {Rd}, Cores::Dsp},
    {"storeb", 45, {Rd, IndirectRs}},
    {"storew", 46, {Rd, IndirectRs}},
    {"store", 47, {Rd, IndirectRs}},
    {"store", 49, {Rd, R14Longs}},
    {"store", 50, {Rd, R15Longs}},
    {"store", 60, {Rd, R14Rs}},
    {"store", 61, {Rd, R15Rs}},
    {"storep", 48, {Rd, IndirectRs}, Cores::Gpu},
    {"mirror", 48, {Rd}, Cores::Dsp},
    {"jump", 52, {Condition, IndirectRs}},
    {"jump", 52, {IndirectRs}},
    {"jr", 53, {Condition, Target}},
    {"jr", 53, {Target}},
    {"mmult", 54, {Rs, Rd}},
    {"mtoi", 55, {Rs, Rd}},
    {"normi", 56, {Rs, Rd}},
    {"nop", 57, {}},
    {"sat24", 62, {Rd}},
    {"pack", 63, {Rd}, Cores::Gpu},
    {"unpack", 63, {Rd}, Cores::Gpu, 1},
    {"addqmod", 63, {Quick, Rd}, Cores::Dsp},
});

// An opcode above 63 would spill past bit 15 once Encode shifts it left by 10, so this is checked
// at compile time.
constexpr bool FormsFit()
{
    for (const Form& form : kForms) {
        if (form.mnemonic.empty() || form.opcode > 63) {
            return false;
        }
    }
    return true;
}

static_assert(FormsFit(), "every form needs a mnemonic and a 6-bit opcode");

// ---- Operands ------------------------------------------------------------

enum class Shape : std::uint8_t { Register, Pc, Immediate, Indirect, IndexedRegister, IndexedValue, Value };

// expression is a span into the token vector Line builds, so an Operand is valid only while that
// line is being handled.
struct Operand {
    Shape shape = Shape::Value;
    unsigned reg = 0;    // the register, or the base register of (rN...)
    unsigned index = 0;  // the register after + in (rN+rM)
    Tokens expression;   // the value of #value, (rN+value) or value
};

std::optional<unsigned> RegisterToken(const Token& token)
{
    return token.kind == TokenKind::Name ? RegisterNumber(token.text) : std::nullopt;
}

// tokens is never empty here, because SplitOperands refuses empty operands. A lone name is tested
// as a register and then as pc before it falls through to Value, where it may be a symbol or a
// condition. For a parenthesised operand, "(r14+3)" gives IndexedValue, "(r14+r2)" gives
// IndexedRegister, and "(r14+r2+1)" gives IndexedValue with the expression r2+1, which Evaluate
// later refuses because r2 is a register. A parenthesis without a register after it, such as
// "(5)", stays a Value.
Operand Classify(Tokens tokens)
{
    if (tokens.size() == 1 && tokens[0].kind == TokenKind::Name) {
        if (const auto reg = RegisterNumber(tokens[0].text)) {
            return {Shape::Register, *reg, 0, {}};
        }
        if (IsPc(tokens[0].text)) {
            return {Shape::Pc, 0, 0, {}};
        }
    }
    if (tokens[0].kind == TokenKind::Hash) {
        if (tokens.size() == 1) {
            Refuse("# without a value");
        }
        return {Shape::Immediate, 0, 0, tokens.subspan(1)};
    }
    if (tokens[0].kind == TokenKind::Open && tokens.size() >= 3 && tokens.back().kind == TokenKind::Close) {
        if (const auto base = RegisterToken(tokens[1])) {
            const Tokens inside = tokens.subspan(2, tokens.size() - 3);
            if (inside.empty()) {
                return {Shape::Indirect, *base, 0, {}};
            }
            // "(r1 r2)" and "(r1+)" are refused here.
            if (inside[0].kind != TokenKind::Plus || inside.size() == 1) {
                Refuse("an address in registers is (rN), (rN+n) or (rN+rM)");
            }
            if (const auto index = inside.size() == 2 ? RegisterToken(inside[1]) : std::nullopt) {
                return {Shape::IndexedRegister, *base, *index, {}};
            }
            return {Shape::IndexedValue, *base, 0, inside.subspan(1)};
        }
    }
    return {Shape::Value, 0, 0, tokens};
}

// Only the shape and base register are matched here; value ranges are checked later in Encode, so
// an out-of-range immediate is refused instead of leading on to another form.
bool Fits(Kind kind, const Operand& operand)
{
    switch (kind) {
    case Rs:
    case Rd: return operand.shape == Shape::Register;
    case Quick:
    case Bit:
    case Signed:
    case CountDown:
    case Long: return operand.shape == Shape::Immediate;
    case IndirectRs: return operand.shape == Shape::Indirect;
    case R14Longs: return operand.shape == Shape::IndexedValue && operand.reg == 14;
    case R15Longs: return operand.shape == Shape::IndexedValue && operand.reg == 15;
    case R14Rs: return operand.shape == Shape::IndexedRegister && operand.reg == 14;
    case R15Rs: return operand.shape == Shape::IndexedRegister && operand.reg == 15;
    case Pc: return operand.shape == Shape::Pc;
    case Condition:
    case Target: return operand.shape == Shape::Value;
    case None: break;
    }
    return false;
}

// A form written as {Rd} has its second operand value-initialised to None, the enumerator with
// value 0, which is what ends the count.
std::size_t OperandCount(const Form& form)
{
    std::size_t count = 0;
    while (count < form.operands.size() && form.operands[count] != None) {
        ++count;
    }
    return count;
}

// The operands of a statement: the tokens between commas outside parentheses.
std::vector<Tokens> SplitOperands(Tokens tokens)
{
    std::vector<Tokens> operands;
    if (tokens.empty()) {
        return operands;
    }
    // Commas inside parentheses do not split, so "r1, (r14+r2)" gives two operands. The loop runs
    // one step past the end so that the last operand is closed; "a,,b" and a trailing comma are
    // refused as empty.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size() && tokens[i].kind == TokenKind::Open) {
            ++depth;
        } else if (i < tokens.size() && tokens[i].kind == TokenKind::Close) {
            --depth;
        } else if (i == tokens.size() || (tokens[i].kind == TokenKind::Comma && depth == 0)) {
            if (i == start) {
                Refuse("empty operand");
            }
            operands.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    return operands;
}

// ---- The assembler ---------------------------------------------------------

// A value, or in the first pass a value not known yet.
struct Value {
    std::int64_t number = 0;
    bool known = true;
};

// A label is Done from the start. An equate is Pending until its expression gives a known value,
// and Evaluating while that value is being worked out, which is how a cycle is found.
struct Symbol {
    enum class State : std::uint8_t { Pending, Evaluating, Done };
    std::size_t line = 0;
    std::int64_t value = 0;
    // The tokens are copied in pass 1 only; their text still views into the source.
    std::vector<Token> expression;     // of an equate
    std::optional<std::int64_t> here;  // '*' on the equate's line
    State state = State::Done;
};

class Assembler {
public:
    // dsp decides which core's forms are accepted and which of .gpu or .dsp the source must
    // select.
    explicit Assembler(bool dsp) : dsp(dsp) {}

    AssemblyResult Run(std::string_view source)
    {
        // Each pass resets the location, origin, core selection and bytes but keeps symbols, so
        // pass 2 sees every definition pass 1 made, and pass 1's bytes are thrown away.
        for (pass = 1; pass <= 2; ++pass) {
            coreSelected = false;
            hasOrigin = false;
            location = 0;
            lastOpcode.reset();
            bytes.clear();
            lineNumber = 0;
            std::size_t start = 0;
            while (start < source.size()) {
                std::size_t end = source.find('\n', start);
                // A last line without a newline is still read.
                end = end == std::string_view::npos ? source.size() : end;
                std::string_view line = source.substr(start, end - start);
                // A CR before the LF is dropped, so CR LF sources read the same as LF ones.
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                start = end + 1;
                ++lineNumber;
                try {
                    Line(line);
                } catch (const Refusal& refusal) {
                    // The first refusal ends the run in either pass and returns no bytes.
                    return {{}, "line " + std::to_string(refusal.line != 0 ? refusal.line : lineNumber) + ": " +
                                    refusal.message};
                }
            }
        }
        return {std::move(bytes), {}};
    }

private:
    void Line(std::string_view line)
    {
        // A '*' in column 1 is refused instead of being taken as a comment.
        if (!line.empty() && line[0] == '*') {
            Refuse("a line starting with * is not a comment here; comments start with ;");
        }
        const std::vector<Token> tokens = Tokenize(line);
        if (tokens.empty()) {
            return;
        }
        const Tokens all(tokens);
        std::size_t at = 0;
        // A label may be followed on the same line by an instruction or directive; at skips the
        // name and the colon.
        if (tokens.size() >= 2 && tokens[0].kind == TokenKind::Name && tokens[1].kind == TokenKind::Colon) {
            DefineLabel(tokens[0].text);
            at = 2;
        } else if (tokens.size() >= 2 && tokens[0].kind == TokenKind::Name &&
                   (tokens[1].kind == TokenKind::Equals ||
                    (tokens[1].kind == TokenKind::Name && Lower(tokens[1].text) == "equ"))) {
            // An equate, written "name = expr" or "name equ expr", takes the rest of the line as
            // its expression, so nothing else can follow it.
            DefineEquate(tokens[0].text, all.subspan(2));
            return;
        }
        if (at == tokens.size()) {
            return;
        }
        if (tokens[at].kind != TokenKind::Name) {
            Refuse("expected a mnemonic or a directive, not '" + std::string(tokens[at].text) + "'");
        }
        // Without a label, the first token must be indented: " nop" is taken, "nop" in column 1 is
        // refused. line[0] exists, since the line produced tokens.
        if (at == 0 && line[0] != ' ' && line[0] != '\t') {
            Refuse("column 1 holds labels and equates; " + std::string(tokens[0].text) + " must be indented");
        }
        const std::string_view word = tokens[at].text;
        const std::vector<Tokens> operands = SplitOperands(all.subspan(at + 1));
        // Directives match in any case, with or without a leading dot for the dc forms; any other
        // word goes to Instruction.
        const std::string lower = Lower(word);
        if (lower == ".gpu" || lower == ".dsp") {
            SelectCore(word, lower == ".dsp", operands);
        } else if (lower == ".org") {
            Origin(operands);
        } else if (lower == "dc.b" || lower == ".dc.b") {
            Data(word, 1, operands);
        } else if (lower == "dc.w" || lower == ".dc.w") {
            Data(word, 2, operands);
        } else if (lower == "dc.l" || lower == ".dc.l") {
            Data(word, 4, operands);
        } else {
            Instruction(word, operands);
        }
    }

    static void CheckSymbolName(std::string_view name)
    {
        // This refuses ".loop", "a.b", "r3" and "PC" as symbol names.
        if (name[0] == '.') {
            Refuse("local labels such as " + std::string(name) + " are not taken");
        }
        if (name.find('.') != std::string_view::npos) {
            Refuse("a symbol name holds no dot: " + std::string(name));
        }
        if (RegisterNumber(name) || IsPc(name)) {
            Refuse(std::string(name) + " is a register, not a symbol");
        }
    }

    // A new symbol in the first pass; in the second, the one the first made.
    Symbol& Define(std::string_view name)
    {
        CheckSymbolName(name);
        const auto found = symbols.find(name);
        // In pass 2 the lookup always finds the symbol. Pass 2 runs only after pass 1 has read
        // every line without a refusal, and the lines come in the same order.
        if (pass == 1) {
            if (found != symbols.end()) {
                Refuse(std::string(name) + " is already defined on line " + std::to_string(found->second.line));
            }
            Symbol& symbol = symbols[std::string(name)];
            symbol.line = lineNumber;
            return symbol;
        }
        return found->second;
    }

    void DefineLabel(std::string_view name)
    {
        if (!hasOrigin) {
            Refuse("label " + std::string(name) + " before the first .org");
        }
        // Every instruction is 2 bytes, or 6 with a Long operand, and every data value has the
        // size of its directive. Sizes depend on operand shapes and never on values, so the
        // location at a label in pass 2 equals its location in pass 1.
        Define(name).value = location;
    }

    void DefineEquate(std::string_view name, Tokens expression)
    {
        if (expression.empty()) {
            Refuse(std::string(name) + " is given no value");
        }
        Symbol& symbol = Define(name);
        if (pass == 1) {
            symbol.expression.assign(expression.begin(), expression.end());
            // '*' in an equate means the location on its own line; before the first .org it has
            // none.
            symbol.here = Here();
            symbol.state = Symbol::State::Pending;
        }
        // Evaluation happens right away. In pass 1 a forward reference leaves the equate Pending,
        // and pass 2 works it out again. For "a = b" followed by "b = 1", a stays unknown in pass
        // 1 and becomes 1 in pass 2.
        EvaluateSymbol(symbol);
    }

    // The location, once an .org has given one.
    std::optional<std::int64_t> Here() const
    {
        return hasOrigin ? std::optional<std::int64_t>(location) : std::nullopt;
    }

    // ---- Expressions ----

    struct Cursor {
        // The expression's tokens; at is the position of the next token to read.
        Tokens tokens;
        std::size_t at = 0;
        // The value '*' stands for in this expression, if it has one.
        std::optional<std::int64_t> here;

        bool At(TokenKind kind) const { return at < tokens.size() && tokens[at].kind == kind; }
    };

    // Precedence: Sum handles + and -, Product handles * and /, Unary handles leading minus signs,
    // and Primary handles a number, '*', a bracketed Sum or a name. The whole span must be used
    // up, so "1 2" is refused at the 2.
    Value Evaluate(Tokens tokens, std::optional<std::int64_t> here)
    {
        Cursor cursor{tokens, 0, here};
        const Value value = Sum(cursor);
        if (cursor.at != tokens.size()) {
            Refuse("unexpected '" + std::string(tokens[cursor.at].text) + "' in an expression");
        }
        return value;
    }

    // Unknown values are let through, since pass 2 checks them. $FFFFFFFF + 1 gives 2^32 and is
    // refused, whereas 0 - $80000000 gives the lowest value and passes.
    static Value Checked(Value value)
    {
        if (value.known && (value.number < kLowest || value.number > kHighest)) {
            Refuse("value " + std::to_string(value.number) + " is wider than 32 bits");
        }
        return value;
    }

    Value Sum(Cursor& cursor)
    {
        Value value = Product(cursor);
        while (cursor.At(TokenKind::Plus) || cursor.At(TokenKind::Minus)) {
            // The operator token is consumed before its right operand is read.
            const bool plus = cursor.tokens[cursor.at++].kind == TokenKind::Plus;
            const Value right = Product(cursor);
            value = Checked({plus ? value.number + right.number : value.number - right.number,
                             value.known && right.known});
        }
        return value;
    }

    Value Product(Cursor& cursor)
    {
        Value value = Unary(cursor);
        while (cursor.At(TokenKind::Star) || cursor.At(TokenKind::Slash)) {
            const bool times = cursor.tokens[cursor.at++].kind == TokenKind::Star;
            const Value right = Unary(cursor);
            const bool known = value.known && right.known;
            if (times) {
                // Both factors fit 33 bits; a product wider than 33 bits is refused before it is made.
                const std::int64_t limit = std::int64_t{1} << 33;
                // For example, $10000 * $10000: 2^33 / 65536 = 131072 is not exceeded, so the
                // product 2^32 is made, and Checked then refuses it.
                if (right.number != 0 && std::abs(value.number) > limit / std::abs(right.number)) {
                    Refuse("a product is wider than 32 bits");
                }
                value = Checked({value.number * right.number, known});
            } else if (!known) {
                value = {0, false};
            } else if (right.number == 0) {
                Refuse("division by zero");
            } else if (value.number < 0 || right.number < 0) {
                Refuse("division of negative values is not taken");
            } else {
                // Both values are non-negative, so the division truncates downward: 7/2 is 3.
                value = {value.number / right.number, true};
            }
        }
        return value;
    }

    Value Unary(Cursor& cursor)
    {
        if (cursor.At(TokenKind::Minus)) {
            ++cursor.at;
            // Recursion lets minus signs stack: "--5" is 5.
            const Value value = Unary(cursor);
            return Checked({-value.number, value.known});
        }
        return Primary(cursor);
    }

    Value Primary(Cursor& cursor)
    {
        if (cursor.at == cursor.tokens.size()) {
            Refuse("a value is missing");
        }
        const Token& token = cursor.tokens[cursor.at++];
        switch (token.kind) {
        // The Value's known flag defaults to true.
        case TokenKind::Number: return {token.number};
        // A '*' where a value is expected means here, and between two values it means
        // multiplication, so "* * 2" is twice the location.
        case TokenKind::Star:
            if (!cursor.here) {
                Refuse("* has no single address here");
            }
            return {*cursor.here};
        case TokenKind::Open: {
            const Value value = Sum(cursor);
            if (!cursor.At(TokenKind::Close)) {
                Refuse("missing )");
            }
            ++cursor.at;
            return value;
        }
        case TokenKind::Name: return LookUp(token.text);
        default: break;
        }
        // This is reached for tokens that cannot start a value, such as '#' or ','.
        Refuse("expected a value, not '" + std::string(token.text) + "'");
    }

    Value LookUp(std::string_view name)
    {
        if (RegisterNumber(name) || IsPc(name)) {
            Refuse(std::string(name) + " is a register, not a value");
        }
        const auto found = symbols.find(name);
        if (found == symbols.end()) {
            // A name not yet defined in pass 1 is taken as a forward reference; in pass 2 it is an
            // error.
            if (pass == 1) {
                return {0, false};
            }
            Refuse("undefined symbol " + std::string(name));
        }
        return EvaluateSymbol(found->second);
    }

    // An equate's value, worked out when first asked for; a refusal inside
    // it names the equate's line.
    Value EvaluateSymbol(Symbol& symbol)
    {
        if (symbol.state == Symbol::State::Done) {
            return {symbol.value};
        }
        // For "a = b" then "b = a", pass 1 leaves a Pending. Evaluating b then looks up a, which
        // looks up b while b is still Evaluating, and that is refused.
        if (symbol.state == Symbol::State::Evaluating) {
            Refuse("a symbol is defined through itself");
        }
        symbol.state = Symbol::State::Evaluating;
        Value value;
        try {
            value = Evaluate(symbol.expression, symbol.here);
        } catch (Refusal& refusal) {
            // The state goes back to Pending so that it is not left as Evaluating. The line is set
            // only when still 0, so the innermost equate where the fault arose is the one named.
            symbol.state = Symbol::State::Pending;
            refusal.line = refusal.line != 0 ? refusal.line : symbol.line;
            throw;
        }
        // A value still unknown keeps the symbol Pending, so the next lookup works it out again.
        symbol.state = value.known ? Symbol::State::Done : Symbol::State::Pending;
        symbol.value = value.number;
        return value;
    }

    // A value in lowest..highest; a value not known yet stands as lowest.
    static std::int64_t InRange(Value value, std::int64_t lowest, std::int64_t highest, std::string_view what)
    {
        // Standing in for an unknown value with the lowest bound keeps pass 1 going without a
        // range error; pass 2 checks the real value.
        if (!value.known) {
            return lowest;
        }
        if (value.number < lowest || value.number > highest) {
            Refuse(std::string(what) + " " + std::to_string(value.number) + " is out of range " +
                   std::to_string(lowest) + ".." + std::to_string(highest));
        }
        return value.number;
    }

    // ---- Directives ----

    void SelectCore(std::string_view word, bool selectsDsp, const std::vector<Tokens>& operands)
    {
        if (!operands.empty()) {
            Refuse(std::string(word) + " takes no operands");
        }
        // The directive must match the core the source is assembled for. Repeating it is allowed.
        if (selectsDsp != dsp) {
            Refuse(std::string(word) + " in a source assembled for the " + (dsp ? "DSP" : "GPU"));
        }
        coreSelected = true;
    }

    void Origin(const std::vector<Tokens>& operands)
    {
        if (operands.size() != 1) {
            Refuse(".org takes one address");
        }
        // After the first .org, '*' may appear in the address.
        const Value value = Evaluate(operands[0], Here());
        // This is refused in pass 1 as well, so .org cannot use a symbol defined further down.
        if (!value.known) {
            Refuse(".org takes only symbols defined above it");
        }
        const std::int64_t address = InRange(value, 0, kHighest, ".org address");
        // Only the first .org sets the location. A later one must name the current location, so it
        // can restate the address but never move it.
        if (!hasOrigin) {
            hasOrigin = true;
            location = address;
        } else if (address != location) {
            Refuse(".org would move the location from " + Hex(location) + " to " + Hex(address));
        }
    }

    void Data(std::string_view word, int size, const std::vector<Tokens>& operands)
    {
        if (operands.empty()) {
            Refuse(std::string(word) + " without values");
        }
        if (!hasOrigin) {
            Refuse("data before the first .org");
        }
        // dc.w and dc.l need an even address; dc.b may go anywhere.
        if (size > 1 && (location & 1) != 0) {
            Refuse(std::string(word) + " at an odd address");
        }
        // Data between a jump and a MOVEI clears the hazard check in Encode.
        lastOpcode.reset();
        const int bits = 8 * size;
        // This gives -128..255 for dc.b and -32768..65535 for dc.w, so both signed and unsigned
        // readings fit; dc.l uses the 32-bit range.
        const std::int64_t lowest = size == 4 ? kLowest : -(std::int64_t{1} << (bits - 1));
        const std::int64_t highest = size == 4 ? kHighest : (std::int64_t{1} << bits) - 1;
        // '*' stands for one address only when the line holds one value.
        const std::optional<std::int64_t> here = operands.size() == 1 ? Here() : std::nullopt;
        for (const Tokens operand : operands) {
            const std::int64_t value = InRange(Evaluate(operand, here), lowest, highest, std::string(word) + " value");
            // A negative value is cast to its two's-complement pattern, and Emit keeps only the
            // low bytes: -1 as dc.w gives FF FF.
            Emit(static_cast<std::uint32_t>(value), size);
        }
    }

    void Emit(std::uint32_t value, int size)
    {
        // location is 64-bit, so the sum cannot wrap; a word at $FFFFFFFE still fits, but one at
        // $FFFFFFFF does not.
        if (location + size > kHighest + 1) {
            Refuse("past the end of the 32-bit address space");
        }
        // Bytes go out highest first: 0x1234 of size 2 gives 12 34.
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        location += size;
    }

    // ---- Instructions ----

    void Instruction(std::string_view word, const std::vector<Tokens>& raw)
    {
        // The refusals come in a fixed order: an unknown word, then no core selected, then the
        // wrong core, then no origin, then an odd address.
        const std::string mnemonic = Lower(word);
        const Cores core = dsp ? Cores::Dsp : Cores::Gpu;
        bool known = false;
        bool onCore = false;
        for (const Form& form : kForms) {
            if (form.mnemonic == mnemonic) {
                known = true;
                onCore = onCore || form.cores == Cores::Both || form.cores == core;
            }
        }
        if (!known) {
            // A word starting with '.' is reported as an unknown directive rather than an unknown
            // mnemonic.
            Refuse((word[0] == '.' ? "unknown directive " : "unknown mnemonic ") + std::string(word));
        }
        if (!coreSelected) {
            Refuse(std::string(word) + " before .gpu or .dsp");
        }
        if (!onCore) {
            Refuse(std::string(word) + " is not a " + (dsp ? "DSP" : "GPU") + " instruction");
        }
        if (!hasOrigin) {
            Refuse("code before the first .org");
        }
        if ((location & 1) != 0) {
            Refuse("code at an odd address");
        }
        std::vector<Operand> operands;
        for (const Tokens tokens : raw) {
            operands.push_back(Classify(tokens));
        }
        // The first form in table order whose core, operand count and shapes fit is used. "load
        // (r14+r2), r1" reaches opcode 58 because its shape is IndexedRegister, which no earlier
        // load form takes.
        for (const Form& form : kForms) {
            if (form.mnemonic != mnemonic || (form.cores != Cores::Both && form.cores != core) ||
                OperandCount(form) != operands.size()) {
                continue;
            }
            bool fits = true;
            for (std::size_t i = 0; i < operands.size(); ++i) {
                fits = fits && Fits(form.operands[i], operands[i]);
            }
            if (fits) {
                Encode(form, operands);
                return;
            }
        }
        Refuse("no form of " + std::string(word) + " takes these operands");
    }

    // The word is opcode << 10 | rs << 5 | rd, and at, the word's own address, stands for '*' in
    // operand expressions. For example, "addq #32, r3" gives rs = 32 & 31 = 0 and the word 2 << 10
    // | 3 = $0803. "shlq #1, r0" gives rs = 31, and "cmpq #-1, r2" gives rs = -1 & 31 = 31.
    void Encode(const Form& form, const std::vector<Operand>& operands)
    {
        const std::int64_t at = location;
        unsigned rs = form.fixedRs;
        unsigned rd = 0;
        std::optional<std::uint32_t> immediate;
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const Operand& operand = operands[i];
            const auto value = [&] { return Evaluate(operand.expression, at); };
            switch (form.operands[i]) {
            case Rs:
            case IndirectRs: rs = operand.reg; break;
            case Rd: rd = operand.reg; break;
            case R14Rs:
            case R15Rs: rs = operand.index; break;
            case Quick: rs = static_cast<unsigned>(InRange(value(), 1, 32, "value")) & 31; break;
            case Bit: rs = static_cast<unsigned>(InRange(value(), 0, 31, "value")); break;
            case Signed: rs = static_cast<unsigned>(InRange(value(), -16, 15, "value")) & 31; break;
            case CountDown: rs = static_cast<unsigned>(32 - InRange(value(), 1, 32, "value")) & 31; break;
            // A negative value keeps its two's-complement bits in the 32-bit immediate.
            case Long: immediate = static_cast<std::uint32_t>(InRange(value(), kLowest, kHighest, "value")); break;
            case R14Longs:
            case R15Longs: {
                const Value longs = value();
                // Only a known zero is refused; an unknown index in pass 1 stands as 1.
                if (longs.known && longs.number == 0) {
                    Refuse("(r" + std::to_string(operand.reg) + "+0) is assembled as (r" +
                           std::to_string(operand.reg) + ")");
                }
                rs = static_cast<unsigned>(InRange(longs, 1, 32, "index in longs")) & 31;
                break;
            }
            case Condition: rd = ConditionOf(operand); break;
            case Target:
                // A lone condition name as a JR target assembles as 0 in pass 1, because a symbol
                // of that name may not be defined yet. In pass 2 NamedCondition refuses it, first
                // as ambiguous if such a symbol exists, otherwise as a condition where a target is
                // needed.
                rs = NamedCondition(operand, true) ? 0 : Displacement(value(), at);
                break;
            case Pc:
            case None: break;
            }
        }
        // A MOVEI in the delay slot of a jump is a hazard of the hardware that
        // an assembler may mend on its own (rmac, with its legacy flag, puts
        // a NOP before it): the bytes would not be those written.
        if (form.opcode == kMovei && (lastOpcode == kJump || lastOpcode == kJr)) {
            Refuse("movei directly after jump or jr: the assembler puts a nop before it");
        }
        // Every instruction records its opcode, so only the instruction directly before can
        // trigger the hazard check.
        lastOpcode = form.opcode;
        Emit((std::uint32_t{form.opcode} << 10) | (rs << 5) | rd, 2);
        if (immediate) {
            // The low word goes first, each word big-endian: movei #$12345678 emits 56 78 12 34
            // after the instruction word.
            Emit(*immediate & 0xFFFF, 2);
            Emit(*immediate >> 16, 2);
        }
    }

    // The condition an operand names alone, if it names one. A name that is
    // both a condition and a symbol is refused where either could be meant.
    std::optional<unsigned> NamedCondition(const Operand& operand, bool isTarget) const
    {
        // Only a single bare name can be a condition; numbers and expressions go to ConditionOf's
        // evaluation.
        if (operand.expression.size() != 1 || operand.expression[0].kind != TokenKind::Name) {
            return std::nullopt;
        }
        const std::string_view name = operand.expression[0].text;
        const auto number = ConditionNumber(name);
        if (!number) {
            return std::nullopt;
        }
        // In pass 1 only symbols defined above this line are seen; pass 2 sees them all.
        if (symbols.find(name) != symbols.end()) {
            Refuse(std::string(name) + " names both a condition and a symbol");
        }
        if (isTarget && pass == 2) {
            Refuse(std::string(name) + " is a condition; jr needs a target");
        }
        return number;
    }

    unsigned ConditionOf(const Operand& operand)
    {
        if (const auto number = NamedCondition(operand, false)) {
            return *number;
        }
        // A condition may also be given as a number or an expression, with the location as '*', in
        // 0..31.
        return static_cast<unsigned>(InRange(Evaluate(operand.expression, location), 0, 31, "condition"));
    }

    // JR counts its target in words from the word after it.
    static unsigned Displacement(Value target, std::int64_t at)
    {
        // An unknown target in pass 1 encodes as 0; pass 2 encodes the real one.
        if (!target.known) {
            return 0;
        }
        // For example, a jr at $1000 targeting $1000 gives $1000 - $1002 = -2 bytes, so -1 word,
        // encoded as 31. A target at $1020 gives 30 bytes, so 15 words; $1022 gives 32 and is
        // refused.
        const std::int64_t bytes = InRange(target, 0, kHighest, "JR target") - (at + 2);
        if (bytes % 2 != 0) {
            Refuse("JR target " + Hex(target.number) + " is an odd number of bytes away");
        }
        if (bytes < -32 || bytes > 30) {
            Refuse("JR target " + Hex(target.number) + " is out of reach: " + std::to_string(bytes / 2) +
                   " words from the next word, not -16..15");
        }
        return static_cast<unsigned>(bytes / 2) & 31;
    }

    // These match the opcodes of jump, jr and movei in kForms.
    static constexpr unsigned kJump = 52;
    static constexpr unsigned kJr = 53;
    static constexpr unsigned kMovei = 38;

    bool dsp;
    int pass = 1;
    // Kept across lines and reset by data and at each pass, so Encode can see which instruction
    // came directly before.
    std::optional<unsigned> lastOpcode;  // of the instruction just before, none after data
    // Reset each pass, so every pass needs .gpu or .dsp before its first instruction.
    bool coreSelected = false;
    bool hasOrigin = false;
    // The location is 64-bit, so the end-of-space check in Emit cannot wrap.
    std::int64_t location = 0;
    std::vector<std::uint8_t> bytes;
    // The std::less<> comparator lets find take a string_view without building a std::string.
    std::map<std::string, Symbol, std::less<>> symbols;
    std::size_t lineNumber = 0;
};

}  // namespace

// Each call makes a fresh Assembler, so no symbols or bytes carry over from one source to the
// next.
AssemblyResult AssembleMadMac(std::string_view source, bool dsp)
{
    return Assembler(dsp).Run(source);
}

}  // namespace riduru_test
