/* Dense switches, which GCC turns into jump tables, or into tables of values
 * where each case is one: a small stack machine's dispatch, a character
 * classifier with gaps, a hash that works differently per letter and a
 * switch on a rebased range. Prints the machine's trace, the classes and
 * the hash. */
#include "rt.h"

enum { PUSH, ADD, SUB, MUL, DUP, SWAP, DROP, JNZ, DEC, PRINT, NEG, HALT };

static const unsigned char program[] = {
    PUSH, 1, PUSH, 5,                /* accumulator, counter */
    PRINT, SWAP, PUSH, 3, MUL,       /* loop: print the counter, accumulator *= 3 */
    PUSH, 1, ADD, SWAP, DEC,         /* accumulator += 1, counter -= 1 */
    DUP, JNZ, 4,                     /* again while the counter is not zero */
    DROP, PRINT, PUSH, 7, NEG, PRINT, PUSH, 2, SUB, PRINT, HALT,
};

static int stack[16];

static int run(const unsigned char *code)
{
    int sp = 0, pc = 0, steps = 0, a;
    for (;;) {
        steps++;
        switch (code[pc++]) {
        case PUSH: stack[sp++] = code[pc++]; break;
        case ADD: sp--; stack[sp - 1] += stack[sp]; break;
        case SUB: sp--; stack[sp - 1] -= stack[sp]; break;
        case MUL: sp--; stack[sp - 1] *= stack[sp]; break;
        case DUP: stack[sp] = stack[sp - 1]; sp++; break;
        case SWAP: a = stack[sp - 1]; stack[sp - 1] = stack[sp - 2]; stack[sp - 2] = a; break;
        case DROP: sp--; break;
        case JNZ: sp--; if (stack[sp] != 0) { pc = code[pc]; } else { pc++; } break;
        case DEC: stack[sp - 1]--; break;
        case PRINT: put_dec(stack[sp - 1]); put(" "); break;
        case NEG: stack[sp - 1] = -stack[sp - 1]; break;
        case HALT: return steps;
        default: put("bad opcode\n"); return -1;
        }
    }
}

static int classify(char c)
{
    switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return 1;
    case 'b': case 'd': case 'g': return 2;
    case 'k': case 'p': case 't': return 3;
    case 'm': case 'n': return 4;
    case 'l': case 'r': return 5;
    case 's': case 'z': return 6;
    case 'f': case 'v': return 7;
    default: return 0;
    }
}

static unsigned mix(char c, unsigned h)
{
    switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return h * 3 + 1;
    case 'b': case 'd': case 'g': return h ^ (h >> 3);
    case 'k': case 'p': case 't': return h + (unsigned)c;
    case 'm': case 'n': return h - 7;
    case 'l': case 'r': return h << 1;
    case 's': case 'z': return ~h;
    case 'f': case 'v': return h * 5;
    default: return h + 1;
    }
}

static const char *month_season(int month)
{
    switch (month + 100) {
    case 100: case 101: case 111: return "winter";
    case 102: case 103: case 104: return "spring";
    case 105: case 106: case 107: return "summer";
    case 108: case 109: case 110: return "autumn";
    default: return "never";
    }
}

int main(void)
{
    static const char sentence[] = "the quick brown fox jumps over the lazy dog twice";
    unsigned checksum = 0, hash = 0;
    int counts[8] = {0};

    put("trace: ");
    int steps = run(program);
    put("\nsteps: ");
    put_dec(steps);
    for (int i = 0; sentence[i] != 0; i++) {
        int class = classify(sentence[i]);
        counts[class]++;
        checksum = checksum * 31 + (unsigned)class;
        hash = mix(sentence[i], hash);
    }
    put("\nclasses:");
    for (int i = 0; i < 8; i++) {
        put(" ");
        put_dec(counts[i]);
    }
    put("\nchecksum: ");
    put_hex(checksum);
    put("\nhash: ");
    put_hex(hash);
    put("\nseasons:");
    for (int month = -1; month < 13; month += 2) {
        put(" ");
        put(month_season(month));
    }
    put("\n");
    return 0;
}
