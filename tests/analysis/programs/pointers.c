/* Function pointers: a read-only table of operations, a writable table of
 * handlers changed while running, commands naming a function and a string,
 * a callback applied over an array and a state machine whose states are
 * functions. Prints what each call gave. */
#include "rt.h"

typedef int (*binary_op)(int, int);

static int op_add(int a, int b) { return a + b; }
static int op_sub(int a, int b) { return a - b; }
static int op_mul(int a, int b) { return a * b; }
static int op_xor(int a, int b) { return a ^ b; }
static int op_shl(int a, int b) { return a << (b & 7); }

static const binary_op operations[] = { op_add, op_sub, op_mul, op_xor, op_shl };

static int twice(int x) { return 2 * x; }
static int square(int x) { return x * x % 1009; }
static int negate(int x) { return -x; }
static int increment(int x) { return x + 1; }

static int (*handlers[4])(int) = { twice, square, negate, increment };

struct command {
    const char *name;
    int (*function)(int);
    int argument;
};

static const struct command commands[] = {
    { "twice", twice, 21 },
    { "square", square, 40 },
    { "negate", negate, 5 },
    { "increment", increment, 99 },
};

static void apply(int (*function)(int), int *values, int count)
{
    for (int i = 0; i < count; i++) {
        values[i] = function(values[i]);
    }
}

static int (*pick(int which))(int)
{
    return which & 1 ? square : twice;
}

/* A state machine: each state returns the index of the next one. */
static int counter;
static int state_start(void) { counter = 3; return 1; }
static int state_count(void) { return --counter > 0 ? 1 : 2; }
static int state_finish(void) { return -1; }
static int (*const states[])(void) = { state_start, state_count, state_finish };

int main(void)
{
    int values[6] = { 1, 2, 3, 4, 5, 6 };
    unsigned checksum = 0;

    put("operations:");
    for (unsigned i = 0; i < sizeof operations / sizeof operations[0]; i++) {
        put(" ");
        put_dec(operations[i](13, (int)i + 2));
    }
    put("\ncommands:");
    for (unsigned i = 0; i < sizeof commands / sizeof commands[0]; i++) {
        put(" ");
        put(commands[i].name);
        put("=");
        put_dec(commands[i].function(commands[i].argument));
    }
    handlers[1] = pick(0);
    handlers[3] = pick(1);
    put("\nhandlers:");
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 4; i++) {
            apply(handlers[i], values, 6);
        }
    }
    for (int i = 0; i < 6; i++) {
        put(" ");
        put_dec(values[i]);
        checksum = checksum * 33 + (unsigned)values[i];
    }
    put("\nstates:");
    int visited = 0;
    for (int state = 0; state >= 0; state = states[state]()) {
        put(" ");
        put_dec(state);
        visited++;
    }
    put("\nchecksum: ");
    put_hex(checksum + (unsigned)visited);
    put("\n");
    return 0;
}
